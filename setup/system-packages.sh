#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Safe to run again:
# it only calls apt when something is missing.
set -euo pipefail

need_pkgs=(mingw-w64 g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix wine wine32:i386 wine64
           xvfb xauth cmake ninja-build googletest libz-mingw-w64-dev locales dpkg-dev
           fonts-wqy-microhei fonts-noto-cjk python3-pil imagemagick x11-apps netpbm nsis
           xdotool)

missing=()
for p in "${need_pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

changed_sources=0
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
  changed_sources=1
fi
# Source packages of the libraries are fetched with apt-get source, which needs deb-src entries.
if [ -f /etc/apt/sources.list.d/debian.sources ] && ! grep -q '^Types:.*deb-src' /etc/apt/sources.list.d/debian.sources; then
  sed -i 's/^Types: deb$/Types: deb deb-src/' /etc/apt/sources.list.d/debian.sources
  changed_sources=1
fi

if [ ${#missing[@]} -gt 0 ] || [ $changed_sources = 1 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
fi

if ! locale -a 2>/dev/null | grep -qi '^zh_CN\.gbk$'; then
  grep -q '^zh_CN.GBK GBK' /etc/locale.gen 2>/dev/null || echo 'zh_CN.GBK GBK' >> /etc/locale.gen
  locale-gen >/dev/null
fi
# Code page 932 for the loader's page-command tests (Wine maps ja_JP to it).
locale -a 2>/dev/null | grep -qi '^ja_JP\.utf8$' || { grep -q '^ja_JP.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null || echo 'ja_JP.UTF-8 UTF-8' >> /etc/locale.gen; locale-gen >/dev/null; }
