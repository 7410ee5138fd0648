# Sourced by build.sh, test.sh and run.sh: one private Wine prefix per build tree, one Xvfb display
# and one persistent wineserver for a whole run, all stopped again at the end.
# Callers source it from the repository root and call wine_session_begin.

wine_env() {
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
  want=$(sha256sum < "${BASH_SOURCE[0]}" | cut -c1-16)
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ]; then
    return 0
  fi
  echo "wine: creating the test prefix in $WINEPREFIX" >&2
  rm -rf "$WINEPREFIX"
  # No Mono or Gecko download prompts while the prefix is made.
  WINEDLLOVERRIDES="$WINEDLLOVERRIDES;mshtml=" DISPLAY= wineboot -i >/dev/null 2>&1 || true
  wineserver -w
  wine_prefix_settings
  wineserver -w
  echo "$want" > "$stamp"
}

# The skins name "微软雅黑" and "宋体", which Wine lacks: map them (and their English names) to
# the CJK font that the set-up installs from Debian.
wine_prefix_settings() {
  local key='HKCU\Software\Wine\Fonts\Replacements' face
  for face in "微软雅黑" "Microsoft YaHei" "宋体" "SimSun" "新宋体" "NSimSun"; do
    LANG=C.UTF-8 LC_ALL=C.UTF-8 DISPLAY= wine reg add "$key" /v "$face" /d "WenQuanYi Micro Hei" /f >/dev/null 2>&1 || true
  done
}

wine_session_start() {
  wine_env
  wine_prefix_ensure
  # The display must be up before the wineserver: a server started without one serves every
  # later program without one.
  local fdfile; fdfile=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fdfile" >/dev/null 2>&1 &
  TOLK_XVFB_PID=$!
  local i
  for i in $(seq 100); do [ -s "$fdfile" ] && break; sleep 0.1; done
  export DISPLAY=":$(head -1 "$fdfile")"
  rm -f "$fdfile"
  wineserver -p
  wine cmd /c exit >/dev/null 2>&1 || true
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
