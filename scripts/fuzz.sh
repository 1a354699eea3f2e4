#!/usr/bin/env bash
# Runs the fuzz targets (fuzz/*_fuzz.cpp) with libFuzzer under
# AddressSanitizer and UndefinedBehaviorSanitizer, each for SECONDS, all at
# once, and fails when any of them finds a crash, a property violation, a
# leak, a timeout or a sanitizer report.
#
#   scripts/fuzz.sh [-t SECONDS] [-B BUILD_DIR] [-n] [-c] [TARGET...]
#
# TARGET is entry-text, entry-tokens, roundtrip or generated-items (default:
# all). SECONDS
# defaults to 60. The build (clang 14, PINFUT_FUZZ=ON) goes to BUILD_DIR,
# build-sanitize by default, which scripts/sanitize.sh shares; -n only
# configures and builds all of it (unit tests included) and stops; -c then
# replays each target's corpus once and prints the engine's edges (src/,
# unit tests left out) that it reaches, which libFuzzer's `cov:` does not
# tell apart from the harness's own. Each
# target's corpus grows in BUILD_DIR/corpus/TARGET across runs, seeded from
# the test inputs, fuzz/regressions/TARGET and some of the Rust library's
# sources when they are installed. A failing input is left in
# BUILD_DIR/artifacts/TARGET/; it goes into fuzz/regressions/TARGET/ with the
# fix, where ctest replays it. Every run is logged to
# BUILD_DIR/fuzz-history.tsv (date, target, seconds, executions, result).
#
# Installs clang 14 and its fuzzer runtime (libclang-rt-14-dev) when missing
# and run as root.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

seconds=60
build=build-sanitize
build_only=no
coverage=no
while getopts "t:B:nc" option; do
  case "$option" in
    t) seconds="$OPTARG" ;;
    B) build="$OPTARG" ;;
    n) build_only=yes ;;
    c) coverage=yes ;;
    *) echo "usage: $0 [-t SECONDS] [-B BUILD_DIR] [-n] [-c] [TARGET...]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
targets=("$@")
[ "${#targets[@]}" -gt 0 ] || targets=(entry-text entry-tokens roundtrip generated-items)

source "$root/scripts/common.sh"

step "sanitizer build: system packages"
missing=()
command -v clang++-14 >/dev/null || missing+=(clang-14)
command -v cmake >/dev/null || missing+=(cmake)
command -v ninja >/dev/null || missing+=(ninja-build)
if command -v dpkg-query >/dev/null; then
  # libFuzzer and the sanitizer runtimes.
  for package in libclang-rt-14-dev libgtest-dev; do have_package "$package" || missing+=("$package"); done
fi
install_missing "${missing[@]}"

step "sanitizer build: $build (clang 14, AddressSanitizer, UndefinedBehaviorSanitizer, libFuzzer)"
generator=()
if [ ! -f "$build/CMakeCache.txt" ] && command -v ninja >/dev/null; then generator=(-G Ninja); fi
CXX=clang++-14 cmake -S . -B "$build" "${generator[@]}" -DPINFUT_WERROR=ON -DPINFUT_FUZZ=ON \
  -DPINFUT_SANITIZE=address,undefined >/dev/null
jobs="$(nproc 2>/dev/null || echo 2)"
if [ "$build_only" = yes ]; then
  cmake --build "$build" --parallel "$jobs"
  exit 0
fi
cmake --build "$build" --parallel "$jobs" --target "${targets[@]/%/-fuzz}"

# Library sources that exercise the parser on real traits and impls.
library_seeds=()
for file in future/future.rs future/into_future.rs ops/function.rs ops/deref.rs iter/traits/iterator.rs \
  iter/traits/double_ended.rs fmt/mod.rs hash/mod.rs cmp.rs convert/mod.rs clone.rs default.rs; do
  path="/usr/src/rustc-1.63.0/library/core/src/$file"
  [ -f "$path" ] && library_seeds+=("$path")
done

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:allocator_may_return_null=0:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

step "fuzz: ${targets[*]} for ${seconds}s each"
pids=()
for target in "${targets[@]}"; do
  name="${target//-/_}"
  corpus="$build/corpus/$target"
  seeds="$build/seeds/$target"
  artifacts="$build/artifacts/$target"
  mkdir -p "$corpus" "$seeds" "$artifacts"
  # Seeds are copied, so that a seed larger than the cap is simply skipped
  # by the target and libFuzzer never rewrites the sources.
  cp -f tests/golden/*.rs tests/expand/*.rs "$seeds/"
  for path in "${library_seeds[@]}"; do
    relative="${path#/usr/src/rustc-1.63.0/library/}"
    cp -f "$path" "$seeds/${relative//\//-}"
  done
  regressions=()
  [ -d "fuzz/regressions/$name" ] && regressions=("fuzz/regressions/$name")
  # The text targets get Rust's words; the token target's programs and the
  # generator's choices need fewer bytes for the same work.
  options=(-dict=fuzz/rust.dict -max_len=16384)
  [ "$target" != entry-tokens ] || options=(-max_len=2048)
  [ "$target" != generated-items ] || options=(-max_len=2048)
  "$build/fuzz/$target-fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$artifacts/" "${options[@]}" \
    "$corpus" "$seeds" "${regressions[@]}" >"$build/fuzz-$target.log" 2>&1 &
  pids+=($!)
done

failed=()
for i in "${!targets[@]}"; do
  target="${targets[$i]}"
  result=ok
  wait "${pids[$i]}" || result=failed
  log="$build/fuzz-$target.log"
  executions="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  printf '%s\t%s\t%s\t%s\t%s\n' "$(date -u +%Y-%m-%dT%H:%M:%SZ)" "$target" "$seconds" "${executions:-?}" "$result" \
    >>"$build/fuzz-history.tsv"
  printf '%-14s %s executions in %ss: %s\n' "$target" "${executions:-?}" "$seconds" "$result"
  if [ "$result" != ok ]; then
    failed+=("$target")
    grep -E -A40 "ERROR|property violated|runtime error|deadly signal|Timeout|LeakSanitizer" "$log" | head -80 >&2 || true
    ls "$build/artifacts/$target" >&2
  fi
done
[ "${#failed[@]}" -eq 0 ] || die "fuzzing failed: ${failed[*]} (logs in $build/fuzz-TARGET.log)"

if [ "$coverage" = yes ]; then
  step "engine coverage of each corpus"
  for target in "${targets[@]}"; do
    "$build/fuzz/$target-fuzz" -runs=0 -print_coverage=1 "$build/corpus/$target" 2>&1 |
      awk -v src="$root/src/" -v target="$target" '
        /^(UN)?COVERED_FUNC/ {
          file = $NF; sub(/:[0-9]+$/, "", file)
          if (index(file, src) == 1 && file !~ /_test\.cpp$/) { split($5, e, "/"); covered += e[1]; total += e[2] }
        }
        END { if (total) printf "%-15s %d of %d engine edges (%.1f%%)\n", target, covered, total, 100 * covered / total }'
  done
fi
