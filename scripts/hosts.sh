#!/usr/bin/env bash
# The hosts this machine is not, as far as it can stand in for them (the
# README's "Supported hosts" says which run for real and which by proxy):
#
# - libc++, the standard library of macOS: the crate and its integration
#   tests built with Clang and libc++;
# - Windows GNU: the engine and its unit tests cross-compiled with MinGW-w64
#   and run under wine; the build script's Windows GNU path with the same
#   compiler, its library run under wine against this host's;
# - Windows MSVC, by proxy: the build script's command lines and Visual
#   Studio discovery against stand-in tools, and the engine through its MSVC
#   path with clang-cl and llvm-lib.
#
# Installs what it needs from Debian's packages when run as root. Run by
# scripts/test.sh; PINFUT_REGISTRY chooses the integration crate's registry
# as there.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

source "$root/scripts/common.sh"

crates=(librust-tokio-dev librust-futures-dev librust-trybuild-dev librust-tracing-dev)
choose_registry "${crates[@]}"

step "hosts: system packages"
missing=()
if command -v dpkg-query >/dev/null; then
  wanted=(libc++-dev libc++abi-dev clang-14 clang-tools-14 llvm-14 g++-mingw-w64-x86-64 wine64 libgtest-dev cmake
          ninja-build)
  [ "$registry" = debian ] && wanted+=("${crates[@]}")
  for package in "${wanted[@]}"; do have_package "$package" || missing+=("$package"); done
fi
install_missing "${missing[@]}"
wine="$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)"
[ -x "$wine" ] || die "wine not found: install wine64"
jobs="$(nproc 2>/dev/null || echo 2)"
# One wine prefix for the run, made afresh.
export WINEPREFIX="$root/target/wine" WINEDEBUG=-all
mkdir -p "$root/target"
rm -rf "$WINEPREFIX"

use_registry

step "libc++: the crate and its integration tests built with clang++ and libc++"
(
  export CXX=clang++-14 CXXFLAGS=-stdlib=libc++ PINFUT_CXXSTDLIB=c++
  cargo test --quiet
  cd tests/integration
  "${cargo[@]}" test --quiet
  # The macro the tests loaded must be the libc++ one.
  macro="$(ls -t target/debug/deps/libpinfut-*.so | head -n 1)"
  needed="$(readelf -d "$macro" | grep NEEDED || true)"
  grep -q 'libc++\.so' <<<"$needed" || die "$macro does not link libc++: $needed"
  ! grep -q 'libstdc++' <<<"$needed" || die "$macro links libstdc++ besides: $needed"
  echo "$macro links libc++"
)

step "Windows GNU: the engine and its unit tests, cross-compiled with MinGW-w64, run under wine"
build=build-mingw
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
# GoogleTest from the sources Debian ships, for the same target.
if [ ! -f "$build/googletest/install/lib/cmake/GTest/GTestConfig.cmake" ]; then
  cmake -S /usr/src/googletest -B "$build/googletest" "${generator[@]}" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF -DCMAKE_INSTALL_PREFIX="$root/$build/googletest/install" >/dev/null
  cmake --build "$build/googletest" --target install --parallel "$jobs" >/dev/null
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" "${generator[@]}" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DPINFUT_WERROR=ON \
    -DGTest_DIR="$root/$build/googletest/install/lib/cmake/GTest" >/dev/null
fi
cmake --build "$build" --parallel "$jobs"
# The first wine process sets the prefix up; tests started side by side on a
# new prefix race to do it, and one of them may lose its server.
"$wine" cmd /c exit >/dev/null 2>&1 || die "wine cannot run a program"
ctest --test-dir "$build" --output-on-failure --parallel "$jobs"

step "Windows hosts: the build script's MSVC path by proxy, its Windows GNU path under wine"
python3 tests/hosts/check_build_script.py --wine "$wine"
