#!/usr/bin/env bash
# The engine's C ABI under ThreadSanitizer: builds abi-threads (fuzz/) with
# clang 14 and -fsanitize=thread, then calls the entry from THREADS threads
# at once, and from a fresh thread per call, for SECONDS on the golden and
# expander test inputs, the recorded fuzz crashes and, when a fuzz run left
# them, the fuzz corpora of build-sanitize. Fails on any race report and on
# any answer that differs from the single-threaded one.
#
#   scripts/tsan.sh [-t SECONDS] [-j THREADS] [-n INPUTS] [-B BUILD_DIR]
#
# SECONDS defaults to 10 (one round at least), THREADS to 8, INPUTS (calls
# taken evenly from all the files) to 3000, BUILD_DIR to build-tsan. For a
# longer run: scripts/tsan.sh -t 1800 -n 20000. Installs clang 14 and its
# sanitizer runtimes when missing and run as root.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

seconds=10
threads=8
inputs_max=3000
build=build-tsan
while getopts "t:j:n:B:" option; do
  case "$option" in
    t) seconds="$OPTARG" ;;
    j) threads="$OPTARG" ;;
    n) inputs_max="$OPTARG" ;;
    B) build="$OPTARG" ;;
    *) echo "usage: $0 [-t SECONDS] [-j THREADS] [-n INPUTS] [-B BUILD_DIR]" >&2; exit 2 ;;
  esac
done

source "$root/scripts/common.sh"

step "thread sanitizer build: system packages"
missing=()
command -v clang++-14 >/dev/null || missing+=(clang-14)
command -v cmake >/dev/null || missing+=(cmake)
command -v ninja >/dev/null || missing+=(ninja-build)
if command -v dpkg-query >/dev/null; then
  have_package libclang-rt-14-dev || missing+=(libclang-rt-14-dev)
fi
install_missing "${missing[@]}"

step "thread sanitizer build: $build (clang 14, ThreadSanitizer)"
generator=()
if [ ! -f "$build/CMakeCache.txt" ] && command -v ninja >/dev/null; then generator=(-G Ninja); fi
CXX=clang++-14 cmake -S . -B "$build" "${generator[@]}" -DPINFUT_WERROR=ON -DPINFUT_TESTS=OFF \
  -DPINFUT_SANITIZE=thread >/dev/null
cmake --build "$build" --parallel "$(nproc 2>/dev/null || echo 2)" --target abi-threads

inputs=(tests/golden tests/expand fuzz/regressions)
for corpus in build-sanitize/corpus/*; do
  [ -d "$corpus" ] && inputs+=("$corpus")
done

step "thread sanitizer: $threads threads for ${seconds}s on ${inputs[*]}"
# Any report ends the run with a failure.
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:exitcode=66"
"$build/fuzz/abi-threads" --threads "$threads" --seconds "$seconds" --max-cases "$inputs_max" "${inputs[@]}"
