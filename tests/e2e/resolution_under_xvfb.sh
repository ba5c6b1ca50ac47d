#!/usr/bin/env bash
# resolution_under_xvfb.sh PROGRAM STANDIN SHOT_DIR
# Starts Xvfb and the stand-in on a free port, then plays the program as a
# person would, pointed at the stand-in by its command line: once with the
# right code, downloading the file into a folder of the test's own, and once
# with a wrong one.
set -euo pipefail
program=$1 standin=$2 shots=$3
scripts=$(dirname "$0")/../../scripts

pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true' EXIT

rm -rf "$shots"
mkdir -p "$shots"
source "$scripts/standin.sh"
start_standin "$standin" "$shots/standin.log"
port=$standin_port

source "$scripts/xvfb.sh"
start_xvfb

source "$scripts/checks.sh"

downloads="$shots/downloads"
mkdir -p "$downloads"
right_road=$("$scripts/play-resolution.sh" "$program" "$port" "$shots/right" right "$downloads")
mapfile -t resolved <<< "$right_road"
address=${resolved[0]:-}
expect "the address box shows the direct address" "$address" \
  "http://127.0.0.1:$port/download/aeea4f9608859d09/file.bin"
expect "下载 saves the file into the folder given by --download-dir" "${resolved[1]:-}" "$downloads/file.bin"
expect "the whole file, nothing else" "$(ls -A "$downloads")" "file.bin"
# The stand-in's file, fetched whole once more by another client.
if ! curl -s "$address" | cmp -s - "$downloads/file.bin"; then
  echo "FAILED: the saved file differs from the stand-in's"
  failed=1
else
  echo "ok: the saved file is the stand-in's, byte for byte"
fi

wrong_road=$("$scripts/play-resolution.sh" "$program" "$port" "$shots/wrong" wrong)
mapfile -t answer <<< "$wrong_road"
expect "a wrong code is told in a message box" "${answer[0]:-}" "信息："
expect "its text" "${answer[1]:-}" "验证码过期或错误"
expect "the code box is emptied" "${answer[2]:-}" ""

exit $failed
