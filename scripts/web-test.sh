#!/usr/bin/env bash
# Builds the browser version and plays it in headless Chromium on a phone viewport with touch.
# Usage: scripts/web-test.sh [RUNS]  (screenshots land in build-web/shots)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-1}
scripts/web-browser.sh
scripts/web.sh
node web/test/play.mjs --dir build-web/game --runs "$runs" --shots build-web/shots
