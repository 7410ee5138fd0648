#!/usr/bin/env bash
# Builds, then runs the main job: a demo game folder with the starter and a stand-in for the second
# title's launcher; the starter is started under Wine with sample login options, and what the
# launcher received and the exit code are printed.
set -euo pipefail
cd "$(dirname "$0")"
./build.sh
. tools/wine-session.sh
wine_session_begin

# One line on how the shipped 32-bit programs (the loader, the uninstaller) run here.
case "$TOLK_I386_MODE" in
  native)   echo "== 32-bit programs run natively here: the demos run the shipped programs from dist/" ;;
  emulated) echo "== this kernel runs no 32-bit code: the shipped 32-bit programs run emulated (qemu-user)" ;;
  *)        echo "== $TOLK_I386_REASON: the loader and uninstaller demos run their 64-bit builds" ;;
esac
# The starter ships 64-bit and the stand-in launcher is its 64-bit build.

demo=$BUILD_DIR/demo/game
rm -rf "$BUILD_DIR/demo"
mkdir -p "$demo/tolk2"
cp dist/tolk.exe "$demo/"
cp "$BUILD_DIR/win64/starter/tests/korvane_standin.exe" "$demo/tolk2/Korvane.exe"

# The options the loader hands the game program, as the platform client gave them. The install
# path is Chinese and the product's market runs code page 936: Wine gets its arguments in that
# locale's encoding.
options=(--source=LD --token=demo-token-0001 '--ldext={"channel":"demo"}' --winid=65810
         --typeMode=1 '--instGamePath=D:\游戏\雾岭行动' '--cacheGamePath=D:\My Games\cache')
gbk_options=()
for o in "${options[@]}"; do gbk_options+=("$(printf '%s' "$o" | iconv -f UTF-8 -t GBK)"); done

echo "== starting tolk.exe with:"
printf '   %s\n' "${options[@]}"
set +e
(cd "$demo" && KORVANE_STANDIN_EXIT=0 LANG=zh_CN.GBK LC_ALL=zh_CN.GBK wine64 tolk.exe "${gbk_options[@]}")
code=$?
set -e
echo "== the launcher tolk2\\Korvane.exe received:"
sed 's/^/   /' "$demo/tolk2/received.txt"
echo "== tolk.exe ended with exit code $code"

# The loader's and the uninstaller's parts of the main job.
for demo in tools/demo-loader.sh tools/demo-uninstaller.sh; do
  if [ -x "$demo" ]; then "$demo"; fi
done
