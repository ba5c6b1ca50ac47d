#!/usr/bin/env bash
# Installs what is needed, builds the program (in build/), starts a local
# stand-in of the service on a free port and the program pointed at it.
#
# With a display, the window opens for you: type any download ID, read the
# code off the picture, type it and click the button.
# Without one, it starts Xvfb, plays one whole resolution itself, prints the
# resolved address, clicks 下载 and prints where the file went (a folder of
# its own), and leaves a screenshot of every step in a folder it names.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-debian.sh run

# A tree of its own is configured without the tests, which need packages the
# program does not; a tree that scripts/test.sh made keeps them.
options=()
[ -f build/CMakeCache.txt ] || options=(-DKAVORO_TESTS=OFF -DKAVORO_BENCHMARKS=OFF)
cmake -S . -B build "${options[@]}" > /dev/null
cmake --build build -j"$(nproc)" --target kavoro kavoro-standin

pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true' EXIT
source scripts/standin.sh
start_standin build/bin/kavoro-standin build/standin.log
port=$standin_port
echo "The stand-in listens on 127.0.0.1:$port; its log is build/standin.log."

if [ -n "${DISPLAY:-}" ]; then
  build/bin/kavoro --service-host "127.0.0.1:$port" --service-www-host "localhost:$port"
  exit 0
fi

source scripts/xvfb.sh
start_xvfb

shots=$(mktemp -d /tmp/kavoro-demo.XXXXXX)
downloads="$shots/downloads"
mkdir -p "$downloads"
echo "No display: playing one resolution and its download on Xvfb $DISPLAY."
mapfile -t played < <(scripts/play-resolution.sh build/bin/kavoro "$port" "$shots" right "$downloads")
echo "Resolved address: ${played[0]:-}"
if [ -n "${played[1]:-}" ]; then
  echo "Downloaded to: ${played[1]} ($(stat -c %s "${played[1]}") bytes)"
else
  echo "The download did not finish; see the screenshots."
fi
echo "Screenshots of every step: $shots"
