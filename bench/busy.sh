# Sourced by the benchmarks: a second busy process on the machine, started and stopped by the
# benchmark that wants one (a shell spinning on one core).
busy_start() {
  ( while :; do :; done ) &
  TOLK_BUSY_PID=$!
}
busy_stop() {
  if [ -n "${TOLK_BUSY_PID:-}" ]; then
    kill "$TOLK_BUSY_PID" 2>/dev/null || true
    wait "$TOLK_BUSY_PID" 2>/dev/null || true
    TOLK_BUSY_PID=
  fi
}
