#!/usr/bin/env bash
# The browser benchmark: builds the browser version and the desktop tool that writes a save at the
# heaviest level, then times that level in headless Chromium on a phone viewport.
# Usage: scripts/web-perf.sh [--frames N] [--flags "CHROMIUM FLAGS"]  (the timed frame lands in build-web/shots)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/web-browser.sh
scripts/web.sh
cmake --build build -j"$(nproc)" --target plimzo_heaviest_save >/dev/null
node web/test/perf.mjs --dir build-web/game --save-tool build/plimzo_heaviest_save \
  --shot build-web/shots/web_bench_frame.png "$@"
