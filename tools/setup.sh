#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks, then builds SIGTRACE.
#   tools/setup.sh             build into build/
#   tools/setup.sh --test      build, then run every test
#   tools/setup.sh --sanitize  build into build-asan/ with AddressSanitizer and UBSan
#   tools/setup.sh --fuzz      build the fuzz targets into build-fuzz/ with clang;
#                              with --test, run each for 60 s (tools/fuzz.sh)
#   tools/setup.sh --package   build the Debian package build/sigtrace_VERSION_amd64.deb;
#                              with --test, let lintian judge it and install it into
#                              a fresh Debian 12 root (tools/package-test.sh)
# JOBS=N sets how many jobs build and test at once (default: every core), for
# machines shared with others.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=build
cmake_args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
run_tests=0
fuzz=0
package=0
for arg in "$@"; do
  case "$arg" in
    --test) run_tests=1 ;;
    --sanitize) build_dir=build-asan; cmake_args=(-DCMAKE_BUILD_TYPE=Debug -DSIGTRACE_SANITIZE=ON -DSIGTRACE_BENCHMARKS=OFF) ;;
    --fuzz) fuzz=1; build_dir=build-fuzz
            cmake_args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DSIGTRACE_FUZZ=ON -DSIGTRACE_TESTS=OFF -DSIGTRACE_BENCHMARKS=OFF) ;;
    --package) package=1 ;;
    *) echo "usage: $0 [--test] [--sanitize | --fuzz | --package]" >&2; exit 2 ;;
  esac
done
# Jobs that build and test at once: every core unless JOBS says otherwise.
jobs=${JOBS:-$(nproc)}
case "$jobs" in
  *[!0-9]*|0|0*) echo "$0: JOBS must be a number of jobs above 0, not \"$jobs\"" >&2; exit 2 ;;
esac

# Compiler, build tools, test and benchmark libraries, SDL2 for the window,
# libpng for the pictures, libcap for giving up the real PC's privileges,
# the console fonts the screen font is made from, and Xvfb + xdotool for the
# end-to-end tests (xwd from x11-apps captures the screen); QEMU, a static
# busybox, cpio, xz and setcap for the virtual-PC test, which boots Debian's
# own kernel (fetched below, never installed) and runs sigtrace inside it.
packages=(g++ cmake make pkg-config libgtest-dev libgmock-dev libbenchmark-dev libsdl2-dev
          libpng-dev libcap-dev console-setup-linux xvfb xdotool x11-apps
          qemu-system-x86 busybox-static cpio xz-utils libcap2-bin)
# sigrok-cli and GTKWave's vcd2fst/fst2vcd judge the value change dumps in the tests.
packages+=(sigrok-cli gtkwave)
# libsigrokdecode's decoders run in the module sigtrace-srd.so (decoder ids not ours).
packages+=(libsigrokdecode-dev)
# libsigrok's logic analyzers are recorded through the module sigtrace-sr.so (-D).
packages+=(libsigrok-dev)
# PulseView: the peer of the session file benchmark (bench/session.sh); no test needs it.
packages+=(pulseview)
# mandoc and groff judge the manual pages in the tests.
packages+=(mandoc groff-base)
# The fuzz targets: clang and its runtime libraries (libFuzzer, the sanitizers).
if [ "$fuzz" -eq 1 ]; then
  packages+=(clang libclang-rt-dev)
fi
# The Debian package: debhelper and dpkg's tools build it (libx11-dev and
# pkgconf are build dependencies of its own), lintian judges it, mmdebstrap
# makes the fresh root it is installed into.
if [ "$package" -eq 1 ]; then
  packages+=(debhelper dpkg-dev fakeroot libx11-dev pkgconf lintian mmdebstrap)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  echo "Installing: ${missing[*]}"
  $sudo apt-get -o DPkg::Lock::Timeout=600 update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
fi

# The package from a copy of the tree (dpkg-buildpackage writes beside the
# source folder), into build/package/; the .deb is copied to build/.
if [ "$package" -eq 1 ]; then
  version=$(dpkg-parsechangelog -S Version)
  src="build/package/sigtrace-$version"
  rm -rf build/package
  mkdir -p "$src"
  tar -c --exclude='./build*' --exclude=./.cache --exclude=./.git . | tar -x -C "$src"
  (cd "$src" && DEB_BUILD_OPTIONS="parallel=$jobs nocheck noautodbgsym" dpkg-buildpackage -b --no-sign) \
    > build/package/build.log 2>&1 || { tail -40 build/package/build.log; exit 1; }
  cp "build/package/sigtrace_${version}_amd64.deb" build/
  echo "Built build/sigtrace_${version}_amd64.deb"
  if [ "$run_tests" -eq 1 ]; then
    bash tools/package-test.sh "build/sigtrace_${version}_amd64.deb"
  fi
  exit 0
fi

# The virtual PC's kernel and modules, into .cache/vm/, when the tests run
# (only the normal build runs that test).
if [ "$run_tests" -eq 1 ] && [ "$build_dir" = build ]; then
  bash tools/vm/fetch-kernel.sh
fi

if [ "$fuzz" -eq 1 ]; then
  export CC=clang CXX=clang++
fi
cmake -S . -B "$build_dir" "${cmake_args[@]}" > /dev/null
cmake --build "$build_dir" -j "$jobs"

if [ "$run_tests" -eq 1 ] && [ "$fuzz" -eq 1 ]; then
  # Side by side, as many as the build's jobs: every run is one process.
  bash tools/fuzz.sh -j "$jobs" 60
elif [ "$run_tests" -eq 1 ]; then
  ctest --test-dir "$build_dir" --output-on-failure -j "$jobs"
fi
