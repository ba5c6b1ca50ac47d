#!/usr/bin/env bash
# From process start to the window shown (mapped on the X server), and the
# process's memory then: kavoro.exe beside a Win32 window with one Chinese
# label built the same way (label_window.exe), both under Wine on a private
# Xvfb, taking turns round by round so that a change in the machine's load
# falls on both alike; the medians are compared.
#   bench/windows/startup_under_wine.sh [BUILD_DIR [ROUNDS]]
# BUILD_DIR is the Windows build (build-windows by default). The window is
# seen mapped through the X server's own events (xev), and the program is
# ended once it shows. The Wine prefix is BUILD_DIR/wine-x11, the window
# test's, with its wineserver kept up between runs as a desktop keeps its.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build-windows}" && pwd)
rounds=${2:-15}
# Both as shipped: stripped, as the packages' programs are (the build's
# carry some 19 MB of debug information, which Wine maps with the image).
shipped=$(mktemp -d)
programs=("$shipped/kavoro.exe" "$shipped/label_window.exe")
names=("kavoro" "label window")
for program in "${programs[@]}"; do
  built=$build/bin/$(basename "$program")
  [ -f "$built" ] || { echo "no $built: scripts/build-windows.sh" >&2; exit 1; }
  x86_64-w64-mingw32-strip --strip-all -o "$program" "$built"
done

pids=()
source "$root/scripts/wine-prefix.sh"
prepare_wine_prefix "$build/wine-x11"
cleanup() {
  kill "${pids[@]}" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
  rm -rf "$shipped"
}
trap cleanup EXIT
source "$root/scripts/xvfb.sh"
start_xvfb
wineserver -p

# Top-level windows mapped, one line each, as the server reports them.
coproc XEV { exec stdbuf -oL xev -root -event substructure 2> /dev/null; }
pids+=("$XEV_PID")

now() { date +%s%N; }
# One start: prints the milliseconds to the window mapped and the kilobytes
# the process holds then.
run_once() {
  local program=$1 start line pid rss
  start=$(now)
  wine "$program" > /dev/null 2>&1 &
  pid=$!
  while read -r -t 60 -u "${XEV[0]}" line; do
    [[ $line == MapNotify* ]] && break
  done
  local shown
  shown=$(now)
  rss=$(awk '/^VmRSS/ { print $2 }' "/proc/$pid/status" 2>/dev/null || echo 0)
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  # The events of the window's end are not the next start's.
  while read -r -t 0.5 -u "${XEV[0]}" line; do :; done
  echo "$(((shown - start) / 1000000)) $rss"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

declare -A times memory
# A first run of each fills the caches; it is not counted.
for program in "${programs[@]}"; do run_once "$program" > /dev/null; done
for ((round = 0; round < rounds; round++)); do
  for i in "${!programs[@]}"; do
    read -r ms kb < <(run_once "${programs[$i]}")
    times[$i]+="$ms "
    memory[$i]+="$kb "
  done
done

printf '%-14s %22s %18s\n' program "start to shown (ms)" "memory shown (kB)"
for i in "${!programs[@]}"; do
  t=$(tr ' ' '\n' <<< "${times[$i]}" | grep . | median)
  fastest=$(tr ' ' '\n' <<< "${times[$i]}" | grep . | sort -n | head -1)
  m=$(tr ' ' '\n' <<< "${memory[$i]}" | grep . | median)
  printf '%-14s %8d median %6d min %18d\n' "${names[$i]}" "$t" "$fastest" "$m"
  medians_t[$i]=$t
  medians_m[$i]=$m
done
awk -v a="${medians_t[0]}" -v b="${medians_t[1]}" -v c="${medians_m[0]}" -v d="${medians_m[1]}" \
  'BEGIN { printf "kavoro / label window: time %.2f, memory %.2f (%d rounds)\n", a / b, c / d, '"$rounds"' }'
