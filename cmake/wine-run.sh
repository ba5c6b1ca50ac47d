#!/bin/sh
# Runs a Windows program under Wine for ctest and the test discovery:
#   wine-run.sh PREFIX PROGRAM [ARGUMENT...]
# in the build's own Wine prefix, made on first use with no X display, and
# with a wineserver kept 30 s past its last program, so that a run costs a
# tenth of a second rather than two. The program's exit status is Wine's.
set -e
prefix=$1
shift
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Windows are drawn by Wine's null display driver, without an X server: the
# window tests play them through the system's input, not a screen.
if [ ! -f "$prefix/kavoro-null-display" ]; then
  mkdir -p "$(dirname "$prefix")"
  # Parallel tests wait for the one that makes it.
  flock "$prefix.lock" sh -c '
    [ -f "$WINEPREFIX/kavoro-null-display" ] && exit 0
    { [ -f "$WINEPREFIX/system.reg" ] || wineboot --init; } &&
      wine reg add "HKCU\\Software\\Wine\\Drivers" /v Graphics /t REG_SZ /d null /f &&
      wineserver -w && touch "$WINEPREFIX/kavoro-null-display"' > /dev/null 2>&1
fi
# Its output goes nowhere: a server holding the first program's would hold
# ctest waiting on that program until the server ends.
wineserver -p30 < /dev/null > /dev/null 2>&1 || true
# Nor does a helper that Wine starts on a program's behalf (the network's
# driver host, for one), which lives as long as the server: the program
# writes into files, shown once it has ended.
output=$(mktemp)
errors=$(mktemp)
trap 'rm -f "$output" "$errors"' EXIT
status=0
wine "$@" < /dev/null > "$output" 2> "$errors" || status=$?
cat "$output"
cat "$errors" >&2
exit "$status"
