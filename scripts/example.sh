#!/usr/bin/env bash
# Builds and runs the example application in examples/kv-store: a key-value
# store behind one #[pinfut] trait, with a backend in memory and one on disk.
#
#   scripts/example.sh [memory | disk [DIR]]     (both backends by default)
#
# Installs missing Debian packages when run as root. Like scripts/test.sh it
# takes tokio from Debian's packaged crates when they are (or can be)
# installed, else from crates.io; PINFUT_REGISTRY=debian|crates-io chooses.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

source "$root/scripts/common.sh"
command -v cargo >/dev/null || die "cargo not found: install a Rust toolchain (1.77 or later)"

crate=librust-tokio-dev
choose_registry "$crate"

missing=()
command -v "${CXX:-c++}" >/dev/null || missing+=(g++)
if [ "$registry" = debian ] && ! have_package "$crate"; then missing+=("$crate"); fi
[ "${#missing[@]}" -eq 0 ] || install_missing "${missing[@]}"

use_registry

cd "$root/examples/kv-store"
exec "${cargo[@]}" run -- "$@"
