#!/usr/bin/env bash
# Runs every test: the engine's unit tests (CMake, ctest), the crate (build,
# clippy, its own tests, the example) and the integration crate against the
# real compiler, on stable and, when installed, nightly; and the other hosts
# as far as this one can stand in for them (scripts/hosts.sh).
#
# Installs missing Debian packages when run as root. The integration crate's
# dependencies come from Debian's packaged crates when they are (or can be)
# installed, else from crates.io; PINFUT_REGISTRY=debian|crates-io chooses.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

source "$root/scripts/common.sh"

crates=(librust-tokio-dev librust-futures-dev librust-trybuild-dev librust-tracing-dev)
choose_registry "${crates[@]}"

step "system packages"
missing=()
command -v cmake >/dev/null || missing+=(cmake)
command -v ninja >/dev/null || missing+=(ninja-build)
command -v g++ >/dev/null || missing+=(g++)
if command -v dpkg-query >/dev/null; then
  wanted=(libgtest-dev rust-src)
  [ "$registry" = debian ] && wanted+=("${crates[@]}")
  for package in "${wanted[@]}"; do have_package "$package" || missing+=("$package"); done
fi
install_missing "${missing[@]}"
command -v cargo >/dev/null || die "cargo not found: install a Rust toolchain (1.77 or later)"

step "engine: CMake build and unit tests"
generator=()
if [ ! -f build/CMakeCache.txt ] && command -v ninja >/dev/null; then generator=(-G Ninja); fi
cmake -S . -B build "${generator[@]}" -DPINFUT_WERROR=ON
cmake --build build --parallel
ctest --test-dir build --output-on-failure --parallel "$(nproc 2>/dev/null || echo 2)"

step "crate: build, clippy, tests and doc examples, docs, example"
cargo build
if cargo clippy --version >/dev/null 2>&1; then
  cargo clippy --all-targets -- -D warnings
else
  echo "clippy is not installed; skipped"
fi
cargo test
RUSTDOCFLAGS="-D warnings" cargo doc --no-deps
cargo run --example greet

step "IDE proc-macro server: stable and, when installed, nightly"; python3 tests/ide/check_ide.py --expand build/pinfut-expand

use_registry
integration=("${cargo[@]}")

step "integration crate ($registry)"
(cd tests/integration && "${integration[@]}" test)
if cargo clippy --version >/dev/null 2>&1; then
  # The runtime tests use every form of the attribute: generated code must
  # pass clippy as the user's own code does.
  (cd tests/integration && "${integration[@]}" clippy --test runtime -- -D warnings)
fi

step "example: kv-store on both backends, and cargo pinfut-expand on it"
(cd examples/kv-store && "${integration[@]}" test && "${integration[@]}" run)
expanded="$(cd examples/kv-store && PATH="$root/build:$PATH" "${integration[@]}" pinfut-expand)"
for file in cache disk memory store; do
  grep -q "^// src/$file.rs:[0-9]*\$" <<<"$expanded" || die "cargo pinfut-expand: nothing from src/$file.rs of examples/kv-store"
done

step "stress crate, sanitizers and fuzz smoke"; (cd tests/stress && "${integration[@]}" test); scripts/sanitize.sh

step "user crates of edition 2018, 2021 and 2024"
(cd tests/editions && cargo test --workspace)

# libc++, Windows GNU under wine, Windows MSVC by proxy.
PINFUT_REGISTRY="$registry" scripts/hosts.sh

if command -v rustup >/dev/null && rustup toolchain list 2>/dev/null | grep -q '^nightly'; then
  step "nightly: crate, integration crate, edition crates"
  cargo +nightly build
  # The compile-fail expectations are pinned to the stable compiler's wording.
  nightly_flags=()
  if [ "$registry" = debian ]; then
    # Debian's proc-macro2 asks a nightly compiler for a feature that no
    # longer exists; allowing only ours (and the one tests/nightly.rs
    # needs) makes it stay on its stable path.
    nightly_flags=(env "RUSTFLAGS=-Zallow-features=proc_macro_span,impl_trait_in_assoc_type")
  fi
  (cd tests/integration && "${nightly_flags[@]}" "${integration[@]}" +nightly test --test bridge --test runtime --test nightly --test attributes)
  (cd tests/editions && cargo +nightly test --workspace)
fi

step "all tests passed"
