#!/usr/bin/env bash
# packages_under_wine.sh PACKAGES_DIR VERSION WINE_RUN WINE_PREFIX
# The zip holds the program, its network module, the licence and the
# read-me (with the byte order mark Notepad reads UTF-8 by). The installer,
# run silently under Wine, installs for this user alone into
# %LOCALAPPDATA%\Programs\kavoro, with a Start-menu entry and an entry in
# Apps & features; the program installed runs. Its uninstaller, silently,
# takes all of that away again. Exits 77 when the packages are not made.
# WINE_RUN (cmake/wine-run.sh) makes the prefix if no test has yet.
set -euo pipefail
packages=$1 version=$2 wine_run=$3 prefix=$4
name=kavoro-$version-win64
zip=$packages/$name.zip
setup=$packages/$name-setup.exe
if [ ! -f "$zip" ] || [ ! -f "$setup" ]; then
  echo "no packages in $packages: cmake --build build-windows --target windows_packages"
  exit 77
fi
"$wine_run" "$prefix" cmd /c exit
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

source "$(dirname "$0")/../../scripts/checks.sh"

expect "the zip holds the program, its module, the licence and the read-me" \
  "$(unzip -Z1 "$zip" | sort | tr '\n' ' ')" \
  "$name/ $name/LICENSE.txt $name/README.txt $name/kavoro.exe $name/kavoro_network.dll "
expect "the read-me starts with UTF-8's byte order mark" "$(unzip -p "$zip" "$name/README.txt" | head -c 3 | od -An -tx1 | tr -d ' ')" \
  "efbbbf"

folder_of() { winepath -u "$(wine cmd /c "echo %$1%" 2>/dev/null | tr -d '\r')"; }
installed=$(folder_of LOCALAPPDATA)/Programs/kavoro
entry="$(folder_of APPDATA)/Microsoft/Windows/Start Menu/Programs/kavoro取下载地址.lnk"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\kavoro'
files=(kavoro.exe kavoro_network.dll LICENSE.txt README.txt uninstall.exe)

wine "$setup" /S
present=
for file in "${files[@]}"; do [ -f "$installed/$file" ] && present+="$file "; done
expect "the installer puts the files in the user's programs folder" "$present" "${files[*]} "
expect "and a Start-menu entry" "$([ -f "$entry" ] && echo yes)" yes
expect "and its version in Apps & features" \
  "$(wine reg query "$key" /v DisplayVersion 2>/dev/null | tr -d '\r' | awk '/DisplayVersion/ { print $3 }')" "$version"
expect "the installed program runs" "$(wine "$installed/kavoro.exe" --version 2>/dev/null | tr -d '\r')" \
  "kavoro $version"

# The uninstaller runs from a copy of itself, which it starts and leaves to
# finish: what it removes goes some moments after it returns.
wine "$installed/uninstall.exe" /S
all_gone() { [ ! -e "$installed" ] && [ ! -e "$entry" ] && ! wine reg query "$key" > /dev/null 2>&1; }
if wait_until 60 all_gone; then
  echo "ok: the uninstaller removes the folder, the entry and the key"
else
  echo "FAILED: left after uninstalling: $(ls -A "$installed" 2>/dev/null | tr '\n' ' ')$([ -e "$entry" ] && echo entry)"
  failed=1
fi
exit $failed
