#!/usr/bin/env bash
# Builds, then runs every test under Wine and Xvfb. Extra arguments go to ctest (e.g. -R starter).
set -euo pipefail
cd "$(dirname "$0")"
./build.sh
. tools/wine-session.sh
wine_session_begin
mkdir -p "$BUILD_DIR/screenshots"
ctest --test-dir "$BUILD_DIR" --output-on-failure --timeout 300 "$@"
