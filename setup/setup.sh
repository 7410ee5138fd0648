#!/usr/bin/env bash
# The one set-up step that build.sh, run.sh and test.sh run first. Idempotent and cached: on a
# machine that has everything it takes seconds. Prints the dependency prefix of each architecture
# on its last two lines, as "i686=<prefix>" and "x86_64=<prefix>".
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# Builds started side by side (several build trees) wait for one another here.
cache_root=${TOLK_DEPS_CACHE:-/var/cache/tolk-deps}
mkdir -p "$cache_root"
exec 9>"$cache_root/.setup.lock"
flock 9
if [ "$(id -u)" = 0 ]; then
  "$here/system-packages.sh" >&2
  "$here/i386-emulation.sh" >&2
fi
for arch in i686 x86_64; do
  echo "$arch=$("$here/build-deps.sh" "$arch")"
done
