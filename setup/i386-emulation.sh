#!/usr/bin/env bash
# Some kernels run no 32-bit x86 code, yet the loader and the uninstaller ship as 32-bit programs
# and must be tested as shipped. On such a machine this lays down user-mode emulation for Wine's
# 32-bit half: qemu-user from Debian's bookworm-backports (bookworm's own 7.2 takes minutes per
# process under Wine) and a wrapper beside Wine's loaders. Elsewhere it does nothing. Idempotent.
#
# Wine re-executes its loader by the folder of /proc/self/exe and the last part of argv[0],
# adding or removing "64". So "wine-q" (the 32-bit loader run through qemu, told that its name is
# wine-q) and "wine-q64" (a link to wine64) send every 32-bit start of either through qemu, with no
# binfmt registration. Both must lie in Wine's own library folder, where Wine looks for its loader.
set -euo pipefail

wine_lib=/usr/lib/wine
wrapper=$wine_lib/wine-q
qemu=/usr/bin/qemu-i386

if "$wine_lib/wine" --version >/dev/null 2>&1; then
  exit 0   # 32-bit programs run natively
fi

if ! { [ -x "$qemu" ] && "$qemu" -version 2>/dev/null | grep -Eq 'version (1[0-9]|[2-9][0-9])\.'; }; then
  list=/etc/apt/sources.list.d/tolk-bookworm-backports.sources
  if [ ! -f "$list" ]; then
    # The same mirror as the system's own entry.
    uri=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -1)
    printf 'Types: deb\nURIs: %s\nSuites: bookworm-backports\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
      "${uri:-http://deb.debian.org/debian}" > "$list"
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  echo "setup: installing qemu-user from bookworm-backports (this kernel runs no 32-bit programs)"
  apt-get install -y -q -t bookworm-backports --no-install-recommends qemu-user
fi

want=$(printf '#!/bin/sh\nexec %s -0 "$0" %s/wine "$@"\n' "$qemu" "$wine_lib")
if [ "$(cat "$wrapper" 2>/dev/null)" != "$want" ]; then
  printf '%s\n' "$want" > "$wrapper.new"
  chmod 755 "$wrapper.new"
  mv -f "$wrapper.new" "$wrapper"
fi
if [ "$(readlink "$wrapper"64 2>/dev/null)" != wine64 ]; then
  ln -sfn wine64 "$wrapper"64
fi
