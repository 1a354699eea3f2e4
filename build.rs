//! Compiles the C++ engine under `src/` into a static library and links it,
//! with the C++ runtime, into the macro; tells `src/lib.rs` whether the
//! compiler is a nightly one.
//!
//! The sources are compiled as a few unity translation units, about one per
//! job cargo allows, each `#include`-ing a share of the sources balanced by
//! size: the standard headers, and the templates every source instantiates,
//! are then compiled a few times instead of once per source.
//!
//! Every clean build compiles this script before anything else can start,
//! so it is written to compile quickly: plain loops rather than iterator
//! chains and generic helpers (each of which is monomorphised and compiled
//! unoptimised for this one use), no threads, the compilers run as child
//! processes.
//!
//! Environment: `CXX` (default `c++`), `CXXFLAGS` (appended after ours), `AR`
//! (default `ar`), `PINFUT_CXXSTDLIB` (the C++ runtime to link, default
//! `stdc++`, or `c++` on Apple and BSD targets; empty for none),
//! `PINFUT_PER_FILE` (set to compile every source on its own instead, to see
//! that each one compiles alone).

use std::env;
use std::ffi::OsString;
use std::fs;
use std::io::Write;
use std::path::{Path, PathBuf};
use std::process::{self, Child, Command, Output, Stdio};

/// Sources that are not part of the engine: unit tests, fuzzers,
/// benchmarks and the checks they run live beside the code they exercise.
const NOT_ENGINE: [&str; 4] = ["_test.cpp", "_fuzz.cpp", "_bench.cpp", "_check.cpp"];

/// Directories of `src` the macro does without: the lexer turns source text
/// into tokens for the tools and the tests, while the macro gets its tokens
/// from the compiler.
const NOT_IN_MACRO: [&str; 1] = ["lexer"];

/// Optimised whatever the cargo profile: the engine runs on every
/// compilation of every crate that uses the macro. `-O1` would compile in
/// about two thirds of the time but run 5 to 10% slower.
const OPTIMISATION: &str = "-O2";

/// The engine reports failures as values and never throws; without
/// exception tables it compiles about a sixth faster. Running out of memory
/// then aborts, as it does in Rust.
const NO_EXCEPTIONS: &str = "-fno-exceptions";

fn main() {
    let manifest_dir = match env::var_os("CARGO_MANIFEST_DIR") {
        Some(dir) => PathBuf::from(dir),
        None => fail("cargo sets CARGO_MANIFEST_DIR"),
    };
    let out_dir = match env::var_os("OUT_DIR") {
        Some(dir) => PathBuf::from(dir),
        None => fail("cargo sets OUT_DIR"),
    };
    let src = manifest_dir.join("src");

    // Asked now, answered once the engine is compiling.
    let version = start_version_query();

    for var in [
        "CXX",
        "CXXFLAGS",
        "AR",
        "PINFUT_CXXSTDLIB",
        "PINFUT_PER_FILE",
    ] {
        println!("cargo::rerun-if-env-changed={var}");
    }
    // Watch the engine only: naming `src` itself would rebuild the C++ on
    // every edit of src/lib.rs.
    let mut sources = Vec::new();
    for path in read_dir(&src) {
        if path.is_dir() {
            if is_named_in(&path, &NOT_IN_MACRO) {
                continue;
            }
            println!("cargo::rerun-if-changed={}", path.display());
            collect_sources(&path, &mut sources);
        } else if is_engine_file(&path) {
            println!("cargo::rerun-if-changed={}", path.display());
            if is_cpp(&path) {
                sources.push(path);
            }
        }
    }
    sort_paths(&mut sources);

    let mut jobs = 0;
    if let Ok(n) = env::var("NUM_JOBS") {
        jobs = n.parse().unwrap_or(0);
    }
    if jobs == 0 {
        jobs = std::thread::available_parallelism().map_or(1, usize::from);
    }
    let units = if env::var_os("PINFUT_PER_FILE").is_some() {
        sources
    } else {
        write_unity_units(&sources, &src, &out_dir.join("unity"), jobs)
    };
    let objects = compile_all(&units, &src, &out_dir, jobs);
    let library = out_dir.join("libpinfut_engine.a");
    archive(&library, &objects);

    println!("cargo::rustc-link-search=native={}", out_dir.display());
    println!("cargo::rustc-link-lib=static=pinfut_engine");
    let runtime = match env::var("PINFUT_CXXSTDLIB") {
        Ok(name) => name,
        Err(_) => default_runtime().to_owned(),
    };
    if !runtime.is_empty() {
        println!("cargo::rustc-link-lib={runtime}");
    }

    finish_version_query(version);
}

/// `Span::join` is only available on nightly compilers, behind a feature.
fn start_version_query() -> Option<Child> {
    let rustc = env::var_os("RUSTC").unwrap_or_else(|| OsString::from("rustc"));
    let mut command = Command::new(rustc);
    command
        .arg("--version")
        .stdout(Stdio::piped())
        .stderr(Stdio::null());
    command.spawn().ok()
}

