#!/usr/bin/env bash
# Installs what the browser scripts need when it is missing: Debian's chromium and playwright-core.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v chromium >/dev/null 2>&1 && [ -z "${PLIMZO_CHROMIUM:-}" ]; then
  if [ "$(id -u)" -eq 0 ]; then sudo=(); elif sudo -n true 2>/dev/null; then sudo=(sudo -n); else
    echo "error: chromium is missing; install it or set PLIMZO_CHROMIUM" >&2; exit 1; fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq || true
  "${sudo[@]}" apt-get install -y -qq chromium
fi
command -v npm >/dev/null 2>&1 || { echo "error: npm is missing (Debian package npm)" >&2; exit 1; }
[ -d web/test/node_modules/playwright-core ] || (cd web/test && npm install --no-audit --no-fund --silent)
