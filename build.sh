#!/usr/bin/env bash
# Set-up if needed, then builds the programs into dist/ and the tests into the build tree.
#   BUILD_DIR        build tree (default: build)
#   TOLK_COMPONENTS  semicolon list of folders to build (default: all)
set -euo pipefail
cd "$(dirname "$0")"
TOLK_ROOT=$(pwd)
BUILD_DIR=$(realpath -m "${BUILD_DIR:-build}")
jobs=${TOLK_JOBS:-2}

setup_out=$(./setup/setup.sh)
deps_prefix() { printf '%s\n' "$setup_out" | sed -n "s/^$1=//p" | tail -1; }

configure() { # arch tree
  local arch=$1 tree=$BUILD_DIR/$2 prefix want
  prefix=$(deps_prefix "$arch")
  want="${TOLK_COMPONENTS:-} $prefix"
  if [ ! -f "$tree/build.ninja" ] || [ "$(cat "$tree/.configured" 2>/dev/null)" != "$want" ]; then
    cmake -S . -B "$tree" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOLK_ROOT/cmake/toolchain-$arch.cmake" \
          -DTOLK_DEPS_PREFIX="$prefix" -DTOLK_COMPONENTS="${TOLK_COMPONENTS:-}" >/dev/null
    echo "$want" > "$tree/.configured"
  fi
}

configure x86_64 win64
configure i686 win32
# One CTest run covers both trees.
printf 'subdirs("win64")\nsubdirs("win32")\n' > "$BUILD_DIR/CTestTestfile.cmake"

cmake --build "$BUILD_DIR/win64" -j "$jobs"
cmake --build "$BUILD_DIR/win32" -j "$jobs"
