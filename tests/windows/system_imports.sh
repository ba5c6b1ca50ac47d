# Checks that the Windows build's programs and modules import only DLLs of
# the system, none of MinGW's runtime nor of a dependency:
#   system_imports.sh WINE_PREFIX FOLDER
# The system's DLLs are those in the Wine prefix's system32 folder.
set -eu
prefix=$1
folder=$2
system32=$prefix/drive_c/windows/system32
[ -d "$system32" ] || { echo "no Wine prefix at $prefix" >&2; exit 1; }
checked=0
failed=0
for file in "$folder"/*.exe "$folder"/*.dll; do
  [ -f "$file" ] || continue
  checked=$((checked + 1))
  for dll in $(x86_64-w64-mingw32-objdump -p "$file" | sed -n 's/^\s*DLL Name: //p'); do
    lower=$(printf '%s' "$dll" | tr 'A-Z' 'a-z')
    if [ ! -f "$system32/$lower" ]; then
      echo "$(basename "$file") imports $dll, which is no DLL of the system" >&2
      failed=1
    fi
  done
done
echo "$checked files checked"
[ "$checked" -gt 0 ] && [ "$failed" -eq 0 ]
