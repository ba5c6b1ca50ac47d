#!/usr/bin/env bash
# Plays the program as a person would, on the X display in $DISPLAY, against
# the stand-in of the service on 127.0.0.1:STANDIN_PORT (the program is
# pointed at it by its command line): puts the focus into the download-ID box, types
# the ID, reads the captcha's code from the stand-in, types it, clicks the
# button and reads the address box back through the clipboard.
#
#   play-resolution.sh PROGRAM STANDIN_PORT SHOT_DIR [right|wrong] [DOWNLOAD_DIR]
#
# Prints the address box's text. Given DOWNLOAD_DIR (the program's
# --download-dir), it then clicks 下载, waits until the whole file is in the
# folder and prints its path on a second line (an empty one when none came
# within a minute). With "wrong" it types a wrong code, waits
# for the message box, prints its title and its text (copied with Ctrl+C) on
# a line each and closes it, then prints the code box's text. A screenshot
# of every step goes into SHOT_DIR.
set -euo pipefail
program=$1 port=$2 shots=$3 road=${4:-right} download_dir=${5:-}
download_id=aeea4f9608859d09
mkdir -p "$shots"

folder_option=()
[ -n "$download_dir" ] && folder_option=(--download-dir "$download_dir")
"$program" --service-host "127.0.0.1:$port" --service-www-host "localhost:$port" "${folder_option[@]}" &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT

window=$(timeout 20 xdotool search --sync --onlyvisible --name 'kavoro取下载地址' | head -n 1)
step=0
shot() { step=$((step + 1)); import -window root "$shots/$(printf %02d $step)-$1.png"; }

# The centre of a control, from its place in the window's client area.
click_control() {
  case $1 in
    download-id) xdotool mousemove --window "$window" 128 22 click 1 ;;
    code) xdotool mousemove --window "$window" 160 79 click 1 ;;
    button) xdotool mousemove --window "$window" 112 148 click 1 ;;
    address) xdotool mousemove --window "$window" 117 228 click 1 ;;
    download) xdotool mousemove --window "$window" 272 242 click 1 ;;
  esac
  sleep 0.3
}

# What a control holds, as select-all and copy give it.
read_control() {
  printf '' | xclip -selection clipboard > /dev/null 2>&1
  click_control "$1"
  xdotool key ctrl+a ctrl+c
  sleep 0.3
  xclip -o -selection clipboard 2>/dev/null || true
}

latest_code() { curl -s "http://127.0.0.1:$port/standin/code"; }

sleep 0.5
shot started

click_control download-id
for _ in $(seq 50); do [ -n "$(latest_code)" ] && break; sleep 0.1; done
sleep 0.5
shot captcha-shown
xdotool type --delay 30 "$download_id"

code=$(latest_code)
[ "$road" = wrong ] && code=WRONG
click_control code
xdotool type --delay 30 "$code"
shot code-typed

click_control button
if [ "$road" = wrong ]; then
  box=$(timeout 20 xdotool search --sync --onlyvisible --name '信息：' | head -n 1)
  shot message-box
  xdotool getwindowname "$box"
  printf '' | xclip -selection clipboard > /dev/null 2>&1
  xdotool key ctrl+c
  sleep 0.3
  xclip -o -selection clipboard 2>/dev/null || true
  echo
  xdotool key Return
  sleep 0.5
  shot after-message
  read_control code
  echo
else
  sleep 1
  shot resolved
  read_control address
  echo
  if [ -n "$download_dir" ]; then
    click_control download
    # The file appears under its final name only once it is whole.
    saved=
    for _ in $(seq 600); do
      saved=$(find "$download_dir" -maxdepth 1 -type f ! -name '*.part' -print -quit)
      [ -n "$saved" ] && break
      sleep 0.1
    done
    sleep 0.3
    shot downloaded
    echo "$saved"
  fi
fi
