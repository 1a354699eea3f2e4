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

die() { printf 'error: %s\n' "$*" >&2; exit 1; }

export HOME="${HOME:-$(cd ~ && pwd)}"
if ! command -v cargo >/dev/null && [ -x "$HOME/.cargo/bin/cargo" ]; then
  PATH="$HOME/.cargo/bin:$PATH"
fi
command -v cargo >/dev/null || die "cargo not found: install a Rust toolchain (1.77 or later)"

have_package() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
is_root() { [ "$(id -u)" = 0 ]; }

crate=librust-tokio-dev
registry="${PINFUT_REGISTRY:-}"
if [ -z "$registry" ]; then
  registry=crates-io
  if command -v dpkg-query >/dev/null && { have_package "$crate" || is_root; }; then registry=debian; fi
fi

missing=()
command -v "${CXX:-c++}" >/dev/null || missing+=(g++)
if [ "$registry" = debian ] && ! have_package "$crate"; then missing+=("$crate"); fi
if [ "${#missing[@]}" -gt 0 ]; then
  if is_root && command -v apt-get >/dev/null; then
    echo "installing: ${missing[*]}" >&2
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq </dev/null
    apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null >&2
  else
    die "missing packages: ${missing[*]} (install them, or run this script as root)"
  fi
fi

# Debian's crates are reached through a cargo home of this script's own, so
# that nothing outside this run is redirected.
cargo=(cargo)
if [ "$registry" = debian ]; then
  cargo_home="$root/target/debian-cargo-home"
  mkdir -p "$cargo_home"
  cat >"$cargo_home/config.toml" <<'TOML'
[source.crates-io]
replace-with = "debian"

[source.debian]
directory = "/usr/share/cargo/registry"

[net]
offline = true
TOML
  cargo=(env "CARGO_HOME=$cargo_home" cargo)
fi

cd "$root/examples/kv-store"
exec "${cargo[@]}" run -- "$@"
