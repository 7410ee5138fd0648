#!/usr/bin/env bash
# Builds, then runs every test under Wine and Xvfb. Extra arguments go to ctest (e.g. -R starter).
set -euo pipefail
cd "$(dirname "$0")"
./build.sh
. tools/wine-session.sh
wine_session_begin
mkdir -p "$BUILD_DIR/screenshots/x64" "$BUILD_DIR/screenshots/x86"
if [ "$TOLK_I386" = 1 ]; then
  echo "tests: x64 and x86 (this machine runs 32-bit programs)"
else
  echo "tests: x64 only; the x86 tests are reported skipped: $TOLK_I386_REASON"
fi
ctest --test-dir "$BUILD_DIR" --output-on-failure --timeout 300 "$@"
