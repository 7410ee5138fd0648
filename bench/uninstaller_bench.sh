#!/usr/bin/env bash
# The uninstaller's removal against the floors it is measured by, on four identical trees of
# FILES files of 1 KiB in FOLDERS folders, in one run under one warm wineserver:
# - the uninstaller's wizard, from the click on its uninstall button until the tree is gone, while
#   its window thread is probed with WM_NULL every 20 ms (goal: longest stall < 50 ms), the bar and
#   the label watched on the screen;
# - a plain Win32 removal program (FindFirstFileExW, DeleteFileW, RemoveDirectoryW) on a copy
#   before the uninstaller and on another after it, against the mean of the two (goal:
#   uninstaller / plain <= 1.0): a load that drifts during the run weighs on both sides alike;
# - the system's own rm -rf on the last tree, the limit.
# First, what one file costs call by call (removal_calls.exe): DeleteFileW beside the calls the
# uninstaller makes for each file (open in the held folder, object name, mark, close), so the
# floor that the per-file check puts under the ratio is printed with it.
# Once on a quiet machine and once beside a second busy process that the benchmark starts. Where
# this machine runs no 32-bit programs the 64-bit builds stand in for the shipped ones.
#   FILES    files (default 20000)
#   FOLDERS  folders (default 2000)
#   MODES    "quiet busy" (default), or one of them
#   NO_BUILD=1  time the trees as they are, without building first
set -euo pipefail
cd "$(dirname "$0")/.."
[ "${NO_BUILD:-0}" = 1 ] || ./build.sh >/dev/null
. tools/wine-session.sh
. bench/busy.sh
wine_session_begin
trap 'busy_stop; wine_session_stop' EXIT

# Emulation slows a program by how much it computes, not as Windows would: where 32-bit programs
# don't run natively the 64-bit builds of the same code are timed.
if [ "$TOLK_I386_MODE" = native ]; then
  program=dist/uninstaller.exe plain=$BUILD_DIR/win32/bench/plain_removal.exe
  calls=(wine "$BUILD_DIR/win32/bench/removal_calls.exe")
  # A 32-bit uninstaller finds the machine's uninstall entry in the 32-bit view of the registry.
  export TOLK_DEMO_32BIT=1
else
  program=$BUILD_DIR/win64/uninstaller/uninstaller.exe plain=$BUILD_DIR/win64/bench/plain_removal.exe
  calls=(wine64 "$BUILD_DIR/win64/bench/removal_calls.exe")
  echo "($TOLK_I386_REASON: timing the 64-bit builds)"
fi
run=$BUILD_DIR/win64/bench/uninstaller_run.exe
bench=$BUILD_DIR/bench-uninstaller

rm -rf "$bench" && mkdir -p "$bench"
echo "== one file's removal, call by call (300 folders of 10 files, twice each, alternating)"
"${calls[@]}" "$(wine_path "$bench")" | tr -d '\r' | sed 's/^/   /'

for mode in ${MODES:-quiet busy}; do
  rm -rf "$bench" && mkdir -p "$bench"
  echo "== ${FILES:-20000} files in ${FOLDERS:-2000} folders, $mode machine$([ "$mode" = busy ] && echo ": a second process spins on one core")"
  [ "$mode" = busy ] && busy_start
  out=$(wine64 "$run" "$(wine_path "$bench")" "$(wine_path "$program")" "$(wine_path "$plain")" \
          "${FILES:-20000}" "${FOLDERS:-2000}" | tr -d '\r') || { printf '%s\n' "$out"; exit 1; }
  t0=$(date +%s%N)
  rm -rf "$bench/rm/Korvane Client"
  t1=$(date +%s%N)
  busy_stop
  printf '%s\n' "$out" | sed 's/^/   /'
  wizard=$(printf '%s\n' "$out" | sed -n 's/^uninstaller: \([0-9.]*\) s.*/\1/p')
  plain_s=$(printf '%s\n' "$out" | sed -n 's/^plain Win32 removal: \([0-9.]*\) s.*/\1/p')
  awk -v ns=$((t1 - t0)) -v w="$wizard" -v p="$plain_s" 'BEGIN {
    rm = ns / 1e9
    printf "   native rm -rf: %.2f s (the limit); uninstaller / rm -rf: %.2f, plain removal / rm -rf: %.2f\n", rm, w / rm, p / rm
  }'
done
rm -rf "$bench"
