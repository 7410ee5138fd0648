#!/usr/bin/env bash
# Runs an i686 test program under the 32-bit Wine (natively or emulated, as the session found), or
# reports it skipped (exit 77, which CTest counts as skipped) where TOLK_NO_I386=1 switched 32-bit
# programs off.
if [ "${TOLK_I386:-}" != 1 ]; then
  echo "skipped: ${TOLK_I386_REASON:-32-bit programs are switched off (TOLK_NO_I386=1)}"
  exit 77
fi
exec wine "$@"
