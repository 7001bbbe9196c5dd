#!/usr/bin/env bash
# Builds the libraries the browser build links, from Debian's source packages, with Debian's
# emscripten. Everything lands under build-web/deps (prefix/ is what the game links by path).
# A library is rebuilt only when its stamp is missing, so a second run costs nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD/build-web/deps
prefix=$root/prefix
jobs=${PLIMZO_JOBS:-$(nproc)}
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}   # emcc's JS passes need Debian's acorn

need=()
command -v emcc >/dev/null 2>&1 || need+=(emscripten)
command -v dpkg-source >/dev/null 2>&1 || need+=(dpkg-dev)
command -v cmake >/dev/null 2>&1 || need+=(cmake)
if [ ${#need[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then sudo=(); elif sudo -n true 2>/dev/null; then sudo=(sudo -n); else
    echo "error: need root or passwordless sudo to install: ${need[*]}" >&2; exit 1; fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq || true
  "${sudo[@]}" apt-get install -y -qq "${need[@]}"
fi

# Debian source package -> the name its unpacked directory starts with.
sources=(libsdl2 libsdl2-image libsdl2-mixer libsdl2-ttf freetype box2d nlohmann-json3)
all_built=1
for s in "${sources[@]}"; do [ -f "$root/stamps/$s" ] || all_built=0; done
[ $all_built -eq 1 ] && exit 0

start=$(date +%s)
mkdir -p "$root/apt/lists/partial" "$root/apt/cache/archives/partial" "$root/src" "$root/stamps" "$prefix"

# A private apt configuration: deb-src entries without touching the system's sources.
if [ ! -f "$root/apt/sources.list" ]; then
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
  echo "deb-src http://deb.debian.org/debian $codename main" >"$root/apt/sources.list"
fi
cat >"$root/apt/apt.conf" <<EOF
Dir::Etc::SourceList "$root/apt/sources.list";
Dir::Etc::SourceParts "/nonexistent";
Dir::State::Lists "$root/apt/lists";
Dir::Cache "$root/apt/cache";
EOF
export APT_CONFIG=$root/apt/apt.conf

missing=()
for s in "${sources[@]}"; do ls -d "$root/src/$s".dsc >/dev/null 2>&1 || missing+=("$s"); done
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update -qq
  (cd "$root/src" && apt-get source --download-only -qq "${missing[@]}")
  for s in "${missing[@]}"; do
    dsc=$(ls "$root/src/${s}"_*.dsc | head -n1)
    (cd "$root/src" && rm -rf "$s" && dpkg-source --no-check -x "$dsc" "$s" >/dev/null)
    cp "$dsc" "$root/src/$s.dsc"
  done
fi

common=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix"
  -DCMAKE_FIND_ROOT_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF -DCMAKE_C_FLAGS="-O2" -DCMAKE_CXX_FLAGS="-O2"
  -Wno-dev)

# A configure check is a compile and an emscripten link, and SDL2 makes about 160 of them: most
# of this script's time. Their answers depend only on emscripten and on the library's sources, so
# web/checks/<package>.cmake keeps them for the versions its first line names; they are reused
# only when both versions match, otherwise the library is configured in full and the answers it
# found are written to build-web/deps/checks/ to be copied there.
checks_key() {  # checks_key <source package>
  echo "# emscripten $(emcc -dumpversion), $1 $(sed -n 's/^Version: //p' "$root/src/$1.dsc")"
}

build() {  # build <source package> <cmake options...>
  local s=$1; shift
  [ -f "$root/stamps/$s" ] && return 0
  local t0=$(date +%s) log=$root/work-$s.log seed=$PWD/web/checks/$s.cmake key seeded=()
  key=$(checks_key "$s")
  [ -f "$seed" ] && [ "$(head -n1 "$seed")" = "$key" ] && seeded=(-C "$seed")
  rm -rf "$root/work/$s"
  { emcmake cmake "${seeded[@]}" -S "$root/src/$s" -B "$root/work/$s" "${common[@]}" "$@" &&
    cmake --build "$root/work/$s" -j"$jobs" && cmake --install "$root/work/$s"; } >"$log" 2>&1 ||
    { echo "web-deps: $s failed:" >&2; tail -30 "$log" >&2; return 1; }
  if [ -f "$seed" ] && [ ${#seeded[@]} -eq 0 ]; then
    mkdir -p "$root/checks"
    { echo "$key"
      sed -nE 's/^((HAVE_[A-Za-z0-9_]+|LIBC_IS_GLIBC|STDC_HEADERS):INTERNAL=(.*))$/set(\2 "\3" CACHE INTERNAL "")/p' \
        "$root/work/$s/CMakeCache.txt"; } >"$root/checks/$s.cmake"
    echo "web-deps: $s configured in full ($key); its checks are in build-web/deps/checks/$s.cmake"
  fi
  touch "$root/stamps/$s"
  echo "web-deps: built $s in $(( $(date +%s) - t0 )) s${seeded:+ (configure checks reused)}"
}

# Each library's configure step runs emcc once per check, one at a time: run the independent
# builds side by side so those steps share the cores.
together() {  # together "<package> <cmake options...>" ... : builds them at once, fails if one fails
  local pids=() failed=0
  for spec in "$@"; do
    # shellcheck disable=SC2086
    build $spec &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
  [ $failed -eq 0 ] || exit 1
}

together \
  "nlohmann-json3 -DJSON_BuildTests=OFF -DJSON_Install=ON" \
  "box2d -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF -DBOX2D_BUILD_DOCS=OFF" \
  "freetype -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON" \
  "libsdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_TESTS=OFF"
# Only what the game loads: SVG and PNG images (built-in decoders), WAV and OGG sounds.
together \
  "libsdl2-image -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_TESTS=OFF -DSDL2IMAGE_VENDORED=OFF
    -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_SVG=ON -DSDL2IMAGE_JPG=OFF -DSDL2IMAGE_AVIF=OFF
    -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_BMP=OFF -DSDL2IMAGE_GIF=OFF
    -DSDL2IMAGE_LBM=OFF -DSDL2IMAGE_PCX=OFF -DSDL2IMAGE_PNM=OFF -DSDL2IMAGE_QOI=OFF -DSDL2IMAGE_TGA=OFF
    -DSDL2IMAGE_XCF=OFF -DSDL2IMAGE_XPM=OFF -DSDL2IMAGE_XV=OFF" \
  "libsdl2-mixer -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_CMD=OFF
    -DSDL2MIXER_WAVE=ON -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF
    -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF" \
  "libsdl2-ttf -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF"

echo "web-deps: libraries built in $(( $(date +%s) - start )) s (${jobs} jobs)"
