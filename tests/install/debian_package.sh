#!/usr/bin/env bash
# Builds the .debs of the build with CPack in a temporary folder, lists
# their contents and control fields, and checks each: kavoro carries the
# window program with its network module, desktop files, manual page,
# copyright and changelog, and depends on the libraries the program links
# and the packages it loads; kavoro-cli carries the terminal program with
# its manual page, copyright and changelog, depends on no Qt library, and
# runs from its own files with only the libraries its Depends name. Both
# keep one version everywhere, have no maintainer scripts, and lintian has
# no error and no warning about them.
#   debian_package.sh BUILD_DIR
set -euo pipefail
build=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

cpack --config "$build/CPackConfig.cmake" -B "$out" > "$out/cpack.log" 2>&1 ||
  { cat "$out/cpack.log" >&2; exit 1; }

failed=0
fail() { echo "$*" >&2; failed=1; }

# Lists PACKAGE's .deb, checks it holds FILES..., and unpacks it into
# $out/PACKAGE; its path in $deb, its contents in $contents.
open_package() {
  local package=$1
  shift
  local debs=("$out/${package}"_*.deb)
  deb=${debs[0]}
  [ -f "$deb" ] || { echo "cpack made no ${package}_*.deb" >&2; exit 1; }
  echo "== $(basename "$deb")"
  dpkg-deb -I "$deb"
  contents=$(dpkg-deb -c "$deb")
  echo "$contents"
  for path in "$@"; do
    grep -q " $path\$" <<< "$contents" || fail "missing from $package: $path"
  done
  [ "$(dpkg-deb -f "$deb" Package)" = "$package" ] || fail "the package is not named $package"
  dpkg-deb -x "$deb" "$out/$package"
}

# What a package must have, whichever it is: nothing to do on install or
# removal (a package with a postrm stays behind as "rc" after apt-get
# remove); one version (the package's, PROGRAM's --version, its manual
# page's and its changelog's latest entry); its BINARIES stripped, each
# linked to its debug symbols, which lie beside the package under its
# build ID; and lintian, as pedantic as it gets, with no error or warning.
check_package() {
  local package=$1 program=$2 binaries=$3
  local root=$out/$package
  local scripts
  scripts=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | sed 's|^\./||' | grep -Ev '^(control|md5sums|)$' || true)
  [ -z "$scripts" ] || fail "$package has maintainer scripts or conffiles: $scripts"

  local version said manual changelog
  version=$(dpkg-deb -f "$deb" Version)
  said=$(QT_QPA_PLATFORM=offscreen "$build/bin/$program" --version)
  manual=$(zcat "$root/usr/share/man/man1/$program.1.gz" | sed -n 's/^\.TH .*"kavoro \([^"]*\)".*/\1/p')
  changelog=$(zcat "$root/usr/share/doc/$package/changelog.gz" | sed -n '1s/^kavoro (\([^)]*\)).*/\1/p')
  for named in "$program --version:$said" "$program's manual page:$program $manual" \
      "changelog of $package:$program $changelog"; do
    [ "${named#*:}" = "$program $version" ] || fail "the ${named%%:*} says '${named#*:}', the package '$program $version'"
  done

  local binary id debug link
  for binary in $binaries; do
    file "$root/$binary" | grep -q ', stripped' || fail "$binary is not stripped"
    id=$(file "$root/$binary" | sed -n 's/.*BuildID\[sha1\]=\([0-9a-f]*\).*/\1/p')
    debug=$out/debug/.build-id/${id:0:2}/${id:2}.debug
    [ -n "$id" ] && [ -f "$debug" ] || { fail "no debug symbols beside the package for $binary"; continue; }
    link=$(readelf --string-dump=.gnu_debuglink "$root/$binary" | sed -n 's/^ *\[ *0\] *//p')
    [ "$link" = "${id:2}.debug" ] || fail "$binary links to '$link', not to ${id:2}.debug"
  done

  local lint=0
  lintian -EvIL +pedantic --fail-on error,warning "$deb" > "$out/lintian-$package.log" 2>&1 || lint=$?
  echo "== lintian $package"
  grep -v 'running with root privileges' "$out/lintian-$package.log" || true
  if [ "$lint" -ne 0 ] || grep -q '^[EW]: ' "$out/lintian-$package.log"; then
    fail "lintian has errors or warnings about $package"
  fi
}

