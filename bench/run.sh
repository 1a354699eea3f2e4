#!/usr/bin/env bash
# Runs every benchmark and prints the table (docs/PERFORMANCE.md explains it):
#
#   bash bench/run.sh [expansion] [build] [micro] [typecheck] [memory] [downstream] [--runs N] ...
#
# With no section named, runs all of them but downstream, which runs only
# when named. Needs cmake, a C++20 compiler, Google Benchmark (Debian
# libbenchmark-dev), a Rust toolchain and Debian's packaged syn, quote and
# proc-macro2 (librust-syn-dev, librust-quote-dev) for the parse-and-print
# floor; downstream needs Debian's packaged tokio (librust-tokio-dev),
# valgrind and, for its self-profile, a nightly toolchain. Installs the
# Debian packages when run as root. Everything it builds goes to
# target/bench/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

export HOME="${HOME:-$(cd ~ && pwd)}"
if ! command -v cargo >/dev/null && [ -x "$HOME/.cargo/bin/cargo" ]; then
  PATH="$HOME/.cargo/bin:$PATH"
fi

have_package() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
if command -v dpkg-query >/dev/null; then
  wanted=(libbenchmark-dev librust-syn-dev librust-quote-dev librust-proc-macro2-dev)
  for argument in "$@"; do
    if [ "$argument" = downstream ]; then wanted+=(librust-tokio-dev valgrind); fi
  done
  missing=()
  for package in "${wanted[@]}"; do
    have_package "$package" || missing+=("$package")
  done
  if [ "${#missing[@]}" -gt 0 ]; then
    if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
      export DEBIAN_FRONTEND=noninteractive
      apt-get update -qq </dev/null
      apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
    else
      echo "error: missing packages: ${missing[*]}" >&2
      exit 1
    fi
  fi
fi

exec python3 "$root/bench/run.py" "$@"
