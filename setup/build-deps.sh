#!/usr/bin/env bash
# Cross-builds the third-party libraries as static MinGW libraries for one architecture
# (i686 or x86_64, the first argument), once, into a cache outside the clone. The cache key holds
# each source package's version, the toolchain's version, the architecture and this script's own
# hash, so a change to any of them rebuilds and an unchanged set is reused. Prints the prefix.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
cache_root=${TOLK_DEPS_CACHE:-/var/cache/tolk-deps}
arch=${1:?usage: build-deps.sh i686|x86_64}
case $arch in
  i686|x86_64) ;;
  *) echo "build-deps.sh: unknown architecture '$arch' (i686 or x86_64)" >&2; exit 2 ;;
esac
host=$arch-w64-mingw32
cc=$host-gcc-posix
cxx=$host-g++-posix

# Bookworm's iniparser source is no longer served; the next release's source package is. A private
# apt configuration reaches it without touching the system's own sources.
private_apt=$cache_root/apt-trixie
apt_private_opts() {
  echo -o Dir::Etc::SourceList="$private_apt/sources.list" -o Dir::Etc::SourceParts=/dev/null \
       -o Dir::State::Lists="$private_apt/lists" -o Dir::Cache="$private_apt/cache" -o Debug::NoLocking=1
}
apt_private() {
  apt-get -o Dir::Etc::SourceList="$private_apt/sources.list" -o Dir::Etc::SourceParts=/dev/null \
          -o Dir::State::Lists="$private_apt/lists" -o Dir::Cache="$private_apt/cache" \
          -o Debug::NoLocking=1 "$@"
}
prepare_private_apt() {
  mkdir -p "$private_apt/lists/partial" "$private_apt/cache/archives/partial"
  if [ ! -f "$private_apt/sources.list" ]; then
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian trixie main" > "$private_apt/sources.list"
  fi
  if ! ls "$private_apt/lists/"*Sources* >/dev/null 2>&1; then
    apt_private update -q >/dev/null
  fi
}

src_version() { apt-cache showsrc "$1" 2>/dev/null | awk '/^Version:/{print $2}' | sort -V | tail -1; }

prepare_private_apt
v_jsoncpp=$(src_version libjsoncpp)
v_tinyxml=$(src_version tinyxml)
v_cjson=$(src_version cjson)
v_curl=$(src_version curl)
v_iniparser=$(apt-cache $(apt_private_opts) showsrc iniparser 2>/dev/null | awk '/^Version:/{print $2}' | sort -V | tail -1)
toolchain=$($cxx --version | head -1)
key=$(printf '%s\n' "$v_jsoncpp" "$v_tinyxml" "$v_cjson" "$v_curl" "$v_iniparser" "$toolchain" "$arch" \
      | cat - "$0" | sha256sum | cut -c1-16)
prefix=$cache_root/$key/$arch

if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

echo "setup: building the $arch third-party libraries into $prefix (once)" >&2
work=$(mktemp -d "${TMPDIR:-/tmp}/tolk-deps.XXXXXX")
trap 'rm -rf "$work"' EXIT
rm -rf "$prefix"
mkdir -p "$prefix/include" "$prefix/lib"
jobs=${TOLK_JOBS:-2}

fetch() { # package [private] -> prints the unpacked source directory
  local pkg=$1 dir=$work/src-$1
  mkdir -p "$dir"
  if [ "${2:-}" = private ]; then
    (cd "$dir" && apt_private source -q "$pkg" >/dev/null 2>&1)
  else
    (cd "$dir" && apt-get source -q "$pkg" >/dev/null 2>&1)
  fi
  find "$dir" -mindepth 1 -maxdepth 1 -type d | head -1
}

cmake_cross() { # source build [args...]
  local src=$1 bld=$2; shift 2
  cmake -S "$src" -B "$bld" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$here/../cmake/toolchain-$arch.cmake" \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF "$@" >/dev/null
  cmake --build "$bld" -j "$jobs" >/dev/null
  cmake --install "$bld" >/dev/null
}

# jsoncpp
src=$(fetch libjsoncpp)
cmake_cross "$src" "$work/b-jsoncpp" -DJSONCPP_WITH_TESTS=OFF -DJSONCPP_WITH_POST_BUILD_UNITTEST=OFF \
  -DJSONCPP_WITH_PKGCONFIG_SUPPORT=OFF -DJSONCPP_WITH_CMAKE_PACKAGE=OFF -DBUILD_STATIC_LIBS=ON \
  -DBUILD_OBJECT_LIBS=OFF
echo "jsoncpp $v_jsoncpp" >&2

# TinyXML 1 (four sources; Debian's patch, applied on unpacking, makes it use the STL)
src=$(fetch tinyxml)
(cd "$src" && for f in tinyxml tinystr tinyxmlerror tinyxmlparser; do
   $cxx -O2 -DTIXML_USE_STL -c $f.cpp -o "$work/$f.o"; done)
${host}-ar rcs "$prefix/lib/libtinyxml.a" "$work"/tinyxml.o "$work"/tinystr.o "$work"/tinyxmlerror.o "$work"/tinyxmlparser.o
cp "$src/tinyxml.h" "$src/tinystr.h" "$prefix/include/"
grep -q 'define TIXML_USE_STL' "$prefix/include/tinyxml.h" || sed -i '1i #ifndef TIXML_USE_STL\n#define TIXML_USE_STL\n#endif' "$prefix/include/tinyxml.h"
echo "tinyxml $v_tinyxml" >&2

# cJSON: its symbols stay out of any export table of ours
src=$(fetch cjson)
$cc -O2 -DCJSON_HIDE_SYMBOLS -c "$src/cJSON.c" -o "$work/cJSON.o"
${host}-ar rcs "$prefix/lib/libcjson.a" "$work/cJSON.o"
mkdir -p "$prefix/include/cjson"
cp "$src/cJSON.h" "$prefix/include/cjson/"
echo "cjson $v_cjson" >&2

# iniparser
src=$(fetch iniparser private)
mkdir -p "$prefix/include/iniparser"
for f in dictionary iniparser; do $cc -O2 -c "$src/src/$f.c" -o "$work/ini-$f.o"; done
${host}-ar rcs "$prefix/lib/libiniparser.a" "$work/ini-dictionary.o" "$work/ini-iniparser.o"
cp "$src/src/dictionary.h" "$src/src/iniparser.h" "$prefix/include/iniparser/"
echo "iniparser $v_iniparser" >&2

# libcurl: HTTP only, Schannel, no optional libraries
src=$(fetch curl)
cmake_cross "$src" "$work/b-curl" -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DHTTP_ONLY=ON \
  -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_ZLIB=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF \
  -DUSE_NGHTTP2=OFF -DUSE_LIBIDN2=OFF -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBPSL=OFF -DENABLE_MANUAL=OFF \
  -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none -DCURL_DISABLE_LDAP=ON -DCURL_STATICLIB=ON \
  -DENABLE_UNICODE=OFF
echo "curl $v_curl" >&2

touch "$prefix/.complete"
echo "$prefix"
