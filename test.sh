#!/usr/bin/env bash
# Builds, then runs every test under Wine and Xvfb. Extra arguments go to ctest (e.g. -R starter).
set -euo pipefail
cd "$(dirname "$0")"
./build.sh
. tools/wine-session.sh
wine_session_begin
mkdir -p "$BUILD_DIR/screenshots/x64" "$BUILD_DIR/screenshots/x86"
case "$TOLK_I386_MODE" in
  native)   echo "tests: x64 and x86; 32-bit programs run natively" ;;
  emulated) echo "tests: x64 and x86; 32-bit programs run emulated (qemu-user), several times slower" ;;
  *)        echo "tests: x64 only; the x86 tests are reported skipped: $TOLK_I386_REASON" ;;
esac
ctest --test-dir "$BUILD_DIR" --output-on-failure --no-tests=error --timeout 600 "$@"
