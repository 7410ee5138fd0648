#!/usr/bin/env bash
# Removes FILES files of 1 KiB in FOLDERS folders with uninstaller.exe (the 64-bit build, the one
# that runs on every machine) and, in the same run, the same tree with `cmd /c rmdir /s /q` under
# Wine. Prints both times, their ratio (goal <= 1.0, while the progress bar and the file label
# keep moving) and the longest time the wizard's window thread didn't answer WM_NULL, probed every
# 50 ms (goal < 100 ms).
#   FILES    files (default 20000)
#   FOLDERS  folders (default 2000)
set -euo pipefail
cd "$(dirname "$0")/.."
./build.sh >/dev/null
. tools/wine-session.sh
wine_session_begin

bench=$BUILD_DIR/bench-uninstaller
rm -rf "$bench" && mkdir -p "$bench"
wine_path() { local abs; abs=$(realpath -m "$1"); printf 'Z:%s' "${abs//\//\\}"; }
wine64 "$BUILD_DIR/win64/uninstaller/tests/uninstaller_demo.exe" bench "$(wine_path "$bench")" \
  "$(wine_path "$BUILD_DIR/win64/uninstaller/uninstaller.exe")" "${FILES:-20000}" "${FOLDERS:-2000}"
rm -rf "$bench"
