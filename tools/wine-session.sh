# Sourced by test.sh, run.sh and the benchmarks: one private 64-bit Wine prefix per build tree,
# one Xvfb display and one persistent wineserver for a whole run, all stopped again at the end.
# Callers source it from the repository root and call wine_session_begin.
#
# Some kernels run no 32-bit code: there Debian's `wine` (the 32-bit loader) fails while `wine64`
# works, and the set-up lays down user-mode emulation for the 32-bit half (setup/i386-emulation.sh).
# The session decides once how 32-bit programs run here (TOLK_I386_MODE: native or emulated) and
# puts `wine` and `wine64` on PATH so that every 32-bit start, also one made by a 64-bit program
# inside Wine, goes the way that works. TOLK_I386=1 then; TOLK_NO_I386=1 makes a machine behave as
# one whose 32-bit programs can't run (TOLK_I386=0, the x86 tests report skipped). A machine that
# can run them neither way stops the run rather than skip the programs that ship.

TOLK_WINE_LIB=/usr/lib/wine

# Sets TOLK_I386_MODE (native, emulated or off) and TOLK_I386_REASON, without starting Wine.
wine_i386_mode() {
  if [ "${TOLK_NO_I386:-0}" = 1 ]; then
    TOLK_I386_MODE=off
    TOLK_I386_REASON="32-bit programs are switched off (TOLK_NO_I386=1)"
  elif "$TOLK_WINE_LIB/wine" --version >/dev/null 2>&1; then
    TOLK_I386_MODE=native
    TOLK_I386_REASON="this machine runs 32-bit programs natively"
  elif [ -x "$TOLK_WINE_LIB/wine-q" ] && [ -x "$TOLK_WINE_LIB/wine-q64" ]; then
    TOLK_I386_MODE=emulated
    TOLK_I386_REASON="this machine's kernel runs no 32-bit code: 32-bit programs run emulated (qemu-user)"
  else
    echo "wine: this machine runs 32-bit programs neither natively nor emulated (no $TOLK_WINE_LIB/wine-q:" >&2
    echo "wine: run setup/setup.sh as root); set TOLK_NO_I386=1 to run the 64-bit tests alone" >&2
    exit 1
  fi
  export TOLK_I386_MODE TOLK_I386_REASON
}

# `wine` and `wine64` on PATH, by the names Wine re-executes itself through: under emulation the
# wrapper's, so that a 64-bit program's 32-bit child goes through qemu too.
wine_commands() {
  local bin="$BUILD_DIR/wine-bin" suffix=""
  [ "$TOLK_I386_MODE" = emulated ] && suffix=-q
  mkdir -p "$bin"
  printf '#!/bin/sh\nexec %s/wine%s "$@"\n' "$TOLK_WINE_LIB" "$suffix" > "$bin/wine"
  printf '#!/bin/sh\nexec %s/wine%s64 "$@"\n' "$TOLK_WINE_LIB" "$suffix" > "$bin/wine64"
  chmod 755 "$bin/wine" "$bin/wine64"
  case ":$PATH:" in *":$bin:"*) ;; *) export PATH="$bin:$PATH:$TOLK_WINE_LIB" ;; esac
}

wine_env() {
  wine_i386_mode
  wine_commands
  export WINEPREFIX="$BUILD_DIR/wineprefix"
  export HOME="$BUILD_DIR/home"
  export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
  export WINEDEBUG=-all
  # No desktop entries in anyone's home, and no debugger that waits forever after a crash.
  export WINEDLLOVERRIDES="winemenubuilder.exe=d;winedbg.exe=d;mscoree="
  mkdir -p "$HOME"
}

