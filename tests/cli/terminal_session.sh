#!/usr/bin/env bash
# kavoro-cli in a real terminal (tmux) against the stand-in: keys typed with
# send-keys, the screen read back with its colours (capture-pane -e).
#   terminal_session.sh KAVORO-CLI KAVORO-STANDIN
set -euo pipefail
cli=$1
standin=$2
work=$(mktemp -d)
# A server of its own for each run, so that none starts while the last one
# is still going away.
runs=0
socket="kavoro-cli-test-$$-$runs"
pids=()
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  echo "--- screen:" >&2
  tmux -L "$socket" capture-pane -p -S - -t test >&2 2>/dev/null || true
  exit 1
}

source "$(dirname "$0")/../../scripts/standin.sh"
# Starts a stand-in with the options given, logging to LOG; its port in
# $launched.
launch_standin() {
  start_standin "$standin" "$@" || fail "the stand-in did not start: $*"
  launched=$standin_port
}
launch_standin "$work/standin.log"
port=$launched
hosts=(--service-host "127.0.0.1:$port" --service-www-host "127.0.0.1:$port")
current_code() { curl -sf "http://127.0.0.1:${1:-$port}/standin/code"; }
captchas_served() { grep -c 'GET /downcode.php' "$work/standin.log" || true; }

# Runs a command in a fresh 100x30 terminal that says it has direct colour;
# the window stays after the command, with its exit status on the screen.
start() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  runs=$((runs + 1))
  socket="kavoro-cli-test-$$-$runs"
  tmux -L "$socket" -f /dev/null new-session -d -s test -x 100 -y 30 -e COLORTERM=truecolor -e TERM=xterm-256color \
    "$1; echo EXIT=\$?; sleep 600"
}
# The screen with what has scrolled off it.
screen() { tmux -L "$socket" capture-pane -p -S - -t test "$@"; }
# Waits (generously) until the screen shows PATTERN COUNT times.
wait_for() {
  local pattern=$1 count=${2:-1}
  for _ in $(seq 200); do
    [ "$(screen | grep -c -- "$pattern" || true)" -ge "$count" ] && return 0
    sleep 0.1
  done
  fail "the screen never showed '$pattern' $count time(s)"
}
type_line() { tmux -L "$socket" send-keys -t test -l "$1"; tmux -L "$socket" send-keys -t test Enter; }

# No toolkit in the program.
if ldd "$cli" | grep -i 'libQt'; then fail "kavoro-cli links Qt"; fi

# The captcha drawn in the stand-in's colours (ink 0x203080 on 0xF0F0F0),
# a right code: the address alone on standard output, through a pipe.
start "'$cli' ${hosts[*]} abc123 | cat > '$work/out'"
wait_for '验证码：'
colours=$(screen -e)
grep -q '2;32;48;128m' <<<"$colours" || fail "the captcha's ink colour is not on the screen"
grep -q '2;240;240;240m' <<<"$colours" || fail "the captcha's background colour is not on the screen"
type_line "$(current_code)"
wait_for 'EXIT=0'
[ "$(cat "$work/out")" = "http://127.0.0.1:$port/download/abc123/file.bin" ] ||
  fail "standard output is not the address alone: $(cat "$work/out")"

# A wrong code: told, a new captcha drawn, asked again; r fetches another
# captcha; the right code then resolves.
before=$(captchas_served)
start "'$cli' ${hosts[*]} --json abc123 > '$work/out'"
wait_for '验证码：'
type_line "WRONG"
wait_for '验证码错误，请重新输入'
wait_for '验证码：' 2
[ "$(captchas_served)" -eq $((before + 2)) ] || fail "a rejected code did not fetch a new captcha"
type_line "r"
wait_for '验证码：' 3
[ "$(captchas_served)" -eq $((before + 3)) ] || fail "r did not fetch a new captcha"
type_line "$(current_code)"
wait_for 'EXIT=0'
python3 -c 'import json, sys
o = json.loads(open(sys.argv[1]).read())
assert o == {"id": "abc123", "address": "http://127.0.0.1:%s/download/abc123/file.bin" % sys.argv[2]}, o' \
  "$work/out" "$port" || fail "--json gave no such object: $(cat "$work/out")"

