#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test.
#   scripts/test.sh              build/ and all its tests, the end-to-end test
#                                of the program against a local stand-in of
#                                the service included; then the Windows build
#                                (build-windows/) and its tests under Wine
#   scripts/test.sh --windows    the Windows build and its tests alone
#   scripts/test.sh --sanitize   the tests built with AddressSanitizer and
#                                UndefinedBehaviorSanitizer, in build-sanitize/
#   scripts/test.sh --tsan       the workflow, window and app tests built with
#                                ThreadSanitizer, in build-tsan/
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-debian.sh test

# The cross-build for Windows (scripts/build-windows.sh), its tests run by
# ctest under Wine; the window's end-to-end test plays the program against
# the Linux build's stand-in, built first.
test_windows() {
  cmake -S . -B build > /dev/null
  cmake --build build -j"$(nproc)" --target kavoro-standin
  scripts/build-windows.sh
  ctest --test-dir build-windows --output-on-failure -j"$(nproc)"
}

build=build
options=(-DKAVORO_TESTS=ON)
targets=()
tests=()
windows=true
case "${1:-}" in
  --sanitize)
    build=build-sanitize
    options=(-DKAVORO_TESTS=ON -DKAVORO_SANITIZE=ON -DKAVORO_BENCHMARKS=OFF)
    export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan-suppressions.txt ${LSAN_OPTIONS:-}"
    windows=false
    ;;
  --tsan)
    build=build-tsan
    options=(-DKAVORO_TESTS=ON -DKAVORO_TSAN=ON -DKAVORO_BENCHMARKS=OFF)
    targets=(--target workflow_test window_test qt_window_test qt_main_window_test app_test)
    tests=(-L threads)
    export TSAN_OPTIONS="suppressions=$PWD/scripts/tsan-suppressions.txt ${TSAN_OPTIONS:-}"
    windows=false
    ;;
  --windows)
    test_windows
    exit 0
    ;;
  "") ;;
  *)
    echo "usage: scripts/test.sh [--sanitize | --tsan | --windows]" >&2
    exit 2
    ;;
esac

cmake -S . -B "$build" "${options[@]}"
cmake --build "$build" -j"$(nproc)" "${targets[@]}"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" "${tests[@]}"
if "$windows"; then
  test_windows
fi
