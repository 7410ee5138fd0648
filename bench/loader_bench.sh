#!/usr/bin/env bash
# Times the loader starting the game (tolk_main.exe with tokenLogin 1 -> tolk.exe -> the stand-in
# launcher has been started) against starting the starter directly (tolk.exe -> the stand-in
# launcher has been started), alternating in the same run under one warm wineserver, and prints
# the medians and their ratio. Where this machine runs no 32-bit programs the loader's 64-bit
# build stands in for the shipped 32-bit one.
#   RUNS  runs of each (default 20)
set -euo pipefail
cd "$(dirname "$0")/.."
./build.sh >/dev/null
. tools/wine-session.sh
. bench/median.sh
wine_session_begin

runs=${RUNS:-20}
if [ "$TOLK_I386" = 1 ]; then
  loader_exe=dist/tolk_main.exe
  loader_run=wine
else
  loader_exe=$BUILD_DIR/win64/GameLoader/app/tolk_main.exe
  loader_run=wine64
  echo "($TOLK_I386_REASON: timing the loader's 64-bit build)"
fi
game=$BUILD_DIR/bench/loader
rm -rf "$game" && mkdir -p "$game/tolk2"
cp "$loader_exe" "$game/tolk_main.exe"
cp dist/tolk.exe "$game/"
cp "$BUILD_DIR/win64/starter/tests/korvane_standin.exe" "$game/tolk2/Korvane.exe"
LANG=C.UTF-8 LC_ALL=C.UTF-8 wine64 reg delete 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\tolk' /f \
  >/dev/null 2>&1 || true
export KORVANE_STANDIN_RECORD
args=(--source=LD --tokenLogin=1 --token=bench --ldext=x)

# Milliseconds from starting `command...` until the launcher stand-in has written its record.
time_to_launcher() {
  local record=$game/record-$RANDOM$RANDOM.txt t0 t1
  KORVANE_STANDIN_RECORD=$(wine_path "$record")
  rm -f "$record"
  t0=$(date +%s%N)
  "$@" >/dev/null 2>&1 || true
  while [ ! -s "$record" ]; do
    sleep 0.005
    if [ $(( ($(date +%s%N) - t0) / 1000000 )) -gt 30000 ]; then echo "timed out" >&2; return 1; fi
  done
  t1=$(date +%s%N)
  rm -f "$record"
  echo $(( (t1 - t0) / 1000000 ))
}

cd "$game"
# The starter waits for the launcher; the loader does not wait for the starter. Both are timed to
# the same point: the launcher has started.
time_to_launcher wine64 tolk.exe "${args[@]}" >/dev/null
time_to_launcher "$loader_run" tolk_main.exe "${args[@]}" >/dev/null
direct=() via=()
for _ in $(seq "$runs"); do
  direct+=("$(time_to_launcher wine64 tolk.exe "${args[@]}")")
  via+=("$(time_to_launcher "$loader_run" tolk_main.exe "${args[@]}")")
done
m_direct=$(printf '%s\n' "${direct[@]}" | median)
m_via=$(printf '%s\n' "${via[@]}" | median)
echo "$runs runs each, until the launcher stand-in has started"
echo "median tolk.exe directly:        ${m_direct} ms"
echo "median via tolk_main.exe:        ${m_via} ms"
awk -v a="$m_via" -v b="$m_direct" 'BEGIN { printf "ratio (loader / starter): %.3f (goal <= 1.3)\n", a / b }'
