#!/bin/sh
# Lays out installations that hold Unix symbolic links. Windows programs under Wine see a link to
# a folder as a reparse point (attributes 0x410) whose final path is its target's, and a link to a
# file as a plain file; Wine's own CreateSymbolicLinkW makes nothing, so the links are made here.
# Each case is a folder of its own (a test consumes its case): Game is the installation, outside
# what lies beyond it and must survive.
set -eu
base=$1
rm -rf "$base"
for c in default-link deep-links appdata-way appdata-link cleanup-link; do
  d="$base/$c"
  mkdir -p "$d/Game/bin" "$d/Game/data" "$d/outside/res/maps" "$d/outside/deep" "$d/way"
  echo a > "$d/Game/a.txt"
  echo b > "$d/Game/bin/b.dll"
  echo r > "$d/outside/res/r1.bundle"
  echo m > "$d/outside/res/maps/m.bundle"
  echo d > "$d/outside/deep/d.txt"
  echo f > "$d/outside/file.txt"
done
# The default resource folder is a link to a folder elsewhere.
ln -s ../outside/res "$base/default-link/Game/assetbundleres"
ln -s ../outside/res "$base/cleanup-link/Game/assetbundleres"
# Links further down: to a folder and to a file.
ln -s ../../outside/deep "$base/deep-links/Game/data/deeplink"
ln -s ../../outside/file.txt "$base/deep-links/Game/data/filelink.txt"
# "AppData" names way\link\res: a link on the way to it.
ln -s ../outside "$base/appdata-way/way/link"
# "AppData" names resources, itself a link.
ln -s outside/res "$base/appdata-link/resources"
