# Shared by the project's scripts; sourced, not run. Expects `set -euo
# pipefail` and `root` (the repository) to be set by the caller.

step() { printf '\n==> %s\n' "$*"; }
die() { printf 'error: %s\n' "$*" >&2; exit 1; }
have_package() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
is_root() { [ "$(id -u)" = 0 ]; }

# A bare environment may lack HOME (rustup needs it) or cargo's bin directory.
export HOME="${HOME:-$(cd ~ && pwd)}"
if ! command -v cargo >/dev/null && [ -x "$HOME/.cargo/bin/cargo" ]; then
  PATH="$HOME/.cargo/bin:$PATH"
fi

# install_missing PACKAGE...: installs them with apt-get when run as root,
# else stops with the list.
install_missing() {
  [ "$#" -gt 0 ] || { echo "all present"; return 0; }
  if is_root && command -v apt-get >/dev/null; then
    echo "installing: $*"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq </dev/null
    apt-get install -y -qq --no-install-recommends "$@" </dev/null
  else
    die "missing packages: $* (install them, or run this script as root)"
  fi
}

# The Debian packages of the crates the integration crate depends on.
integration_crates=(librust-tokio-dev librust-futures-dev librust-trybuild-dev librust-tracing-dev)

# choose_registry CRATE_PACKAGE...: sets `registry` to `debian` when those
# Debian packages of crates are installed (or can be, as root), else to
# `crates-io`; PINFUT_REGISTRY=debian|crates-io decides when set.
choose_registry() {
  registry="${PINFUT_REGISTRY:-}"
  [ -z "$registry" ] || return 0
  registry=crates-io
  command -v dpkg-query >/dev/null || return 0
  local all_there=yes package
  for package in "$@"; do have_package "$package" || all_there=no; done
  if [ "$all_there" = yes ] || is_root; then registry=debian; fi
}

# Sets `cargo` to the command that builds against the chosen registry:
# Debian's crates are reached through a cargo home of the scripts' own, so
# that nothing outside these runs (and nothing for users of the crate) is
# redirected; nested cargo (trybuild's) inherits the same CARGO_HOME.
use_registry() {
  cargo=(cargo)
  [ "$registry" = debian ] || return 0
  local cargo_home="$root/target/debian-cargo-home"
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
}
