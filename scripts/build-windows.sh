#!/usr/bin/env bash
# Cross-builds the program and its tests for 64-bit Windows on Debian 12.
#   scripts/build-windows.sh [--dependencies-only] [CMAKE_BUILD_OPTION...]
# Installs mingw-w64, Wine and NSIS from Debian (scripts/setup-debian.sh
# windows), builds the dependencies below from their Debian sources into
# build-windows-deps/, statically, and configures and builds build-windows/
# with cmake/WindowsToolchain.cmake, then the packages into
# build-windows/packages/ (the zip and the installer). Options after the
# first go to `cmake --build` instead (for example `--target text_test`).
# The tests run under Wine: `ctest --test-dir build-windows`.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

# The Debian source packages, pinned to bookworm's main suite (its security
# suite has no sources to fetch): the one place their versions are written.
dependencies=(
  zlib=1:1.2.13.dfsg-1
  libpng1.6=1.6.39-2+deb12u5
  libjpeg-turbo=1:2.1.5-2
  curl=7.88.1-10+deb12u15
  googletest=1.12.1-0.2
  benchmark=1.7.1-1
  cpp-httplib=0.11.4+ds-1+deb12u1
)

only_dependencies=false
if [ "${1:-}" = --dependencies-only ]; then
  only_dependencies=true
  shift
fi

scripts/setup-debian.sh windows

toolchain=$root/cmake/WindowsToolchain.cmake
# A new set of versions or a new toolchain gets a prefix of its own; in it, a
# dependency already built with the same recipe is not built again.
key=$( (printf '%s\n' "${dependencies[@]}"; x86_64-w64-mingw32-g++-posix --version | head -1; cat "$toolchain") |
      sha1sum | cut -c1-12)
deps=$root/build-windows-deps
prefix=$deps/prefix-$key
work=$deps/work
mkdir -p "$prefix/stamps" "$work"

# apt-get source with deb-src entries of our own, beside the system's lists.
apt_state=$deps/apt
apt_config=$apt_state/apt.conf
if [ ! -f "$apt_config" ]; then
  mkdir -p "$apt_state"/{sources,lists/partial,archives/partial}
  awk 'BEGIN { RS = ""; ORS = "\n\n" } !/-security/ { sub(/Types: deb/, "Types: deb-src"); print }' \
    /etc/apt/sources.list.d/debian.sources > "$apt_state/sources/debian.sources"
  cat > "$apt_config" <<EOF
Dir::Etc::SourceList "/dev/null";
Dir::Etc::SourceParts "$apt_state/sources";
Dir::State::Lists "$apt_state/lists";
Dir::Cache::Archives "$apt_state/archives";
Dir::Cache::pkgcache "$apt_state/pkgcache.bin";
Dir::Cache::srcpkgcache "$apt_state/srcpkgcache.bin";
EOF
fi
apt_updated=false

