//! Compiles the C++ engine under `src/` into a static library and links it,
//! with the C++ runtime, into the macro; tells `src/lib.rs` whether the
//! compiler is a nightly one.
//!
//! The sources are compiled as a few unity translation units, about one per
//! job cargo allows, each `#include`-ing a share of the sources balanced by
//! size: the standard headers are then parsed a few times instead of once
//! per source, which is most of the compile time.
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
use std::process::{self, Command, Output};
use std::sync::atomic::{AtomicUsize, Ordering};
use std::sync::Mutex;
use std::thread;

/// Sources that are not part of the engine: unit tests, fuzzers and
/// benchmarks live beside the code they exercise.
const NOT_ENGINE: [&str; 3] = ["_test.cpp", "_fuzz.cpp", "_bench.cpp"];

/// Directories of `src` the macro does without: the lexer turns source text
/// into tokens for the tools and the tests, while the macro gets its tokens
/// from the compiler.
const NOT_IN_MACRO: [&str; 1] = ["lexer"];

fn main() {
    let manifest_dir =
        PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").expect("cargo sets CARGO_MANIFEST_DIR"));
    let out_dir = PathBuf::from(env::var_os("OUT_DIR").expect("cargo sets OUT_DIR"));
    let src = manifest_dir.join("src");

    detect_nightly();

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
    for entry in read_dir(&src) {
        let path = entry.path();
        if path.is_dir() {
            if NOT_IN_MACRO
                .iter()
                .any(|d| path.file_name().is_some_and(|n| n == *d))
            {
                continue;
            }
            println!("cargo::rerun-if-changed={}", path.display());
            collect_sources(&path, &mut sources);
        } else if is_engine_file(&path) {
            println!("cargo::rerun-if-changed={}", path.display());
            if path.extension().is_some_and(|e| e == "cpp") {
                sources.push(path);
            }
        }
    }
    sources.sort();

    let jobs = env::var("NUM_JOBS")
        .ok()
        .and_then(|n| n.parse::<usize>().ok())
        .or_else(|| thread::available_parallelism().ok().map(usize::from))
        .unwrap_or(1);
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
    let runtime = env::var("PINFUT_CXXSTDLIB").unwrap_or_else(|_| default_runtime().to_owned());
    if !runtime.is_empty() {
        println!("cargo::rustc-link-lib={runtime}");
    }
}

