#!/usr/bin/env bash
# Runs an x86-64 test program under the session's wine64, which sends the 32-bit programs it may
# start the way this machine runs them.
exec wine64 "$@"
