#!/usr/bin/env bash
# The uninstaller's part of the main job: a demo installation of the client under
# $BUILD_DIR/demo-uninstaller (configuration enciphered as the installer writes it, a tree of
# files, kept resources beside it, registry values, an uninstall entry, shortcuts), then
# uninstaller.exe run over it with a script of clicks: two reasons ticked, uninstall, keep the
# resources, finish. Prints what was removed and what the report recorder (a server on 127.0.0.1
# inside the driver program) received.
# Called by run.sh inside its Wine session (WINEPREFIX, DISPLAY, HOME, BUILD_DIR, TOLK_ROOT,
# TOLK_I386 exported; wine64 on PATH).
set -euo pipefail
cd "${TOLK_ROOT:?run me from run.sh}"

win64=$BUILD_DIR/win64
driver=$win64/uninstaller/tests/uninstaller_demo.exe
if [ "${TOLK_I386:-0}" = 1 ]; then
  echo "== uninstaller demo: the shipped 32-bit dist/uninstaller.exe, started by the driver; ${TOLK_I386_REASON:-}"
  program=dist/uninstaller.exe
  # A 32-bit uninstaller finds the machine's uninstall entry in the 32-bit view of the registry.
  export TOLK_DEMO_32BIT=1
else
  echo "== uninstaller demo: ${TOLK_I386_REASON:-32-bit programs are switched off}; the 64-bit build from $win64 runs instead"
  program=$win64/uninstaller/uninstaller.exe
fi
for f in "$program" "$driver"; do
  [ -f "$f" ] || { echo "uninstaller demo: $f is missing (build first)" >&2; exit 1; }
done

demo=$BUILD_DIR/demo-uninstaller
rm -rf "$demo"
mkdir -p "$demo"
wine_path() { local abs; abs=$(realpath -m "$1"); printf 'Z:%s' "${abs//\//\\}"; }
wine64 "$driver" demo "$(wine_path "$demo")" "$(wine_path "$program")"
