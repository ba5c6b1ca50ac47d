#!/usr/bin/env bash
# Installs the build into a temporary root as a user's system would hold it,
# validates the desktop entry and the AppStream metainfo, checks the icon in
# every size, runs the installed terminal program, then starts the installed
# window program on the offscreen platform: it must keep running with its
# window shown and end when asked to.
#   installed_program.sh BUILD_DIR
set -euo pipefail
build=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

DESTDIR="$root" cmake --install "$build" --prefix /usr > /dev/null
usr=$root/usr

desktop-file-validate "$usr/share/applications/com.kavoro.kavoro.desktop"
appstreamcli validate --no-net --pedantic "$usr/share/metainfo/com.kavoro.kavoro.metainfo.xml"
# Both speak Chinese and English: a menu or a software centre finds the
# program by its name, summary and keywords in either language.
entry=$usr/share/applications/com.kavoro.kavoro.desktop
metainfo=$usr/share/metainfo/com.kavoro.kavoro.metainfo.xml
for lang in zh_CN en; do
  for key in Name GenericName Comment Keywords; do
    grep -q "^$key\[$lang\]=." "$entry" || { echo "the desktop entry has no $key[$lang]" >&2; exit 1; }
  done
  for element in name summary keyword; do
    grep -q "<$element xml:lang=\"$lang\">" "$metainfo" || { echo "the metainfo has no $element in $lang" >&2; exit 1; }
  done
done
grep -q '^Keywords\[zh_CN\]=.*验证码' "$entry" || { echo "the desktop entry's Chinese keywords lack 验证码" >&2; exit 1; }
grep -q '<project_license>MIT</project_license>' "$metainfo" || { echo "the metainfo names no MIT licence" >&2; exit 1; }
# The whole tree: the metainfo's launchable names an installed desktop entry.
appstreamcli validate-tree --no-net "$root/usr"

icons=$usr/share/icons/hicolor
for size in 16 24 32 48 64 128 256; do
  file "$icons/${size}x$size/apps/kavoro.png" | grep -q "PNG image data, $size x $size," ||
    { echo "no ${size}x$size icon: $(file "$icons/${size}x$size/apps/kavoro.png")" >&2; exit 1; }
done
grep -q "<svg" "$icons/scalable/apps/kavoro.svg"
# The network layer, where the installed program looks for it.
modules=$(find "$usr/lib" -path '*/kavoro/modules/kavoro_network.so')
[ -n "$modules" ] || { echo "the network module is not installed" >&2; exit 1; }

# Each program's manual page shows, without a warning from man, and names
# every option that its --help names.
for program in kavoro kavoro-cli; do
  page=$usr/share/man/man1/$program.1.gz
  manual=$(MANWIDTH=80 man --warnings -l "$page" 2> "$root/man.log")
  [ ! -s "$root/man.log" ] || { echo "man warns about $program's manual page:" >&2; cat "$root/man.log" >&2; exit 1; }
  grep -q '^NAME' <<< "$manual" || { echo "man -l shows no manual page for $program: $manual" >&2; exit 1; }
  for option in $("$usr/bin/$program" --help | grep -oE -- '(^| )--?[a-z][a-z-]*' | sort -u); do
    grep -q -- "$option" <<< "$manual" ||
      { echo "$program's manual page lacks $option, which --help names" >&2; exit 1; }
  done
done

# The program is built for the real service, and nothing it does may reach
# it from a test: its hosts are a loopback port where nothing listens.
hosts=(--service-host 127.0.0.1:9 --service-www-host 127.0.0.1:9)
# The installed terminal program runs without a terminal when given the
# code, and tells an unreachable service by its status.
status=0
setsid -w "$usr/bin/kavoro-cli" "${hosts[@]}" --code AB12 --json abc123 < /dev/null > "$root/cli.out" 2> /dev/null ||
  status=$?
[ "$status" -eq 3 ] && grep -q '"error":"refused"' "$root/cli.out" ||
  { echo "the installed kavoro-cli gave status $status: $(cat "$root/cli.out")" >&2; exit 1; }

# The toolkit's painting log tells when the window has been drawn.
log=$root/program.log
QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES=qt.widgets.painting=true "$usr/bin/kavoro" "${hosts[@]}" > "$log" 2>&1 &
program=$!
shown() { grep -q 'Syncing .* of QWidget(.*name="MainWindow")' "$log"; }
for _ in $(seq 200); do
  shown || ! kill -0 "$program" 2> /dev/null && break
  sleep 0.1
done
# A moment longer, so that a fault just after the window shows is caught.
sleep 1
if ! kill -0 "$program" 2> /dev/null; then
  status=0
  wait "$program" || status=$?
  echo "the installed program ended by itself with status $status:" >&2
  tail -n 40 "$log" >&2
  exit 1
fi
if ! shown; then
  kill -KILL "$program"
  echo "the installed program showed no window within 20 seconds" >&2
  exit 1
fi
kill -TERM "$program"
timeout 10 tail --pid="$program" -f /dev/null || { kill -KILL "$program"; echo "it did not end on SIGTERM" >&2; exit 1; }
status=0
wait "$program" || status=$?
# 128 + SIGTERM: ended by the signal, not by a fault of its own.
if [ "$status" -ne 143 ]; then
  echo "the installed program ended with status $status, not by SIGTERM:" >&2
  tail -n 40 "$log" >&2
  exit 1
fi
echo "installed, validated, shown its window and ended: $usr/bin/kavoro"
