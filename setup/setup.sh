#!/usr/bin/env bash
# The one set-up step that build.sh, run.sh and test.sh run first. Idempotent and cached: on a
# machine that has everything it takes seconds. Prints the dependency prefix on its last line.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ "$(id -u)" = 0 ]; then
  "$here/system-packages.sh" >&2
fi
"$here/build-deps.sh"
