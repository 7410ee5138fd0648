#!/usr/bin/env bash
# Builds, then runs every test under Wine and Xvfb. Extra arguments go to ctest (e.g. -R starter).
set -euo pipefail
cd "$(dirname "$0")"
./build.sh
TOLK_ROOT=$(pwd)
BUILD_DIR=$(realpath -m "${BUILD_DIR:-build}")
export TOLK_ROOT BUILD_DIR
. tools/wine-session.sh
mkdir -p "$BUILD_DIR/screenshots"
wine_session_start
trap wine_session_stop EXIT
ctest --test-dir "$BUILD_DIR" --output-on-failure --timeout 300 "$@"