fn finish_version_query(version: Option<Child>) {
    println!("cargo::rustc-check-cfg=cfg(pinfut_nightly)");
    let mut nightly = false;
    if let Some(child) = version {
        if let Ok(output) = child.wait_with_output() {
            let text = String::from_utf8_lossy(&output.stdout);
            nightly =
                output.status.success() && (text.contains("-nightly") || text.contains("-dev"));
        }
    }
    if nightly {
        println!("cargo::rustc-cfg=pinfut_nightly");
    }
}

fn default_runtime() -> &'static str {
    match env::var("CARGO_CFG_TARGET_OS").as_deref() {
        Ok("macos" | "ios" | "freebsd" | "openbsd" | "netbsd" | "dragonfly") => "c++",
        _ => "stdc++",
    }
}

/// The entries of `dir`, sorted.
fn read_dir(dir: &Path) -> Vec<PathBuf> {
    let entries = match fs::read_dir(dir) {
        Ok(entries) => entries,
        Err(e) => fail(&format!("cannot read {}: {e}", dir.display())),
    };
    let mut paths = Vec::new();
    for entry in entries.flatten() {
        paths.push(entry.path());
    }
    sort_paths(&mut paths);
    paths
}

/// An insertion sort: the lists are a few dozen paths, and the standard
/// library's sorts are a lot of code for this script's compile.
fn sort_paths(paths: &mut [PathBuf]) {
    for i in 1..paths.len() {
        let mut j = i;
        while j > 0 && paths[j] < paths[j - 1] {
            paths.swap(j, j - 1);
            j -= 1;
        }
    }
}

fn file_name(path: &Path) -> &str {
    match path.file_name() {
        Some(name) => name.to_str().unwrap_or(""),
        None => "",
    }
}

fn is_named_in(path: &Path, names: &[&str]) -> bool {
    let name = file_name(path);
    for candidate in names {
        if name == *candidate {
            return true;
        }
    }
    false
}

fn is_cpp(path: &Path) -> bool {
    file_name(path).ends_with(".cpp")
}

fn is_engine_file(path: &Path) -> bool {
    let name = file_name(path);
    if !(name.ends_with(".cpp") || name.ends_with(".h") || name.ends_with(".def")) {
        return false;
    }
    for suffix in NOT_ENGINE {
        if name.ends_with(suffix) {
            return false;
        }
    }
    true
}

fn collect_sources(dir: &Path, sources: &mut Vec<PathBuf>) {
    for path in read_dir(dir) {
        if path.is_dir() {
            collect_sources(&path, sources);
        } else if is_engine_file(&path) && is_cpp(&path) {
            sources.push(path);
        }
    }
}

fn file_size(path: &Path) -> u64 {
    match fs::metadata(path) {
        Ok(metadata) => metadata.len(),
        Err(_) => 0,
    }
}

/// Indices of `paths`, largest file first (ties in path order).
fn largest_first(paths: &[PathBuf]) -> Vec<usize> {
    let mut sizes = Vec::new();
    for path in paths {
        sizes.push(file_size(path));
    }
    let mut order: Vec<usize> = (0..paths.len()).collect();
    for i in 1..order.len() {
        let mut j = i;
        while j > 0 && sizes[order[j]] > sizes[order[j - 1]] {
            order.swap(j, j - 1);
            j -= 1;
        }
    }
    order
}

/// Writes `jobs` unity sources (fewer when there are fewer sources) into
/// `dir`, each including a share of `sources` (paths under `src`, sorted);
/// the shares are balanced by file size, largest first into the lightest
/// unit. A unit is rewritten only when its text changes. Returns the units'
/// paths.
fn write_unity_units(sources: &[PathBuf], src: &Path, dir: &Path, jobs: usize) -> Vec<PathBuf> {
    let count = jobs.clamp(1, sources.len().max(1));
    let mut totals = vec![0u64; count];
    let mut unit_of = vec![0; sources.len()];
    for i in largest_first(sources) {
        let mut lightest = 0;
        for unit in 1..count {
            if totals[unit] < totals[lightest] {
                lightest = unit;
            }
        }
        totals[lightest] += file_size(&sources[i]);
        unit_of[i] = lightest;
    }
    // In source order, so that a unit's text does not depend on size ties.
    let mut members: Vec<Vec<usize>> = vec![Vec::new(); count];
    for (i, &unit) in unit_of.iter().enumerate() {
        members[unit].push(i);
    }

    if let Err(e) = fs::create_dir_all(dir) {
        fail(&format!("cannot create {}: {e}", dir.display()));
    }
    let mut paths = Vec::new();
    for (unit, indices) in members.iter().enumerate() {
        let mut text =
            String::from("// Generated by build.rs: engine sources compiled as one unit.\n");
        for &i in indices.iter() {
            // Relative to the include directory, with `/` on every host.
            let relative = sources[i].strip_prefix(src).unwrap_or(&sources[i]);
            text.push_str("#include \"");
            for (n, component) in relative.components().enumerate() {
                if n > 0 {
                    text.push('/');
                }
                text.push_str(&component.as_os_str().to_string_lossy());
            }
            text.push_str("\"\n");
        }
        let path = dir.join(format!("engine-{unit}.cpp"));
        let unchanged = match fs::read_to_string(&path) {
            Ok(old) => old == text,
            Err(_) => false,
        };
        if !unchanged {
            if let Err(e) = fs::write(&path, text) {
                fail(&format!("cannot write {}: {e}", path.display()));
            }
        }
        paths.push(path);
    }
    paths
}

