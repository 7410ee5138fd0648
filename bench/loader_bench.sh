#!/usr/bin/env bash
# The loader against the floor it can't beat, in one run under one warm wineserver:
# 1. Start to game: tolk_main.exe with tokenLogin 1 starts tolk.exe, which starts the launcher
#    stand-in; timed until the stand-in has started, alternating with a bare GUI program that does
#    nothing but ShellExecuteExW of tolk.exe with the same arguments. Prints the medians and their
#    ratio (goal <= 1.2).
# 2. The window thread while the window is shown: the loader (the build that opens the loopback
#    test host) starts hidden; the page's "loaded" message shows it, and its thread is probed with
#    WM_NULL every 20 ms, on a quiet machine and beside a busy process. Prints the longest stall
#    (goal < 50 ms).
# Wine's desktop process is kept running throughout (desktop_keeper.exe), as Windows keeps its
# desktop: otherwise Wine starts it anew for every loader, the only one of the programs that makes
# a window. Where this machine runs no 32-bit programs the 64-bit builds stand in for the shipped
# ones.
#   RUNS     runs of each for part 1 (default 20)
#   SHOWN_S  seconds the shown window is probed (default 3)
#   NO_BUILD=1  time the trees as they are, without building first
set -euo pipefail
cd "$(dirname "$0")/.."
[ "${NO_BUILD:-0}" = 1 ] || ./build.sh >/dev/null
. tools/wine-session.sh
. bench/median.sh
. bench/busy.sh
wine_session_begin
trap 'busy_stop; wine_session_stop' EXIT

runs=${RUNS:-20}
# Emulation slows a program by how much it computes, not as Windows would: where 32-bit programs
# don't run natively the 64-bit builds of the same code are timed.
if [ "$TOLK_I386_MODE" = native ]; then
  tree=$BUILD_DIR/win32 loader_exe=dist/tolk_main.exe loader_run=wine
else
  tree=$BUILD_DIR/win64 loader_exe=$BUILD_DIR/win64/GameLoader/app/tolk_main.exe loader_run=wine64
  echo "($TOLK_I386_REASON: timing the 64-bit builds)"
fi
game=$BUILD_DIR/bench/loader
rm -rf "$game" && mkdir -p "$game/tolk2"
cp "$loader_exe" "$game/tolk_main.exe"
cp "$tree/bench/bare_launcher.exe" "$game/"
cp dist/tolk.exe "$game/"
cp "$BUILD_DIR/win64/starter/tests/korvane_standin.exe" "$game/tolk2/Korvane.exe"
shown=$BUILD_DIR/bench/loader-shown
rm -rf "$shown" && mkdir -p "$shown"
cp "$tree/GameLoader/app/test_host/tolk_main.exe" "$shown/"
probe=$BUILD_DIR/win64/bench/window_probe.exe
LANG=C.UTF-8 LC_ALL=C.UTF-8 wine64 reg delete 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\tolk' /f \
  >/dev/null 2>&1 || true
export KORVANE_STANDIN_RECORD
args=(--source=LD --tokenLogin=1 --token=bench --ldext=x)
# The loader hands tolk.exe these, in this order.
game_args=(--source=LD --tokenLogin=1 --token=bench --ldext=x)

# Milliseconds from starting `command...` until the launcher stand-in has written its record.
# The program is not waited for: the loader may still be ending while the game starts.
time_to_launcher() {
  local record=$game/record-$RANDOM$RANDOM.txt t0 t1 pid
  KORVANE_STANDIN_RECORD=$(wine_path "$record")
  rm -f "$record"
  t0=$(date +%s%N)
  "$@" >/dev/null 2>&1 &
  pid=$!
  while [ ! -s "$record" ]; do
    sleep 0.002
    if [ $(( ($(date +%s%N) - t0) / 1000000 )) -gt 30000 ]; then echo "timed out" >&2; wait "$pid" || true; return 1; fi
  done
  t1=$(date +%s%N)
  wait "$pid" || true
  rm -f "$record"
  sleep 0.2  # the starter and the stand-in end
  echo $(( (t1 - t0) / 1000000 ))
}

cd "$game"
wine64 "$BUILD_DIR/win64/bench/desktop_keeper.exe" >/dev/null 2>&1 &
keeper=$!
trap 'kill "$keeper" 2>/dev/null || true; busy_stop; wine_session_stop' EXIT
sleep 2
time_to_launcher "$loader_run" bare_launcher.exe "${game_args[@]}" >/dev/null
time_to_launcher "$loader_run" tolk_main.exe "${args[@]}" >/dev/null
bare=() via=()
for _ in $(seq "$runs"); do
  bare+=("$(time_to_launcher "$loader_run" bare_launcher.exe "${game_args[@]}")")
  via+=("$(time_to_launcher "$loader_run" tolk_main.exe "${args[@]}")")
done
m_bare=$(printf '%s\n' "${bare[@]}" | median)
m_via=$(printf '%s\n' "${via[@]}" | median)
echo "== start to game: $runs runs each, alternating, until the launcher stand-in has started"
echo "median bare ShellExecuteExW program: ${m_bare} ms   (all: ${bare[*]})"
echo "median tolk_main.exe, tokenLogin 1:  ${m_via} ms   (all: ${via[*]})"
awk -v a="$m_via" -v b="$m_bare" 'BEGIN { printf "ratio (loader / bare program): %.2f (goal <= 1.2)\n", a / b }'

cd "$shown"
for mode in quiet busy; do
  [ "$mode" = busy ] && busy_start
  "$loader_run" tolk_main.exe --source=LD --token=bench --ldext=x >/dev/null 2>&1 &
  loader=$!
  echo "== the loader's window thread while its window is shown ($mode machine$([ "$mode" = busy ] && echo ": a second process spins on one core"))"
  wine64 "$probe" GameLoaderResClass "${SHOWN_S:-3}" 1128 | tr -d '\r' | sed 's/^/   /' || true
  wait "$loader" || true
  busy_stop
done
