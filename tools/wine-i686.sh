#!/usr/bin/env bash
# Runs an i686 test program under the 32-bit Wine, or reports it skipped (exit 77, which CTest
# counts as skipped) where the session's probe found that 32-bit programs can't run here.
if [ "${TOLK_I386:-}" != 1 ]; then
  reason=${TOLK_I386_REASON:-"this machine's kernel runs no 32-bit programs"}
  echo "skipped: $reason"
  exit 77
fi
exec wine "$@"
