#!/usr/bin/env bash
# Times the starter launching the stand-in launcher against launching the stand-in directly, both
# under the same warm wineserver, and prints the medians and their ratio.
#   RUNS      runs of each (default 30)
#   SLEEP_MS  how long the stand-in runs each time (default 0: pure start-up cost)
set -euo pipefail
cd "$(dirname "$0")/.."
./build.sh >/dev/null
. tools/wine-session.sh
. bench/median.sh
wine_session_begin

runs=${RUNS:-30}
game=$BUILD_DIR/bench/game
rm -rf "$BUILD_DIR/bench" && mkdir -p "$game/tolk2"
cp dist/tolk.exe "$game/"
cp "$BUILD_DIR/win64/starter/tests/korvane_standin.exe" "$game/tolk2/Korvane.exe"
export KORVANE_STANDIN_SLEEP_MS=${SLEEP_MS:-0}
args=(--source=LD --token=bench --ldext=x --winid=1)

time_one() { # command... -> milliseconds
  local t0 t1
  t0=$(date +%s%N); "$@" >/dev/null 2>&1 || true; t1=$(date +%s%N)
  echo $(( (t1 - t0) / 1000000 ))
}

cd "$game"
time_one wine64 tolk.exe "${args[@]}" >/dev/null   # warm-up
time_one wine64 tolk2/Korvane.exe "${args[@]}" >/dev/null
direct=() via=()
for _ in $(seq "$runs"); do
  direct+=("$(time_one wine64 tolk2/Korvane.exe "${args[@]}")")
  via+=("$(time_one wine64 tolk.exe "${args[@]}")")
done
m_direct=$(printf '%s\n' "${direct[@]}" | median)
m_via=$(printf '%s\n' "${via[@]}" | median)
echo "stand-in runs for ${KORVANE_STANDIN_SLEEP_MS} ms; $runs runs each"
echo "median direct:        ${m_direct} ms"
echo "median via tolk.exe:  ${m_via} ms"
awk -v a="$m_via" -v b="$m_direct" 'BEGIN { printf "ratio (via / direct): %.3f\n", a / b }'
