#!/usr/bin/env bash
# resolution_under_wine.sh PROGRAM STANDIN WINE_PREFIX SHOT_DIR
# Plays kavoro.exe under Wine on a private X server as a person would,
# against the stand-in of the service (a native Linux program) on a free
# port: the captcha shows, its code is typed and Enter pressed, the address
# shows, and 下载 saves the file, byte for byte the stand-in's. Then the
# window is closed and the program ends with 0. A screenshot of each step
# stays in SHOT_DIR. The Wine prefix is the test's own, made on first use
# (scripts/wine-prefix.sh). Exits 77 when the stand-in has not been built.
set -euo pipefail
program=$1 standin=$2 prefix=$3 shots=$4
scripts=$(cd "$(dirname "$0")/../../scripts" && pwd)
if [ ! -x "$standin" ]; then
  echo "no native stand-in at $standin: cmake --build build --target kavoro-standin"
  exit 77
fi

pids=()
source "$scripts/wine-prefix.sh"
prepare_wine_prefix "$prefix"
cleanup() {
  kill "${pids[@]}" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
}
trap cleanup EXIT

rm -rf "$shots"
mkdir -p "$shots"
source "$scripts/checks.sh"

source "$scripts/standin.sh"
start_standin "$standin" "$shots/standin.log"
port=$standin_port
source "$scripts/xvfb.sh"
start_xvfb

expect "--version writes to the output it is given" "$(wine "$program" --version 2>/dev/null | tr -d '\r')" \
  "kavoro 1.0.0"

downloads=$shots/downloads
mkdir -p "$downloads"
wine "$program" --service-host "127.0.0.1:$port" --service-www-host "localhost:$port" \
  --download-dir "$(winepath -w "$downloads")" > "$shots/program.log" 2>&1 &
program_pid=$!
pids+=("$program_pid")

window=
find_window() { window=$(xdotool search --onlyvisible --name 'kavoro取下载地址' 2>/dev/null | head -n 1) && [ -n "$window" ]; }
wait_until 120 find_window || { echo "FAILED: no window"; exit 1; }
step=0
shot() { step=$((step + 1)); import -window root "$shots/$(printf %02d $step)-$1.png"; }
# The window has no frame on a bare X server: its client area is the X
# window, where the form's places are.
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; }

# The focus in the ID box fetches the captcha; it is shown once the picture
# box holds more than the face and its border.
click 128 22
picture_colours() {
  local geometry x y
  geometry=$(xdotool getwindowgeometry --shell "$window")
  x=$(sed -n 's/^X=//p' <<< "$geometry")
  y=$(sed -n 's/^Y=//p' <<< "$geometry")
  import -window root -crop "83x32+$((x + 20))+$((y + 65))" +repage "$shots/picture.png"
  identify -format %k "$shots/picture.png"
}
captcha_shown() { [ "$(picture_colours)" -gt 2 ]; }
if wait_until 60 captcha_shown; then echo "ok: the captcha is shown"; else echo "FAILED: no captcha"; failed=1; fi
shot captcha-shown
xdotool type --delay 30 aeea4f9608859d09
code=$(curl -s "http://127.0.0.1:$port/standin/code")
click 160 79
xdotool type --delay 30 "$code"
shot code-typed
xdotool key Return

# The address box has the focus and its whole text selected once the
# address is shown; copying reads it.
expected="http://127.0.0.1:$port/download/aeea4f9608859d09/file.bin"
address=
address_shown() {
  printf '' | xclip -selection clipboard
  xdotool key ctrl+c
  address=$(xclip -o -selection clipboard 2>/dev/null | tr -d '\r') || true
  [ "$address" = "$expected" ]
}
wait_until 60 address_shown || true
expect "the address box shows the direct address" "$address" "$expected"
shot resolved

click 272 242
saved=
file_saved() {
  saved=$(find "$downloads" -maxdepth 1 -type f ! -name '*.part*' -print -quit)
  [ -n "$saved" ]
}
wait_until 60 file_saved || true
expect "下载 saves the file into the folder given" "$saved" "$downloads/file.bin"
if [ -n "$saved" ] && curl -s "$expected" | cmp -s - "$saved"; then
  echo "ok: the saved file is the stand-in's, byte for byte"
else
  echo "FAILED: the saved file differs from the stand-in's"
  failed=1
fi
shot downloaded
# The window alone, as the README shows it.
import -window "$window" "$shots/kavoro-windows.png"

# Alt+F4 as the close box: the program ends, and with 0.
xdotool key alt+F4
program_ended() { ! kill -0 "$program_pid" 2>/dev/null; }
if wait_until 30 program_ended; then
  status=0
  wait "$program_pid" || status=$?
  expect "closing the window ends the program with 0" "$status" 0
else
  echo "FAILED: the program did not end when its window closed"
  failed=1
fi
exit $failed