# The prefix is made once per build tree and kept; a change to this file or to the registry
# settings below makes it anew.
wine_prefix_ensure() {
  local stamp="$WINEPREFIX/.tolk-prefix" want
  # A prefix made without a working 32-bit half has an empty syswow64: the mode is part of it.
  want="$(sha256sum < "${BASH_SOURCE[0]}" | cut -c1-16) $TOLK_I386_MODE"
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ]; then
    return 0
  fi
  echo "wine: creating the test prefix in $WINEPREFIX" >&2
  rm -rf "$WINEPREFIX"
  mkdir -p "$BUILD_DIR"
  local log="$BUILD_DIR/wineboot.log" rc=0
  # No Mono or Gecko download prompts while the prefix is made.
  WINEARCH=win64 WINEDLLOVERRIDES="$WINEDLLOVERRIDES;mshtml=" DISPLAY= WINEDEBUG=err+all \
    wine64 wineboot -i >"$log" 2>&1 || rc=$?
  wineserver -w || true
  if [ $rc != 0 ] || [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "wine: making the prefix failed (wine64 wineboot -i ended with $rc); its output:" >&2
    sed 's/^/  | /' "$log" >&2
    exit 1
  fi
  wine_prefix_settings
  wineserver -w
  echo "$want" > "$stamp"
}

# Sets TOLK_I386=1 when 32-bit programs run here (natively or emulated), 0 when they are
# switched off. A tiny i686 Windows program must run through the 32-bit Wine, or the run stops: a
# broken 32-bit Wine must not pass for a machine without 32-bit support and hide the x86 tests.
wine_probe_i386() {
  TOLK_I386=0
  if [ "$TOLK_I386_MODE" != off ]; then
    local src="$BUILD_DIR/i386-probe.c" exe="$BUILD_DIR/i386-probe.exe" out="" rc=0
    if [ ! -f "$exe" ]; then
      printf '#include <stdio.h>\nint main(void) { puts("i386 runs"); return 0; }\n' > "$src"
      i686-w64-mingw32-gcc -O2 -o "$exe" "$src"
    fi
    out=$(DISPLAY= timeout 300 wine "$exe" 2>&1) || rc=$?
    if [ "$(printf '%s' "$out" | tr -d '\r')" != "i386 runs" ]; then
      echo "wine: 32-bit programs should run here ($TOLK_I386_MODE), but the 32-bit Wine failed (exit $rc):" >&2
      printf '%s\n' "$out" | sed 's/^/  | /' >&2
      echo "wine: set TOLK_NO_I386=1 to run the 64-bit tests alone" >&2
      exit 1
    fi
    TOLK_I386=1
  fi
  export TOLK_I386
}

# The same file as Wine's Z: drive names it (winepath itself needs the 32-bit loader).
wine_path() { local p; p=$(realpath -m "$1"); printf 'Z:%s' "${p//\//\\}"; }

# The skins name "微软雅黑" and "宋体", which Wine lacks: map them (and their English names) to
# the CJK font that the set-up installs from Debian.
wine_prefix_settings() {
  local key='HKCU\Software\Wine\Fonts\Replacements' face
  for face in "微软雅黑" "Microsoft YaHei" "宋体" "SimSun" "新宋体" "NSimSun"; do
    LANG=C.UTF-8 LC_ALL=C.UTF-8 DISPLAY= wine64 reg add "$key" /v "$face" /d "WenQuanYi Micro Hei" /f >/dev/null 2>&1 || true
  done
}

wine_session_start() {
  wine_env
  wine_prefix_ensure
  # The display must be up before the wineserver: a server started without one serves every
  # later program without one.
  local fdfile; fdfile=$(mktemp)
  Xvfb -displayfd 3 -screen 0 2048x1600x24 -nolisten tcp 3>"$fdfile" >/dev/null 2>&1 &
  TOLK_XVFB_PID=$!
  local i
  for i in $(seq 100); do [ -s "$fdfile" ] && break; sleep 0.1; done
  export DISPLAY=":$(head -1 "$fdfile")"
  rm -f "$fdfile"
  wineserver -p
  # Every run starts at 100%: a test that looks at other scales sets the system's scale for the
  # programs it starts and puts it back, but not if it was killed on the way.
  wine64 reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1 || true
  wine_probe_i386
}

wine_session_stop() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  if [ -n "${TOLK_XVFB_PID:-}" ]; then kill "$TOLK_XVFB_PID" 2>/dev/null || true; wait "$TOLK_XVFB_PID" 2>/dev/null || true; fi
}

# From the repository root: names the build tree, starts the session and stops it when the
# calling script ends.
wine_session_begin() {
  TOLK_ROOT=$(pwd)
  BUILD_DIR=$(realpath -m "${BUILD_DIR:-build}")
  export TOLK_ROOT BUILD_DIR
  wine_session_start
  trap wine_session_stop EXIT
}