open_package kavoro ./usr/bin/kavoro ./usr/share/applications/com.kavoro.kavoro.desktop \
  ./usr/share/metainfo/com.kavoro.kavoro.metainfo.xml ./usr/share/icons/hicolor/scalable/apps/kavoro.svg \
  ./usr/share/icons/hicolor/16x16/apps/kavoro.png ./usr/share/icons/hicolor/256x256/apps/kavoro.png \
  ./usr/share/man/man1/kavoro.1.gz ./usr/share/doc/kavoro/copyright ./usr/share/doc/kavoro/changelog.gz
# The network layer, which the program loads once its window is shown, in
# a private folder that is no library path.
grep -q " \./usr/lib/kavoro/modules/kavoro_network\.so$" <<< "$contents" ||
  fail "missing from kavoro: the network module"
# The terminal program is a package of its own.
! grep -q "kavoro-cli" <<< "$contents" || fail "kavoro carries the terminal program's files"
# Found by dpkg-shlibdeps from what the program links, and those that
# nothing links but the program needs: Qt's platform plugins (Wayland's
# too), Qt's Chinese texts and a Chinese font.
depends=$(dpkg-deb -f "$deb" Depends)
for package in libqt6widgets6 libqt6gui6 libqt6core6 libcurl4 libpng16-16 libjpeg62-turbo libc6 \
    qt6-qpa-plugins qt6-wayland qt6-translations-l10n fonts-wqy-microhei; do
  grep -Eq "(^|[ ,|])$package( |,|$)" <<< "$depends" || fail "Depends lacks $package: $depends"
done
# The metainfo's latest release is the package's version too.
metainfo=$(grep -o '<release version="[^"]*"' "$out/kavoro/usr/share/metainfo/com.kavoro.kavoro.metainfo.xml" |
  head -n 1 | sed 's/.*"\(.*\)"/\1/')
[ "$metainfo" = "$(dpkg-deb -f "$deb" Version)" ] || fail "the metainfo says '$metainfo'"
check_package kavoro kavoro "usr/bin/kavoro usr/lib/kavoro/modules/kavoro_network.so"

open_package kavoro-cli ./usr/bin/kavoro-cli ./usr/share/man/man1/kavoro-cli.1.gz \
  ./usr/share/doc/kavoro-cli/copyright ./usr/share/doc/kavoro-cli/changelog.gz
[ "$(grep -c ' \./usr/bin/.' <<< "$contents")" -eq 1 ] && ! grep -q '/lib/kavoro' <<< "$contents" ||
  fail "kavoro-cli carries more than its program"
# A server without a desktop installs it: no Qt library at all, and the
# client (libcurl) and the drawing library found from what it links.
depends=$(dpkg-deb -f "$deb" Depends)
! grep -Eq '(^|[ ,|])libqt6|qt6-' <<< "$depends" || fail "kavoro-cli depends on Qt: $depends"
for package in libcurl4 libchafa0 libpng16-16 libjpeg62-turbo libc6; do
  grep -Eq "(^|[ ,|])$package( |,|$)" <<< "$depends" || fail "kavoro-cli's Depends lacks $package: $depends"
done
# On its own: every library the unpacked program links comes from a
# package its Depends name, and it runs.
cli=$out/kavoro-cli/usr/bin/kavoro-cli
named=$(tr ',|' '\n\n' <<< "$depends" | awk '{ print $1 }')
for library in $(readelf -d "$cli" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
  # "NAME => PATH (ADDRESS)", or "PATH (ADDRESS)" for the dynamic loader.
  path=$(ldd "$cli" | awk -v l="$library" '$1 == l && $2 == "=>" { print $3 } $1 ~ "/" l "$" { print $1 }')
  [ -n "$path" ] || { fail "kavoro-cli links $library, which is not on this system"; continue; }
  owner=$(dpkg -S "$(realpath "$path")" 2> /dev/null || dpkg -S "$path" 2> /dev/null || true)
  owner=${owner%%:*}
  grep -Fxq -- "$owner" <<< "$named" ||
    fail "kavoro-cli links $library of ${owner:-no package}, which its Depends do not name: $depends"
done
[ "$("$cli" --version)" = "kavoro-cli $(dpkg-deb -f "$deb" Version)" ] || fail "the packaged kavoro-cli does not run"
check_package kavoro-cli kavoro-cli usr/bin/kavoro-cli
exit $failed
