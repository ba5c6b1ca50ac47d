#!/usr/bin/env bash
# The download engine to disk: fetches a 1 GB file from a loopback server with
# kavoro-request --download-dir (the program's own download code: the .part,
# the writes, the flush and the rename) and with curl -o FILE, alternating
# which goes first, and reports the median ratio of their wall times; then
# the peak memory of kavoro-request on that download beside its peak on a
# one-byte download (the same process, idle). The program flushes the file
# before it takes its name and curl -o does not, so curl -o followed by
# sync FILE is timed too: the same work as the program's.
#
#   cmake --build build --target kavoro-request kavoro-bench-body-server kavoro-standin
#   bench/http/download_to_disk.sh [BUILD_DIR] [ROUNDS] [MB]   (defaults: build 7 1024)
#
# Targets: ratio within 1.05; peak memory at most 16 MB above the idle peak;
# at most 1 MiB fetched twice over the resumes.
set -euo pipefail
cd "$(dirname "$0")/../.."

build=${1:-build}
rounds=${2:-7}
size=$((${3:-1024} * 1024 * 1024))
request=$build/bin/kavoro-request
server=$build/bin/kavoro-bench-body-server
for tool in "$request" "$server" curl /usr/bin/time; do
  command -v "$tool" > /dev/null || { echo "missing: $tool" >&2; exit 1; }
done

folder=$(mktemp -d)
# The servers stop when their standard input closes.
coproc BIG { exec "$server" "$size"; }
read -r port <&"${BIG[0]}"
# The one-byte server reads a FIFO held open by this script.
mkfifo "$folder/tiny.in"
"$server" 1 < "$folder/tiny.in" > "$folder/tiny.port" &
exec {tiny}> "$folder/tiny.in"
until [ -s "$folder/tiny.port" ]; do sleep 0.05; done
read -r tinyPort < "$folder/tiny.port"
stop() {
  exec {BIG[1]}>&- {tiny}>&-
  wait 2> /dev/null || true
  rm -rf "$folder"
}
trap stop EXIT
url=http://127.0.0.1:$port/file.bin

ours() {
  "$request" --download-dir "$folder" "$url" > /dev/null
  rm -f "$folder/file.bin"
}
theirs() {
  curl -s -o "$folder/curl.bin" "$url"
  rm -f "$folder/curl.bin"
}
theirs_flushed() {
  curl -s -o "$folder/curl.bin" "$url"
  sync "$folder/curl.bin"
  rm -f "$folder/curl.bin"
}
elapsed() {
  local start=$EPOCHREALTIME
  "$@"
  awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.6f\n", b - a }'
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

"$request" --download-dir "$folder" "$url" > /dev/null
got=$(stat -c %s "$folder/file.bin")
[ "$got" -eq "$size" ] || { echo "kavoro-request saved $got bytes, not $size" >&2; exit 1; }
rm -f "$folder/file.bin"

a_times=() b_times=() c_times=() ratios=() flushed_ratios=()
for ((i = 0; i < rounds; i++)); do
  if ((i % 2 == 0)); then
    a=$(elapsed ours)
    b=$(elapsed theirs)
  else
    b=$(elapsed theirs)
    a=$(elapsed ours)
  fi
  c=$(elapsed theirs_flushed)
  a_times+=("$a") b_times+=("$b") c_times+=("$c")
  ratios+=("$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.4f\n", a / b }')")
  flushed_ratios+=("$(awk -v a="$a" -v c="$c" 'BEGIN { printf "%.4f\n", a / c }')")
done

peak() {
  local report kb most=0
  report=$(mktemp)
  for ((i = 0; i < 3; i++)); do
    /usr/bin/time -v -o "$report" "$request" --download-dir "$folder" "$1" > /dev/null
    rm -f "$folder"/*.bin
    kb=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$report")
    ((kb > most)) && most=$kb
  done
  rm -f "$report"
  echo "$most"
}
busy=$(peak "$url")
idle=$(peak "http://127.0.0.1:$tinyPort/one.bin")

# What a resume fetches twice: the stand-in cuts its file's first two
# answers at a third and two thirds; kavoro-request counts the body bytes it
# received beyond the file's size.
standin=$build/bin/kavoro-standin
twice=skipped
if [ -x "$standin" ]; then
  "$standin" --file-bytes "$size" --cut-after $((size / 3)) --cuts 2 2> "$folder/standin.log" &
  standinPid=$!
  until grep -q 'listening on' "$folder/standin.log"; do sleep 0.05; done
  standinPort=$(sed -n 's/.*listening on 127.0.0.1:\([0-9]*\).*/\1/p' "$folder/standin.log")
  twice=$("$request" --download-dir "$folder" "http://127.0.0.1:$standinPort/download/x/file.bin" |
    sed -n 's/fetched twice: \([0-9]*\) bytes.*/\1/p')
  kill "$standinPid"
  wait "$standinPid" 2> /dev/null || true
  rm -f "$folder"/*.bin
fi

printf 'file: %d MB to disk, %d rounds\n' $((size / 1024 / 1024)) "$rounds"
printf 'kavoro-request median: %s s\n' "$(printf '%s\n' "${a_times[@]}" | median)"
printf 'curl -o median:        %s s\n' "$(printf '%s\n' "${b_times[@]}" | median)"
printf 'curl -o + sync median: %s s\n' "$(printf '%s\n' "${c_times[@]}" | median)"
printf 'median ratio kavoro-request / curl: %s (target 1.05 or less)\n' "$(printf '%s\n' "${ratios[@]}" | median)"
printf 'median ratio kavoro-request / curl + sync: %s\n' "$(printf '%s\n' "${flushed_ratios[@]}" | median)"
printf 'kavoro-request peak memory: %d KB, idle %d KB, above idle %d KB (target 16384 KB or less)\n' \
  "$busy" "$idle" $((busy - idle))
printf 'fetched twice over two resumes: %s bytes (target 1048576 or less)\n' "$twice"
