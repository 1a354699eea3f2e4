//! Compiles the C++ engine under `src/` into a static library and links it,
//! with the C++ runtime, into the macro; writes the C ABI's format
//! (`src/bridge/records.def`) as Rust constants for `src/records.rs`
//! (`records`); tells `src/lib.rs` whether the compiler is a nightly one.
//!
//! The steps, each in a module of `engine_build/`: find the host's C++ toolchain
//! (`toolchain`, and `visual_studio` for MSVC outside a developer
//! environment), lay the sources out as translation units (`units`), compile
//! and archive them (`compile`). Every clean build compiles this script
//! before anything else can start, and cargo compiles it unoptimised: it is
//! written to compile quickly. Every generic function and every type it
//! uses is monomorphised and compiled for this one use, so it works on
//! strings, paths and bytes with plain loops (`support`), and runs the
//! compilers as child processes, without threads.
//!
//! Environment: `CXX` (the compiler; by default `c++`, `g++` with MinGW-w64,
//! and with MSVC `cl.exe` from the developer environment or the newest
//! Visual Studio), `CXXFLAGS` (appended after ours), `AR` (by default `ar`,
//! or `lib.exe` for MSVC), `PINFUT_CXXSTDLIB` (the C++ runtime to link, as
//! `cargo::rustc-link-lib` takes it: default `stdc++`, `c++` on Apple and
//! BSD hosts, none with MSVC; empty for none), `PINFUT_PER_FILE` (set to
//! compile every source on its own instead, to see that each one compiles
//! alone).

#[path = "engine_build/compile.rs"]
mod compile;
#[path = "engine_build/records.rs"]
mod records;
#[path = "engine_build/support.rs"]
mod support;
#[path = "engine_build/toolchain.rs"]
mod toolchain;
#[path = "engine_build/units.rs"]
mod units;
#[path = "engine_build/visual_studio.rs"]
mod visual_studio;

use std::path::PathBuf;

use support::{contains, fail, finish_query, start_version_query, var, var_string};
use toolchain::Host;

const WATCHED_VARIABLES: [&str; 5] = [
    "CXX",
    "CXXFLAGS",
    "AR",
    "PINFUT_CXXSTDLIB",
    "PINFUT_PER_FILE",
];

fn main() {
    let src = PathBuf::from(required("CARGO_MANIFEST_DIR")).join("src");
    let out_dir = PathBuf::from(required("OUT_DIR"));
    for var in &WATCHED_VARIABLES {
        println!("cargo::rerun-if-env-changed={var}");
    }
    let host = Host::from_cargo();

    // Asked now, answered once the engine is compiling.
    let rustc_version = start_version_query(&var("RUSTC").unwrap_or_else(|| "rustc".into()));
    let toolchain = toolchain::start_discovery(&host, &out_dir);

    records::write_record_constants(&src, &out_dir);

    let [mut first, mut second] = units::engine_sources(&src);
    let units = if var("PINFUT_PER_FILE").is_some() {
        first.append(&mut second);
        first
    } else {
        units::write_unity_units([first, second], &src, &out_dir.join("unity"))
    };
    let toolchain = toolchain.finish();
    // How many compilers run at once; the layout does not depend on it.
    let jobs = var_string("NUM_JOBS").parse().unwrap_or(2);
    let objects = compile::compile_all(&toolchain, &host, &units, &src, &out_dir, jobs);
    compile::archive(
        &toolchain,
        &out_dir.join(host.library_file("pinfut_engine")),
        &objects,
    );

    println!("cargo::rustc-link-search=native={}", out_dir.display());
    println!("cargo::rustc-link-lib=static=pinfut_engine");
    let runtime = match std::env::var("PINFUT_CXXSTDLIB") {
        Ok(name) => name,
        Err(_) => String::from(host.default_runtime()),
    };
    if !runtime.is_empty() {
        println!("cargo::rustc-link-lib={runtime}");
    }

    // `Span::join` is only available on nightly compilers, behind a feature.
    println!("cargo::rustc-check-cfg=cfg(pinfut_nightly)");
    let version = finish_query(rustc_version);
    if contains(&version, "-nightly") || contains(&version, "-dev") {
        println!("cargo::rustc-cfg=pinfut_nightly");
    }
}

fn required(var: &str) -> std::ffi::OsString {
    match std::env::var_os(var) {
        Some(value) => value,
        None => fail(&format!("cargo sets {var}")),
    }
}
