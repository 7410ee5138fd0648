#!/bin/sh
# Lays out installations that hold Unix symbolic links. Windows programs under Wine see a link to
# a folder as a reparse point (attributes 0x410) whose final path is its target's, and a link to a
# file as a plain file; Wine's own CreateSymbolicLinkW makes nothing, so the links are made here.
# Each case is a folder of its own (a test consumes its case): Game is the installation, outside
# what lies beyond it and must survive. A "spare" link is one a test moves into place while a
# removal runs; its target is absolute, so that it still leads there wherever it is moved.
set -eu
base=$1
rm -rf "$base"
mkdir -p "$base"
base=$(cd "$base" && pwd -P)
for c in default-link deep-links appdata-way appdata-link cleanup-link swap-outside swap-install \
         planted hard-link from-copy; do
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
# A real resource folder beside the installation, and a link to take its place.
mkdir -p "$base/swap-outside/res"
echo s > "$base/swap-outside/res/s.bundle"
ln -s "$base/swap-outside/outside" "$base/swap-outside/spare"
# The installation itself, with resources to ask about, and a link to take its place.
mkdir -p "$base/swap-install/Game/assetbundleres"
echo g > "$base/swap-install/Game/assetbundleres/g.bundle"
ln -s "$base/swap-install/outside" "$base/swap-install/spare"
# An installation removed by a copy of the program, with a link to a folder outside in it.
ln -s ../../outside/deep "$base/from-copy/Game/data/deeplink"
# The program's installation, in which a link to a folder outside takes the program's name while
# the finish page is up.
ln -s "$base/planted/outside" "$base/planted/spare"
# A read-only file of the installation that has a second name outside it.
ln "$base/hard-link/outside/file.txt" "$base/hard-link/Game/data/twin.txt"
# The installation reached through a linked parent: LinkGames leads to RealGames, which also
# holds another game.
mkdir -p "$base/linked-parent/RealGames/Tolk2/bin" "$base/linked-parent/RealGames/OtherGame"
echo t > "$base/linked-parent/RealGames/Tolk2/bin/t.dll"
echo o > "$base/linked-parent/RealGames/OtherGame/save.dat"
ln -s RealGames "$base/linked-parent/LinkGames"
# The removal log's folder as a link to a folder elsewhere.
mkdir -p "$base/log-link/elsewhere"
ln -s elsewhere "$base/log-link/logs"
# Links for the file object's own tests: a link to a file, a dangling one, and a folder that
# holds a link to a folder outside it.
mkdir -p "$base/fileutil-links/a" "$base/fileutil-links/outside"
printf top > "$base/fileutil-links/top.txt"
printf p > "$base/fileutil-links/outside/precious.txt"
ln -s top.txt "$base/fileutil-links/link.txt"
ln -s gone.txt "$base/fileutil-links/dangling.txt"
ln -s ../outside "$base/fileutil-links/a/elsewhere"
# The moves that the tests ask for while their removal runs.
nohup sh "$(dirname "$0")/swap_links.sh" "$base" >/dev/null 2>&1 </dev/null &
