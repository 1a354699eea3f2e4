#!/usr/bin/env bash
# The engine under AddressSanitizer and UndefinedBehaviorSanitizer: builds
# the unit tests and the fuzz targets with both (clang 14, one build that
# scripts/fuzz.sh shares), runs ctest with leak detection, then every fuzz
# target at the same time for a smoke run; then the C ABI from several
# threads at once under ThreadSanitizer (scripts/tsan.sh, its own build),
# on the test inputs and the corpora the smoke run left. Fails on any
# sanitizer report, leak, race, crash or property violation.
#
#   scripts/sanitize.sh [-t SECONDS] [-T SECONDS]
#
# -t: fuzzing time per target (default 60); -T: the thread run (default 10).
# Installs what it needs when run as root (see scripts/fuzz.sh).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

seconds=60
thread_seconds=10
while getopts "t:T:" option; do
  case "$option" in
    t) seconds="$OPTARG" ;;
    T) thread_seconds="$OPTARG" ;;
    *) echo "usage: $0 [-t SECONDS] [-T SECONDS]" >&2; exit 2 ;;
  esac
done

build=build-sanitize
scripts/fuzz.sh -n -B "$build"

printf '\n==> %s\n' "sanitizers: unit tests with leak detection"
# Every report ends the process with a failure: UBSan through the build's
# -fno-sanitize-recover, ASan and LeakSanitizer by default.
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc 2>/dev/null || echo 2)"

scripts/fuzz.sh -B "$build" -t "$seconds"

scripts/tsan.sh -t "$thread_seconds"
