#!/usr/bin/env bash
# Builds the browser version into build-web/game. With --serve, then serves it
# (--port N, default 8000; --host ADDR, default 127.0.0.1).
set -euo pipefail
cd "$(dirname "$0")/.."
serve=0 host=127.0.0.1 port=8000
while [ $# -gt 0 ]; do
  case "$1" in
    --serve) serve=1 ;;
    --port) port=${2:?--port needs a value}; shift ;;
    --host) host=${2:?--host needs a value}; shift ;;
    *) echo "web: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}   # emcc's JS passes need Debian's acorn

# The sounds and the font come from the desktop build's tools.
scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target plimzo_sounds plimzo_fonts >/dev/null

# What the page downloads: the sounds made smaller, and the font.
python3 web/shrink_sounds.py build/generated/sounds build-web/generated/sounds
mkdir -p build-web/generated/fonts
cp -L build/generated/fonts/*.otf build-web/generated/fonts/

scripts/web-deps.sh
# In batches of eight files (a unity build): each emcc run costs more than the code it compiles.
emcmake cmake -S . -B build-web/game -DCMAKE_BUILD_TYPE=MinSizeRel -DCMAKE_UNITY_BUILD=ON \
  -DPLIMZO_WEB_GENERATED="$PWD/build-web/generated" >/dev/null
cmake --build build-web/game -j"$(nproc)"
[ $serve -eq 1 ] || exit 0
exec python3 web/serve.py --dir build-web/game --host "$host" --port "$port"
