#!/usr/bin/env bash
# Packs the Windows program:
#   package.sh VERSION PROGRAM MODULE ICON OUT
# into OUT/kavoro-VERSION-win64.zip (a folder of the program, its network
# module, the licence and a read-me in Chinese) and
# OUT/kavoro-VERSION-win64-setup.exe (NSIS). The binaries are stripped; their
# debug information goes to OUT/debug/, each stripped file keeping a debug
# link to it.
set -euo pipefail
version=$1 program=$2 module=$3 icon=$4 out=$5
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
name=kavoro-$version-win64
stage=$out/$name

rm -rf "$stage" "$out/debug"
mkdir -p "$stage" "$out/debug"
for binary in "$program" "$module"; do
  file=$(basename "$binary")
  x86_64-w64-mingw32-objcopy --only-keep-debug "$binary" "$out/debug/$file.debug"
  x86_64-w64-mingw32-strip --strip-all -o "$stage/$file" "$binary"
  (cd "$out/debug" && x86_64-w64-mingw32-objcopy --add-gnu-debuglink="$file.debug" "$stage/$file")
done
# CR LF, and the read-me's byte order mark, so that Notepad shows both as
# they are on any Windows.
sed 's/$/\r/' "$root/LICENSE" > "$stage/LICENSE.txt"
{ printf '\357\273\277'; sed "s/@VERSION@/$version/; s/\$/\r/" "$here/README.txt"; } > "$stage/README.txt"

rm -f "$out/$name.zip"
(cd "$out" && TZ=UTC zip -qrX "$name.zip" "$name")
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DSTAGE="$stage" -DICON="$icon" -DOUTFILE="$out/$name-setup.exe" \
  "$here/kavoro.nsi"