# Unpacks a pinned source package into work/ and prints its folder.
fetch_source() {
  local pinned=$1 name=${1%%=*} version=${1#*=}
  local upstream=${version#*:}
  upstream=${upstream%-*}
  local folder=$work/$name-$upstream
  if [ ! -d "$folder" ]; then
    if [ "$apt_updated" = false ]; then
      APT_CONFIG=$apt_config apt-get update -qq
      apt_updated=true
    fi
    (cd "$work" && APT_CONFIG=$apt_config apt-get source -qq --only-source "$pinned" > /dev/null 2>&1) || {
      echo "build-windows: cannot fetch the source of $pinned" >&2
      exit 1
    }
  fi
  echo "$folder"
}

cmake_dependency() {
  local source=$1 build=$2
  shift 2
  cmake -S "$source" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DKAVORO_WINDOWS_DEPENDENCIES="$prefix" -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_SHARED_LIBS=OFF "$@" > "$build.log" 2>&1
  cmake --build "$build" -j"$(nproc)" >> "$build.log" 2>&1
  cmake --install "$build" >> "$build.log"
}

build_zlib() {
  # Its own configure: Debian's tarball lacks a file that its CMake route needs.
  (cd "$1" && CHOST=x86_64-w64-mingw32 CC=x86_64-w64-mingw32-gcc-posix AR=x86_64-w64-mingw32-ar \
     RANLIB=x86_64-w64-mingw32-ranlib ./configure --static --prefix="$prefix" > "$work/zlib.log" &&
   make -j"$(nproc)" libz.a >> "$work/zlib.log" && make install >> "$work/zlib.log")
}

build_libpng1.6() {
  cmake_dependency "$1" "$work/libpng-build" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"
}

build_libjpeg-turbo() {
  # No SIMD: it would need nasm, and the captchas are small.
  cmake_dependency "$1" "$work/libjpeg-build" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF \
    -DWITH_SIMD=OFF
}

build_curl() {
  # curl 7.88 connects again a socket that its socket-option callback says is
  # connected already; Linux's connect() then reports the first connect's
  # success, Winsock's WSAEISCONN. A connection opened ahead needs none.
  local call='do_connect(cf, data, cf->conn->bits.tcp_fastopen);'
  sed -i "s/^    rc = $call\$/    rc = cf->connected ? 0 : $call/" "$1/lib/cf-socket.c"
  grep -q 'rc = cf->connected ? 0 : do_connect' "$1/lib/cf-socket.c"
  # HTTP alone, over the system's TLS and its certificate store.
  cmake_dependency "$1" "$work/curl-build" -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DHTTP_ONLY=ON \
    -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_USE_LIBSSH2=OFF -DUSE_NGHTTP2=OFF -DUSE_LIBIDN2=OFF \
    -DCURL_ZLIB=ON -DENABLE_MANUAL=OFF -DCURL_DISABLE_COOKIES=ON -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none \
    -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"
}

build_googletest() {
  cmake_dependency "$1" "$work/googletest-build" -DBUILD_GMOCK=ON
}

build_benchmark() {
  # The source has no .git to read the version from.
  cmake_dependency "$1" "$work/benchmark-build" -DGIT_VERSION=1.7.1 -DBENCHMARK_ENABLE_TESTING=OFF \
    -DBENCHMARK_ENABLE_GTEST_TESTS=OFF -DBENCHMARK_ENABLE_WERROR=OFF
}

build_cpp-httplib() {
  # Header only; a pkg-config file so that the project finds it as it does
  # Debian's on Linux.
  mkdir -p "$prefix/include" "$prefix/lib/pkgconfig"
  cp "$1/httplib.h" "$prefix/include/"
  cat > "$prefix/lib/pkgconfig/cpp-httplib.pc" <<EOF
prefix=\${pcfiledir}/../..
Name: cpp-httplib
Description: A C++ header-only HTTP library
Version: ${1##*-}
Cflags: -I\${prefix}/include
Libs: -lws2_32
EOF
}

for pinned in "${dependencies[@]}"; do
  name=${pinned%%=*}
  stamp="$pinned $(declare -f "build_$name" | sha1sum | cut -c1-12)"
  [ "$(cat "$prefix/stamps/$name" 2>/dev/null)" = "$stamp" ] && continue
  start=$(date +%s)
  source=$(fetch_source "$pinned")
  "build_$name" "$source"
  echo "$stamp" > "$prefix/stamps/$name"
  echo "build-windows: $pinned built in $(($(date +%s) - start)) s"
done
"$only_dependencies" && exit 0

launcher=()
if command -v ccache > /dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# Libraries found in another prefix are forgotten.
if ! grep -qs "^KAVORO_WINDOWS_DEPENDENCIES:.*=$prefix\$" build-windows/CMakeCache.txt; then
  rm -f build-windows/CMakeCache.txt
fi
cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DKAVORO_WINDOWS_DEPENDENCIES="$prefix" \
  "${launcher[@]}" > /dev/null
cmake --build build-windows -j"$(nproc)" "$@"
# The zip and the installer, unless only some targets were asked for.
if [ $# -eq 0 ]; then
  cmake --build build-windows --target windows_packages
fi