# Two IDs: each prompt names the ID its captcha is for.
start "'$cli' ${hosts[*]} first1 second2 > '$work/out'"
wait_for 'first1 的验证码：'
type_line "$(current_code)"
wait_for 'second2 的验证码：'
type_line "$(current_code)"
wait_for 'EXIT=0'
[ "$(cat "$work/out")" = "http://127.0.0.1:$port/download/first1/file.bin
http://127.0.0.1:$port/download/second2/file.bin" ] || fail "two IDs gave: $(cat "$work/out")"

# IDs from standard input, here a file page's address: its key is resolved.
start "printf '\\n http://127.0.0.1:$port/file/0123456789abcdef.html \\n' | '$cli' ${hosts[*]} - > '$work/out'"
wait_for '验证码：'
type_line "$(current_code)"
wait_for 'EXIT=0'
[ "$(cat "$work/out")" = "http://127.0.0.1:$port/download/0123456789abcdef/file.bin" ] ||
  fail "the page's address from standard input gave: $(cat "$work/out")"

# Tries run out: status 1, no address.
start "'$cli' ${hosts[*]} --tries 2 abc123 > '$work/out'"
wait_for '验证码：'
type_line "WRONG"
wait_for '验证码：' 2
type_line "WRONG"
wait_for 'EXIT=1'
wait_for 'abc123：验证码错误，已试 2 次'
[ ! -s "$work/out" ] || fail "a rejected ID printed: $(cat "$work/out")"

# A service that refuses connections: status 3, its reason on standard
# error even beside a terminal.
closed=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
start "'$cli' --service-host 127.0.0.1:$closed --service-www-host 127.0.0.1:$closed abc123 2> '$work/err'"
wait_for 'EXIT=3'
grep -q '^abc123：无法获取验证码：连接被拒绝（' "$work/err" || fail "no reason on standard error: $(cat "$work/err")"

# Without a terminal: stops at once rather than waiting for a code.
set +e
setsid -w "$cli" "${hosts[@]}" abc123 </dev/null >"$work/out" 2>"$work/err"
status=$?
set -e
[ "$status" -eq 2 ] || fail "without a terminal the status was $status"
grep -q -- '--captcha-file' "$work/err" || fail "without a terminal no hint of --captcha-file: $(cat "$work/err")"

# --code for scripts, no terminal: a wrong one is status 1, told in JSON.
set +e
setsid -w "$cli" "${hosts[@]}" --json --code WRONG abc123 </dev/null >"$work/out" 2>/dev/null
status=$?
set -e
[ "$status" -eq 1 ] || fail "a wrong --code gave status $status"
python3 -c 'import json, sys
o = json.loads(open(sys.argv[1]).read())
assert o["id"] == "abc123" and o["error"] == "rejected" and o["reason"], o' "$work/out" ||
  fail "--json for a rejected code: $(cat "$work/out")"

# A page without the address: status 4, told, nothing on standard output.
launch_standin "$work/gone.log" --page-without-address
gone=$launched
start "'$cli' --service-host 127.0.0.1:$gone --service-www-host 127.0.0.1:$gone abc123 > '$work/out'"
wait_for '验证码：'
type_line "$(current_code "$gone")"
wait_for 'EXIT=4'
wait_for 'abc123：下载页面中没有下载地址'
[ ! -s "$work/out" ] || fail "a page without an address printed: $(cat "$work/out")"

# --download into the user's download folder: the address still alone on
# standard output, the progress drawn on the terminal, the file as the
# stand-in serves it, no .part left.
served=$(curl -sf "http://127.0.0.1:$port/download/abc123/file.bin" | sha256sum)
mkdir -p "$work/home" "$work/config" "$work/downloads"
start "env HOME='$work/home' XDG_CONFIG_HOME='$work/config' XDG_DOWNLOAD_DIR='$work/downloads' '$cli' ${hosts[*]} --download abc123 > '$work/out'"
wait_for '验证码：'
type_line "$(current_code)"
wait_for 'EXIT=0'
[ "$(cat "$work/out")" = "http://127.0.0.1:$port/download/abc123/file.bin" ] ||
  fail "with --download standard output is not the address alone: $(cat "$work/out")"
[ "$(sha256sum < "$work/downloads/file.bin")" = "$served" ] || fail "the downloaded file is not the one served"
[ -z "$(ls "$work/downloads" | grep '\.part$')" ] || fail "a .part is left: $(ls "$work/downloads")"
wait_for '\] 4.0 MB / 4.0 MB（100%）'
wait_for "已保存：$work/downloads/file.bin（4.0 MB）"

# A folder that does not exist: refused at start, before a captcha is
# fetched.
before=$(captchas_served)
start "'$cli' ${hosts[*]} --download='$work/missing' abc123 > '$work/out'"
wait_for 'EXIT=2'
wait_for "the download folder '$work/missing' does not exist"
[ "$(captchas_served)" -eq "$before" ] || fail "a captcha was fetched for a folder that does not exist"

# A folder gone once the code is asked for: status 5, told in words, the
# address printed all the same.
mkdir -p "$work/gone"
start "'$cli' ${hosts[*]} --download='$work/gone' abc123 > '$work/out'"
wait_for '验证码：'
rmdir "$work/gone"
type_line "$(current_code)"
wait_for 'EXIT=5'
wait_for 'abc123：下载失败：无法在下载文件夹中建立文件'
[ "$(cat "$work/out")" = "http://127.0.0.1:$port/download/abc123/file.bin" ] ||
  fail "a failed download's address is not on standard output: $(cat "$work/out")"

# --json names the saved file.
mkdir -p "$work/json"
start "'$cli' ${hosts[*]} --json --download='$work/json' abc123 > '$work/out'"
wait_for '验证码：'
type_line "$(current_code)"
wait_for 'EXIT=0'
python3 -c 'import json, sys
o = json.loads(open(sys.argv[1]).read())
assert o == {"id": "abc123", "address": "http://127.0.0.1:%s/download/abc123/file.bin" % sys.argv[2],
             "file": sys.argv[3] + "/json/file.bin"}, o' "$work/out" "$port" "$work" ||
  fail "--json --download gave no such object: $(cat "$work/out")"

# Standard error not a terminal: plain lines, each further on, none
# redrawn; the file, cut twice on its way, whole in the end.
launch_standin "$work/cut.log" --cut-after 1000000 --cuts 2
cut=$launched
mkdir -p "$work/cut"
start "'$cli' --service-host 127.0.0.1:$cut --service-www-host 127.0.0.1:$cut --download='$work/cut' abc123 2> '$work/progress'"
wait_for '验证码：'
type_line "$(current_code "$cut")"
wait_for 'EXIT=0'
! grep -q $'\r\|\e' "$work/progress" || fail "redrawn progress without a terminal: $(cat -A "$work/progress")"
percents=$(sed -n 's/.*（\([0-9]*\)%）.*/\1/p' "$work/progress")
[ "$(wc -l <<<"$percents")" -ge 2 ] && [ "$(tail -n 1 <<<"$percents")" = 100 ] &&
  sort -n -c <<<"$percents" 2>/dev/null || fail "no rising progress lines to 100%: $(cat "$work/progress")"
grep -q "^已保存：$work/cut/file.bin" "$work/progress" || fail "no line for the saved file: $(cat "$work/progress")"
[ "$(sha256sum < "$work/cut/file.bin")" = "$(curl -sf "http://127.0.0.1:$cut/download/abc123/file.bin" | sha256sum)" ] ||
  fail "the file cut on its way is not the one served"

# Ctrl+C during a stalled download: cancelled, the .part kept and named,
# status 130.
launch_standin "$work/stall.log" --cut-after 1000000 --stall
stall=$launched
mkdir -p "$work/stall"
start "'$cli' --service-host 127.0.0.1:$stall --service-www-host 127.0.0.1:$stall --download='$work/stall' abc123"
wait_for '验证码：'
type_line "$(current_code "$stall")"
for _ in $(seq 200); do
  [ "$(stat -c %s "$work/stall/file.bin.part" 2>/dev/null || echo 0)" -ge 1000000 ] && break
  sleep 0.1
done
tmux -L "$socket" send-keys -t test C-c
wait_for 'EXIT=130'
wait_for "未完成的文件：$work/stall/file.bin.part"
[ "$(stat -c %s "$work/stall/file.bin.part")" = 1000000 ] || fail "the .part does not hold what came: $(ls -l "$work/stall")"
[ ! -e "$work/stall/file.bin" ] || fail "a cancelled download left a whole file"

echo "all passed"
