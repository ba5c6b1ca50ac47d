#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/) with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) in build-fuzz/ and runs each for SECONDS
# (default 30), starting from the corpus kept in fuzz/corpus/TARGET/ and the
# seeds. Fails when any target finds a crash, a leak, undefined behaviour, a
# broken invariant or an input slower than 10 seconds; the input is kept in
# build-fuzz/findings/ and the target's log in build-fuzz/logs/. What a run
# learns stays in build-fuzz/corpus/ for the next run; --refresh then merges
# it into fuzz/corpus/ (libFuzzer's -merge=1 keeps the smallest inputs that
# cover what all of them cover), to be committed.
#   scripts/fuzz.sh [--refresh] [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
refresh=false
if [ "${1:-}" = --refresh ]; then
  refresh=true
  shift
fi
seconds="${1:-30}"
scripts/setup-debian.sh fuzz

build=build-fuzz
flags="-g -O1 -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=all -fsanitize=fuzzer-no-link"
mkdir -p "$build"

# libpng and libjpeg from Debian's sources, built with the targets' flags, so
# that the png and jpeg targets reach the libraries' own code. apt-get source
# needs the archive's source lists: a private apt state in build-fuzz/apt
# holds them, made from the system's lists, so the system's stays as it is.
# When the sources cannot be had, the targets link the system's libraries.
instrument_libraries() {
  local prefix="$PWD/$build/instrumented"
  [ -f "$prefix/lib/libpng16.a" ] && [ -f "$prefix/lib/libjpeg.a" ] && return 0
  local apt="$PWD/$build/apt" sources="$PWD/$build/sources"
  rm -rf "$apt" "$sources" "$prefix"
  mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/parts" "$sources" "$prefix/include" "$prefix/lib"
  for list in /etc/apt/sources.list.d/*.sources; do
    [ -f "$list" ] && sed 's/^Types:.*$/Types: deb-src/' "$list" > "$apt/parts/$(basename "$list")"
  done
  [ -f /etc/apt/sources.list ] && sed -n 's/^deb /deb-src /p' /etc/apt/sources.list > "$apt/parts/sources.list"
  local options=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt/parts"
                 -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache")
  apt-get "${options[@]}" update -qq || return 1
  # The newest version whose files the archive still serves.
  fetch() {
    local version
    for version in $(apt-cache "${options[@]}" showsrc "$1" | sed -n 's/^Version: //p' | sort -rVu); do
      (cd "$sources" && apt-get "${options[@]}" source -qq "$1=$version") && return 0
    done
    return 1
  }
  fetch libpng1.6 && fetch libjpeg-turbo || return 1
  local png jpeg
  png=$(find "$sources" -maxdepth 1 -type d -name 'libpng1.6-*' | head -n 1)
  jpeg=$(find "$sources" -maxdepth 1 -type d -name 'libjpeg-turbo-*' | head -n 1)
  cmake -S "$png" -B "$sources/png-build" -DCMAKE_C_COMPILER=clang-14 -DCMAKE_C_FLAGS="$flags" \
    -DCMAKE_BUILD_TYPE=None -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib > /dev/null &&
    cmake --build "$sources/png-build" -j"$(nproc)" > /dev/null &&
    cmake --install "$sources/png-build" > /dev/null || return 1
  cmake -S "$jpeg" -B "$sources/jpeg-build" -DCMAKE_C_COMPILER=clang-14 -DCMAKE_C_FLAGS="$flags" \
    -DCMAKE_BUILD_TYPE=None -DENABLE_SHARED=OFF -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF > /dev/null &&
    cmake --build "$sources/jpeg-build" -j"$(nproc)" --target jpeg-static > /dev/null || return 1
  cp "$jpeg"/{jpeglib.h,jmorecfg.h,jerror.h} "$sources/jpeg-build/jconfig.h" "$prefix/include/"
  cp "$sources/jpeg-build/libjpeg.a" "$prefix/lib/"
  [ -f "$prefix/lib/libpng16.a" ] && [ -f "$prefix/lib/libjpeg.a" ] && [ -f "$prefix/include/png.h" ]
}
libraries=""
if instrument_libraries; then
  libraries="$PWD/$build/instrumented"
  echo "png and jpeg targets: libpng and libjpeg instrumented, from Debian's sources"
else
  rm -rf "$build/instrumented"
  echo "png and jpeg targets: Debian's sources unavailable, the system's libpng and libjpeg (wrapper only)" >&2
fi

cmake -S fuzz -B "$build" -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DKAVORO_FUZZ_LIBRARIES="$libraries"
cmake --build "$build" -j"$(nproc)"

# Seeds: the writers' own pictures, JPEG forms of small corpus pictures, and
# the picture corpus's files (the ones of up to 64 KiB, which keeps the runs
# quick).
seeds="$build/seeds"
rm -rf "$seeds"
pictures=tests/data/pictures
"$build/make_fuzz_seeds" "$seeds" "$pictures"
copy() {  # target, then file-name patterns
  local target="$1"
  shift
  for pattern in "$@"; do
    find "$pictures" -name "$pattern" ! -name '*.rgba.png' -size -65k -exec cp {} "$seeds/$target/" \;
    find "$pictures" -name "$pattern" ! -name '*.rgba.png' -size -65k -exec cp {} "$seeds/recognise/" \;
  done
}
copy bmp '*.bmp'
copy icon '*.ico' '*.cur'
copy pcx '*.pcx'
copy gif '*.gif'
copy png '*.png'

decoder_targets=(bmp icon pcx gif jpeg png)
text_targets=(headers cookies text_between url)

# The options of a target: its dictionary, and the longest input worth trying.
options() {
  local target="$1"
  [ -f "fuzz/dict/$target.dict" ] && echo "-dict=fuzz/dict/$target.dict"
  case " ${text_targets[*]} " in
    *" $target "*) echo "-max_len=4096" ;;
    *) echo "-max_len=65536" ;;
  esac
}

# The folders a target starts from: the first one receives what it learns.
# Recognition keeps no corpus of its own: it starts from the decoders'.
folders() {
  local target="$1" kept
  echo "$build/corpus/$target"
  if [ "$target" = recognise ]; then
    for kept in "${decoder_targets[@]}"; do
      [ -d "fuzz/corpus/$kept" ] && echo "fuzz/corpus/$kept"
    done
  elif [ -d "fuzz/corpus/$target" ]; then
    echo "fuzz/corpus/$target"
  fi
  [ -d "$seeds/$target" ] && echo "$seeds/$target"
  return 0
}

mkdir -p "$build/findings" "$build/logs"
failed=()
for target in recognise "${decoder_targets[@]}" "${text_targets[@]}"; do
  mkdir -p "$build/corpus/$target"
  echo "fuzzing $target for ${seconds}s"
  # shellcheck disable=SC2046
  if ! "$build/fuzz_$target" -max_total_time="$seconds" -timeout=10 $(options "$target") \
      -artifact_prefix="$build/findings/$target-" $(folders "$target") \
      >"$build/logs/$target.log" 2>&1; then
    tail -n 40 "$build/logs/$target.log"
    failed+=("$target")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found faults in: ${failed[*]} (inputs in $build/findings/)" >&2
  exit 1
fi
echo "fuzzing found nothing"

# The kept corpus holds what the runs learned beyond the seeds, which are
# made afresh each run: the seeds go into the merge first and leave after
# it. The merge counts edges alone, not how often each is taken, and inputs
# above 8 KiB are not kept, which keeps the corpus small.
if $refresh; then
  for target in "${decoder_targets[@]}" "${text_targets[@]}"; do
    merged="$build/merged/$target"
    candidates="$build/candidates/$target"
    rm -rf "$merged" "$candidates"
    mkdir -p "$merged" "$candidates"
    [ -d "$seeds/$target" ] && cp "$seeds/$target"/* "$merged/"
    seeded=$(ls "$merged")
    for folder in "fuzz/corpus/$target" "$build/corpus/$target"; do
      [ -d "$folder" ] && find "$folder" -type f -size -8193c -exec cp {} "$candidates/" \;
    done
    # shellcheck disable=SC2046
    "$build/fuzz_$target" -merge=1 -use_counters=0 $(options "$target") "$merged" "$candidates" \
      >"$build/logs/$target-merge.log" 2>&1
    (cd "$merged" && printf '%s\n' "$seeded" | xargs -r -d '\n' rm -f --)
    rm -rf "fuzz/corpus/$target"
    mkdir -p fuzz/corpus
    mv "$merged" "fuzz/corpus/$target"
  done
  du -sh fuzz/corpus
  echo "fuzz/corpus/ refreshed: review and commit it"
fi
