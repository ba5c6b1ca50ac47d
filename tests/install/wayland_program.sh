#!/usr/bin/env bash
# Starts the program under Wayland, on a headless weston of its own, as a
# Wayland session would (XDG_SESSION_TYPE=wayland, no X display): its window
# must show, with the desktop entry's name as its app_id, and it must end
# when asked to. Then against a Wayland display that is not there: the
# program must end with Qt's reason for the platform plugin that could not
# load, and its runtime error. Skipped, with the reason, where weston cannot
# start.
#   wayland_program.sh BUILD_DIR
set -euo pipefail
build=$1
entry=$(cd "$(dirname "$0")/../../desktop" && ls ./*.desktop)
app_id=$(basename "$entry" .desktop)
skip=77

work=$(mktemp -d)
runtime=$work/runtime
mkdir -m 700 "$runtime"
compositor=
program=
cleanup() {
  [ -n "$program" ] && kill -KILL "$program" 2> /dev/null
  [ -n "$compositor" ] && kill -TERM "$compositor" 2> /dev/null && wait "$compositor" 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT

command -v weston > /dev/null || { echo "skipped: weston is not installed (scripts/setup-debian.sh test)"; exit $skip; }
socket=kavoro-test-$$
XDG_RUNTIME_DIR=$runtime weston --backend=headless-backend.so --socket="$socket" --idle-time=0 --no-config \
  > "$work/weston.log" 2>&1 &
compositor=$!
for _ in $(seq 100); do
  [ -S "$runtime/$socket" ] || ! kill -0 "$compositor" 2> /dev/null && break
  sleep 0.1
done
if [ ! -S "$runtime/$socket" ]; then
  echo "skipped: weston could not start here:"
  tail -n 5 "$work/weston.log"
  exit $skip
fi

wayland() {
  env -u DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$runtime" XDG_SESSION_TYPE=wayland "$@" \
    "$build/bin/kavoro" --service-host 127.0.0.1:9 --service-www-host 127.0.0.1:9
}

# The client's side of the protocol tells the app_id and when the window's
# first picture reaches the compositor.
log=$work/program.log
wayland WAYLAND_DISPLAY="$socket" WAYLAND_DEBUG=client > "$log" 2>&1 &
program=$!
shown() { grep -q 'set_app_id(' "$log" && grep -q 'wl_surface@[0-9]*\.attach(wl_buffer@' "$log"; }
for _ in $(seq 200); do
  shown || ! kill -0 "$program" 2> /dev/null && break
  sleep 0.1
done
# A moment longer, so that a fault just after the window shows is caught.
sleep 1
if ! kill -0 "$program" 2> /dev/null; then
  echo "the program ended by itself under Wayland:" >&2
  grep -v '^\[' "$log" | tail -n 20 >&2
  exit 1
fi
shown || { echo "the program showed no window under Wayland within 20 seconds" >&2; exit 1; }
grep -q "set_app_id(\"$app_id\")" "$log" ||
  { echo "the app_id is not $app_id: $(grep -o 'set_app_id([^)]*)' "$log")" >&2; exit 1; }
kill -TERM "$program"
status=0
timeout 10 tail --pid="$program" -f /dev/null || { echo "it did not end on SIGTERM" >&2; exit 1; }
wait "$program" || status=$?
program=
[ "$status" -eq 143 ] || { echo "the program ended with status $status, not by SIGTERM" >&2; exit 1; }

# No compositor at that name: Qt's reason first, then the runtime error.
status=0
wayland WAYLAND_DISPLAY="$socket-absent" > "$log" 2>&1 || status=$?
for expected in 'Could not load the Qt platform plugin "wayland"' '载入启动窗口失败'; do
  grep -qF "$expected" "$log" || { echo "no '$expected' without a compositor:" >&2; cat "$log" >&2; exit 1; }
done
[ "$status" -eq 255 ] || { echo "without a compositor it ended with status $status, not 255" >&2; exit 1; }
echo "shown under Wayland as $app_id, ended on SIGTERM; without a compositor: Qt's reason and status 255"