/// `Span::join` is only available on nightly compilers, behind a feature.
fn detect_nightly() {
    println!("cargo::rustc-check-cfg=cfg(pinfut_nightly)");
    let rustc = env::var_os("RUSTC").unwrap_or_else(|| OsString::from("rustc"));
    let version = Command::new(&rustc).arg("--version").output();
    let nightly = match version {
        Ok(output) if output.status.success() => {
            let text = String::from_utf8_lossy(&output.stdout);
            text.contains("-nightly") || text.contains("-dev")
        }
        _ => false,
    };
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

fn read_dir(dir: &Path) -> Vec<fs::DirEntry> {
    let entries =
        fs::read_dir(dir).unwrap_or_else(|e| fail(&format!("cannot read {}: {e}", dir.display())));
    let mut entries: Vec<_> = entries.filter_map(Result::ok).collect();
    entries.sort_by_key(fs::DirEntry::path);
    entries
}

fn is_engine_file(path: &Path) -> bool {
    let name = path.file_name().and_then(|n| n.to_str()).unwrap_or("");
    (name.ends_with(".cpp") || name.ends_with(".h") || name.ends_with(".def"))
        && !NOT_ENGINE.iter().any(|suffix| name.ends_with(suffix))
}

fn collect_sources(dir: &Path, sources: &mut Vec<PathBuf>) {
    for entry in read_dir(dir) {
        let path = entry.path();
        if path.is_dir() {
            collect_sources(&path, sources);
        } else if is_engine_file(&path) && path.extension().is_some_and(|e| e == "cpp") {
            sources.push(path);
        }
    }
}

/// Writes `jobs` unity sources (fewer when there are fewer sources) into
/// `dir`, each including a share of `sources` (paths under `src`); the shares
/// are balanced by file size, largest first into the lightest unit. A unit
/// is rewritten only when its text changes. Returns the units' paths.
fn write_unity_units(sources: &[PathBuf], src: &Path, dir: &Path, jobs: usize) -> Vec<PathBuf> {
    let count = jobs.clamp(1, sources.len().max(1));
    let mut by_size: Vec<(u64, &PathBuf)> = sources
        .iter()
        .map(|s| (fs::metadata(s).map_or(0, |m| m.len()), s))
        .collect();
    by_size.sort_by(|a, b| b.0.cmp(&a.0).then_with(|| a.1.cmp(b.1)));
    let mut units: Vec<(u64, Vec<&PathBuf>)> = vec![(0, Vec::new()); count];
    for (size, source) in by_size {
        let lightest = units
            .iter_mut()
            .min_by_key(|(total, _)| *total)
            .expect("at least one unit");
        lightest.0 += size;
        lightest.1.push(source);
    }

    fs::create_dir_all(dir)
        .unwrap_or_else(|e| fail(&format!("cannot create {}: {e}", dir.display())));
    let mut paths = Vec::new();
    for (i, (_, members)) in units.iter_mut().enumerate() {
        // Sorted, so that a unit's text does not depend on size ties.
        members.sort();
        let mut text =
            String::from("// Generated by build.rs: engine sources compiled as one unit.\n");
        for member in members.iter() {
            // Relative to the include directory, with `/` on every host.
            let relative = member.strip_prefix(src).unwrap_or(member);
            let parts: Vec<_> = relative
                .components()
                .map(|c| c.as_os_str().to_string_lossy())
                .collect();
            text.push_str(&format!("#include \"{}\"\n", parts.join("/")));
        }
        let path = dir.join(format!("engine-{i}.cpp"));
        if fs::read_to_string(&path).ok().as_deref() != Some(text.as_str()) {
            fs::write(&path, text)
                .unwrap_or_else(|e| fail(&format!("cannot write {}: {e}", path.display())));
        }
        paths.push(path);
    }
    paths
}

/// Runs one compiler per source, at most `jobs` at once.
fn compile_all(sources: &[PathBuf], include: &Path, out_dir: &Path, jobs: usize) -> Vec<PathBuf> {
    let cxx = env::var_os("CXX").unwrap_or_else(|| OsString::from("c++"));
    let extra: Vec<String> = env::var("CXXFLAGS")
        .map(|flags| flags.split_whitespace().map(str::to_owned).collect())
        .unwrap_or_default();
    let jobs = jobs.clamp(1, sources.len().max(1));

    let object_dir = out_dir.join("engine");
    fs::create_dir_all(&object_dir)
        .unwrap_or_else(|e| fail(&format!("cannot create {}: {e}", object_dir.display())));
    let objects: Vec<PathBuf> = sources
        .iter()
        .enumerate()
        .map(|(i, source)| {
            // The index keeps objects of equally named files apart.
            let stem = source
                .file_stem()
                .and_then(|s| s.to_str())
                .unwrap_or("source");
            object_dir.join(format!("{i:03}-{stem}.o"))
        })
        .collect();

    // Largest sources first, so that the longest compile does not start last.
    let mut order: Vec<usize> = (0..sources.len()).collect();
    order.sort_by_key(|&i| std::cmp::Reverse(fs::metadata(&sources[i]).map_or(0, |m| m.len())));

    let next = AtomicUsize::new(0);
    let failures = Mutex::new(Vec::new());
    thread::scope(|scope| {
        for _ in 0..jobs {
            scope.spawn(|| {
                while let Some(&i) = order.get(next.fetch_add(1, Ordering::Relaxed)) {
                    let source = &sources[i];
                    let mut command = Command::new(&cxx);
                    command
                        .args(["-std=c++20", "-O2", "-fPIC", "-I"])
                        .arg(include)
                        .args(&extra)
                        .arg("-c")
                        .arg(source)
                        .arg("-o")
                        .arg(&objects[i]);
                    match command.output() {
                        Ok(output) if output.status.success() => forward_warnings(&output),
                        Ok(output) => failures
                            .lock()
                            .unwrap()
                            .push((describe(&command), output_text(&output))),
                        Err(e) => failures
                            .lock()
                            .unwrap()
                            .push((describe(&command), format!("cannot run: {e}"))),
                    }
                }
            });
        }
    });

    let failures = failures.into_inner().unwrap();
    if !failures.is_empty() {
        let mut report = String::from("the C++ engine did not compile\n");
        for (command, text) in &failures {
            report.push_str(&format!("\n$ {command}\n{text}"));
        }
        fail(&report);
    }
    objects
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