/// Runs one compiler per source, at most `jobs` at once.
fn compile_all(sources: &[PathBuf], include: &Path, out_dir: &Path, jobs: usize) -> Vec<PathBuf> {
    let cxx = env::var_os("CXX").unwrap_or_else(|| OsString::from("c++"));
    let extra = env::var("CXXFLAGS").unwrap_or_default();

    let object_dir = out_dir.join("engine");
    if let Err(e) = fs::create_dir_all(&object_dir) {
        fail(&format!("cannot create {}: {e}", object_dir.display()));
    }
    let mut objects = Vec::new();
    for (i, source) in sources.iter().enumerate() {
        // The index keeps objects of equally named files apart.
        let stem = file_name(source).trim_end_matches(".cpp");
        objects.push(object_dir.join(format!("{i:03}-{stem}.o")));
    }

    // Compilers still running, oldest first. The largest sources start
    // first, so that the longest compile does not start last; when `jobs`
    // are running, the oldest is waited for before the next starts.
    let mut running: Vec<(String, Child)> = Vec::new();
    let mut failures = String::new();
    for i in largest_first(sources) {
        if running.len() >= jobs.max(1) {
            let (command, child) = running.remove(0);
            finish(&command, child, &mut failures);
        }
        let mut command = Command::new(&cxx);
        command
            .args(["-std=c++20", OPTIMISATION, NO_EXCEPTIONS, "-fPIC", "-I"])
            .arg(include)
            .args(extra.split_whitespace())
            .arg("-c")
            .arg(&sources[i])
            .arg("-o")
            .arg(&objects[i])
            .stdout(Stdio::piped())
            .stderr(Stdio::piped());
        match command.spawn() {
            Ok(child) => running.push((describe(&command), child)),
            // Every source would fail the same way: say once what is missing.
            Err(e) => {
                for (_, mut child) in running.drain(..) {
                    let _ = child.kill();
                    let _ = child.wait();
                }
                fail(&format!(
                    "cannot run the C++ compiler `{}`: {e}\n\
                     The macro's engine is C++20: install g++ 12 or later \
                     (or clang 14 or later), or set CXX to the compiler to use.",
                    cxx.to_string_lossy()
                ));
            }
        }
    }
    for (command, child) in running {
        finish(&command, child, &mut failures);
    }
    if !failures.is_empty() {
        fail(&format!("the C++ engine did not compile\n{failures}"));
    }
    objects
}

/// Waits for one compiler; forwards its warnings, or adds its output to
/// `failures` when it failed.
fn finish(command: &str, child: Child, failures: &mut String) {
    match child.wait_with_output() {
        Ok(output) if output.status.success() => forward_warnings(&output),
        Ok(output) => failures.push_str(&format!("\n$ {command}\n{}", output_text(&output))),
        Err(e) => failures.push_str(&format!("\n$ {command}\ncannot wait for it: {e}\n")),
    }
}

fn archive(library: &Path, objects: &[PathBuf]) {
    // `ar` adds to an existing archive; start afresh so that objects of
    // removed sources do not linger.
    let _ = fs::remove_file(library);
    let ar = env::var_os("AR").unwrap_or_else(|| OsString::from("ar"));
    let mut command = Command::new(ar);
    command.arg("crs").arg(library).args(objects);
    match command.output() {
        Ok(output) if output.status.success() => {}
        Ok(output) => fail(&format!(
            "archiving the engine failed\n$ {}\n{}",
            describe(&command),
            output_text(&output)
        )),
        Err(e) => fail(&format!("cannot run {}: {e}", describe(&command))),
    }
}

/// Compiler warnings would otherwise vanish with the build script's output.
fn forward_warnings(output: &Output) {
    let mut stdout = std::io::stdout().lock();
    for line in String::from_utf8_lossy(&output.stderr).lines() {
        if !line.trim().is_empty() {
            let _ = writeln!(stdout, "cargo::warning={line}");
        }
    }
}

fn output_text(output: &Output) -> String {
    let mut text = String::from_utf8_lossy(&output.stderr).into_owned();
    text.push_str(&String::from_utf8_lossy(&output.stdout));
    text
}

fn describe(command: &Command) -> String {
    let mut text = command.get_program().to_string_lossy().into_owned();
    for arg in command.get_args() {
        text.push(' ');
        text.push_str(&arg.to_string_lossy());
    }
    text
}

/// Ends the build script with `message` on standard error, which cargo shows.
fn fail(message: &str) -> ! {
    eprintln!("error: {message}");
    process::exit(1);
}
