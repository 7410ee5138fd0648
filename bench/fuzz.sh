#!/usr/bin/env bash
# Runs every fuzz program (fuzz/) for a while and prints, per reader, the inputs tried, the inputs
# per second and the distinct failures found. A program that a failure ends (a crash, a trap, a
# time-out) is started again after the failing input, until the reader's time is used up. Failing
# inputs are saved under $BUILD_DIR/fuzz-failures/ (replay one: see fuzz/README.md).
#   FUZZ_SECONDS  seconds per reader (default 600): the limit of each reader's run
#   FUZZ_INPUTS   a reader that has tried this many generated inputs stops early (default: none)
#   FUZZ_JOBS     readers run at the same time (default 2)
#   FUZZ_SEED     the generator's seed (default 1); the same seed gives the same inputs
#   FUZZ_READERS  a regular expression that picks readers (default: all)
#   FUZZ_ENABLE   known failures to look for again (comma list or "all"; see fuzz/README.md)
#   FUZZ_ARCH     x64 (default) or x86 (only where this machine runs 32-bit programs)
#   FUZZ_BUILD    0 runs the programs already built, without building first
set -euo pipefail
cd "$(dirname "$0")/.."
[ "${FUZZ_BUILD:-1}" = 0 ] || ./build.sh >/dev/null
. tools/wine-session.sh
wine_session_begin

seconds=${FUZZ_SECONDS:-600}
cap=${FUZZ_INPUTS:-}
jobs=${FUZZ_JOBS:-2}
seed=${FUZZ_SEED:-1}
pick=${FUZZ_READERS:-.}
if [ "${FUZZ_ARCH:-x64}" = x86 ] && [ "$TOLK_I386" = 1 ]; then
  tree=$BUILD_DIR/win32/fuzz run=wine
else
  [ "${FUZZ_ARCH:-x64}" = x86 ] && echo "($TOLK_I386_REASON: running the 64-bit fuzz programs)"
  tree=$BUILD_DIR/win64/fuzz run=wine64
fi
out=$BUILD_DIR/fuzz-failures
results=$BUILD_DIR/fuzz-results
rm -rf "$results" && mkdir -p "$out" "$results"
# The readers' files in memory where the machine has a folder there: some readers flush every file
# they write, and the disk would set the pace.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  scratch=$(mktemp -d /dev/shm/tolk-fuzz.XXXXXX)
  trap 'rm -rf "$scratch"; wine_session_stop' EXIT
  export FUZZ_SCRATCH
  FUZZ_SCRATCH=$(wine_path "$scratch")
fi

# One reader for its whole time: <reader> <program> <locale>
run_reader() {
  local reader=$1 program=$2 locale=$3 start=0 inputs=0 begun now left log rc budget
  begun=$(date +%s.%N)
  : > "$results/$reader.failures"
  while :; do
    now=$(date +%s.%N)
    left=$(awk -v s="$seconds" -v n="$now" -v b="$begun" 'BEGIN { printf "%d", s - (n - b) }')
    [ "$left" -gt 0 ] || break
    budget=(--seconds "$left")
    if [ -n "$cap" ]; then
      [ "$start" -lt "$cap" ] || break
      budget+=(--iterations $(( cap - start )))
    fi
    log=$results/$reader.log
    rc=0
    LANG=$locale LC_ALL=$locale "$run" "$tree/$program.exe" --seed "$seed" --start "$start" \
      "${budget[@]}" --keep-going --time-limit-ms 1000 \
      --corpus "$(wine_path "fuzz/corpus/${program#fuzz_}")" \
      --regressions "$(wine_path "fuzz/regressions/${program#fuzz_}")" \
      --out "$(wine_path "$out")" > "$log" 2>/dev/null || rc=$?
    tr -d '\r' < "$log" | sed -n 's/^FAILURE reader=[^ ]* seed=[^ ]* [^ ]* kind=\([^:]*\): \([^:]*\).*/\1: \2/p' \
      >> "$results/$reader.failures"
    local done_line
    done_line=$(tr -d '\r' < "$log" | grep '^DONE ' | tail -1 || true)
    if [ -n "$done_line" ]; then
      inputs=$(( inputs + $(printf '%s\n' "$done_line" | sed 's/.* inputs=\([0-9]*\).*/\1/') ))
      break
    fi
    # Ended by a failure: go on after the input that ended it.
    local last
    last=$(tr -d '\r' < "$log" | grep '^FAILURE ' | tail -1 | sed -n 's/.* iteration=\([0-9]*\) .*/\1/p')
    if [ -z "$last" ]; then
      if tr -d '\r' < "$log" | grep -q '^FAILURE '; then last=$start; else
        echo "$reader: the program ended with $rc and said nothing (see $log)" >&2; break
      fi
    fi
    inputs=$(( inputs + last - start + 1 ))
    start=$(( last + 1 ))
  done
  # Fractions of a second kept: a fast reader is done within one, and a whole-second clock would
  # give it a rate of nothing (or of everything).
  now=$(date +%s.%N)
  echo "$inputs $(awk -v n="$now" -v b="$begun" 'BEGIN { printf "%.3f", n - b }')" > "$results/$reader.count"
}

readers=()
for exe in "$tree"/fuzz_*.exe; do
  program=$(basename "$exe" .exe)
  readers+=("${program#fuzz_} $program C.UTF-8")
  # The readers whose input is 8-bit text in the ANSI code page run under 936 too, as in CTest.
  case $program in
    fuzz_loader_command_line|fuzz_uninst_installer_ini|fuzz_uninst_platform_xml|fuzz_uninst_channel_extras)
      readers+=("${program#fuzz_}_gbk $program zh_CN.GBK") ;;
  esac
done
# At most $jobs readers at once (the session's display server is a job of this shell too).
running=()
for entry in "${readers[@]}"; do
  set -- $entry
  [[ $1 =~ $pick ]] || continue
  while :; do
    alive=()
    for pid in "${running[@]}"; do kill -0 "$pid" 2>/dev/null && alive+=("$pid"); done
    running=("${alive[@]}")
    [ "${#running[@]}" -lt "$jobs" ] && break
    sleep 1
  done
  run_reader "$1" "$2" "$3" &
  running+=($!)
done
for pid in "${running[@]}"; do wait "$pid" || true; done

echo "seed $seed, $seconds s per reader${cap:+ or $cap inputs}, $jobs at a time ($(basename "$(dirname "$tree")"))"
printf '%-28s %12s %9s %10s %9s\n' reader inputs seconds inputs/s failures
for entry in "${readers[@]}"; do
  set -- $entry
  [ -f "$results/$1.count" ] || continue
  read -r inputs took < "$results/$1.count"
  distinct=$(sort -u "$results/$1.failures" | grep -c . || true)
  awk -v r="$1" -v n="$inputs" -v t="$took" -v f="$distinct" \
    'BEGIN { printf "%-28s %12d %9.1f %10.0f %9d\n", r, n, t, (t > 0 ? n / t : 0), f }'
  sort -u "$results/$1.failures" | sed 's/^/    /'
done
echo "failing inputs: $out"
