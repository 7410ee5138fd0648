#!/usr/bin/env bash
# The loader's part of the main job, the chain a player sees, in a demo install under
# $BUILD_DIR/demo-loader. First the window's path: the platform client (a stand-in of ours) starts
# tolk_main.exe with a token; the loader makes its window and its browser (hidden until the game
# page has loaded, which it can't here) and the client closes it as the page's close command does.
# Then tokenLogin 1: the loader starts tolk.exe, which runs the stand-in launcher
# tolk2\Korvane.exe, whose record is printed. Then the game has ended: the client starts the
# loader with {type:1}, and the client prints the notice it receives.
# Called by run.sh inside its Wine session (WINEPREFIX, DISPLAY, HOME, BUILD_DIR, TOLK_ROOT,
# TOLK_I386 exported; wine64 on PATH).
set -euo pipefail
cd "${TOLK_ROOT:?run me from run.sh}"
. tools/wine-session.sh   # wine_path

win64=$BUILD_DIR/win64
client=$win64/GameLoader/tests/client_standin.exe
if [ "${TOLK_I386:-0}" = 1 ]; then
  echo "== loader demo: the shipped programs from dist/ (tolk_main.exe 32-bit, tolk.exe 64-bit); ${TOLK_I386_REASON:-}"
  loader_exe=dist/tolk_main.exe
  run=(wine)
else
  echo "== loader demo: ${TOLK_I386_REASON:-32-bit programs are switched off}; the 64-bit builds from $win64 run instead"
  loader_exe=$win64/GameLoader/app/tolk_main.exe
  run=(wine64)
fi
starter_exe=dist/tolk.exe
for f in "$loader_exe" "$starter_exe" "$client" "$win64/starter/tests/korvane_standin.exe"; do
  [ -f "$f" ] || { echo "loader demo: $f is missing (build first)" >&2; exit 1; }
done

demo=$BUILD_DIR/demo-loader
rm -rf "$demo"
mkdir -p "$demo/tolk2"
cp "$loader_exe" "$demo/tolk_main.exe"
cp "$starter_exe" "$demo/tolk.exe"
cp "$win64/starter/tests/korvane_standin.exe" "$demo/tolk2/Korvane.exe"
# The game program is looked for where a registration says; the demo's is the loader's folder.
LANG=C.UTF-8 LC_ALL=C.UTF-8 wine64 reg delete 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\tolk' /f \
  >/dev/null 2>&1 || true

# The product's market runs code page 936: Wine gets the arguments in that locale's encoding.
window_options=(--winid={winid} --source=LD --token=demo-token-0001 '--ldext={"channel":"演示"}')
echo "== the platform client (a stand-in window) starts tolk_main.exe with:"
printf '   %s\n' "${window_options[@]}"
args=(--close-window)
for a in "${window_options[@]}"; do args+=("$(printf '%s' "$a" | iconv -f UTF-8 -t GBK)"); done
code=0
out=$(cd "$demo" && LANG=zh_CN.GBK LC_ALL=zh_CN.GBK \
   "${run[@]}" "$(wine_path "$client")" "$(wine_path "$demo/tolk_main.exe")" "${args[@]}" 2>/dev/null) || code=$?
printf '%s\n' "$out" | tr -d '\r' | sed 's/^/   /'
[ "$code" = 0 ] || { echo "== the client stand-in ended with $code" >&2; exit 1; }
grep -q "window is up" <<<"$out" || { echo "== the loader made no window" >&2; exit 1; }

options=(--winid={winid} --source=LD --tokenLogin=1 --token=demo-token-0001 '--ldext={"channel":"演示"}')
echo "== the platform client (a stand-in window) starts tolk_main.exe with:"
printf '   %s\n' "${options[@]}"
echo "   then, once the game has ended, tolk_main.exe with {type:1}"
args=()
for a in "${options[@]}" --next '{type:1}'; do args+=("$(printf '%s' "$a" | iconv -f UTF-8 -t GBK)"); done
record=$demo/tolk2/received.txt
set +e
(cd "$demo" && CLIENT_STANDIN_BETWEEN=$(wine_path "$record") LANG=zh_CN.GBK LC_ALL=zh_CN.GBK \
   "${run[@]}" "$(wine_path "$client")" "$(wine_path "$demo/tolk_main.exe")" "${args[@]}" 2>/dev/null) |
  tr -d '\r' | sed 's/^/   /'
code=${PIPESTATUS[0]}
set -e
[ -s "$record" ] || { echo "== the launcher tolk2\\Korvane.exe was not started" >&2; exit 1; }
[ "$code" = 0 ] || { echo "== the client stand-in ended with $code" >&2; exit 1; }
