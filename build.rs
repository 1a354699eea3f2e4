//! Compiles the C++ engine under `src/` into a static library and links it,
//! with the C++ runtime, into the macro; writes the C ABI's format
//! (`src/bridge/records.def`) as Rust constants for `src/lib.rs`; tells
//! `src/lib.rs` whether the compiler is a nightly one.
//!
//! The sources are compiled as two unity translation units, each
//! `#include`-ing its share of them (see `FIRST_UNIT_DIRS`), side by side when
//! cargo allows two jobs: the standard headers, and the templates every
//! source instantiates, are compiled twice instead of once per source. The
//! split is by folder, so that the files that call each other in the hottest
//! loops share a unit. From four jobs on, each unit is cut in two at half
//! its bytes (`SPLIT_HALVES_FROM_JOBS`), so that the engine's wall time
//! shrinks where cores are free; there are just these two layouts.
//!
//! Every clean build compiles this script before anything else can start,
//! and cargo compiles it unoptimised: it is written to compile quickly.
//! Every generic function and every type it uses is monomorphised and
//! compiled for this one use (a standard iterator adapter or string search
//! costs more to compile than the loop it saves), so it works on strings,
//! paths and bytes with plain loops, and runs the compilers as child
//! processes, without threads.
//!
//! Environment: `CXX` (default `c++`), `CXXFLAGS` (appended after ours), `AR`
//! (default `ar`), `PINFUT_CXXSTDLIB` (the C++ runtime to link, default
//! `stdc++`, or `c++` on Apple and BSD targets; empty for none),
//! `PINFUT_PER_FILE` (set to compile every source on its own instead, to see
//! that each one compiles alone).

use std::env;
use std::ffi::{OsStr, OsString};
use std::fs;
use std::path::{Path, PathBuf};
use std::process::{self, Child, Command, Stdio};

/// Sources that are not part of the engine: unit tests, fuzzers,
/// benchmarks and the checks they run live beside the code they exercise.
const NOT_ENGINE: [&str; 4] = ["_test.cpp", "_fuzz.cpp", "_bench.cpp", "_check.cpp"];

/// Directories of `src` the macro does without: the lexer turns source text
/// into tokens for the tools and the tests, while the macro gets its tokens
/// from the compiler.
const NOT_IN_MACRO: [&str; 1] = ["lexer"];

/// Folders of `src` whose sources make the first unit: the tokens, the
/// syntax tree and its parser, which call each other in the hottest loops.
/// Every other source, in any folder, goes to the second unit with the
/// macro's passes, the C ABI and the token builder. The two cost about the
/// same to compile.
const FIRST_UNIT_DIRS: [&str; 2] = ["syntax", "token"];

/// Sources of those folders that go to the second unit all the same. The
/// printer copies a leaf with one inline push, which GCC inlines there but
/// not beside the parser's many calls (3% of the engine's instructions).
const SECOND_UNIT_FILES: [&str; 1] = ["print.cpp"];

/// From this many jobs on, each of the two units is compiled as two, side
/// by side: the engine's wall time falls to about two thirds, for a quarter
/// more compile instructions in all (and, as measured, a 3% faster engine).
/// At two or three jobs the four would queue, so the two stay whole there.
const SPLIT_HALVES_FROM_JOBS: usize = 4;

/// Optimised whatever the cargo profile: the engine runs on every
/// compilation of every crate that uses the macro. GCC's `-O1` with the
/// inlining of small functions compiles in 70% of the instructions of
/// `-O2`, for 3% more instructions in the engine; plain `-O1` costs as much
/// to compile and loses 8% (docs/PERFORMANCE.md).
const GCC_OPTIMISATION: [&str; 2] = ["-O1", "-finline-small-functions"];

/// Clang has no such flag; it keeps its `-O2`.
const CLANG_OPTIMISATION: [&str; 1] = ["-O2"];

/// The engine reports failures as values and never throws; without
/// exception tables it compiles about a sixth faster. Running out of memory
/// then aborts, as it does in Rust.
const NO_EXCEPTIONS: &str = "-fno-exceptions";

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

    // Asked now, answered once the engine is compiling.
    let rustc_version = start_version_query(&program("RUSTC", "rustc"));
    let cxx = program("CXX", "c++");
    let cxx_version = start_version_query(&cxx);

    for var in &WATCHED_VARIABLES {
        println!("cargo::rerun-if-env-changed={var}");
    }
    // Watch the engine only: naming `src` itself would rebuild the C++ on
    // every edit of src/lib.rs.
    let mut first = Vec::new();
    let mut second = Vec::new();
    for path in read_dir(&src) {
        let name = file_name(&path);
        if path.is_dir() {
            if is_one_of(name, &NOT_IN_MACRO) {
                continue;
            }
            println!("cargo::rerun-if-changed={}", path.display());
            let in_first = is_one_of(name, &FIRST_UNIT_DIRS);
            collect_sources(&path, in_first, &mut first, &mut second);
        } else if is_engine_file(name) {
            println!("cargo::rerun-if-changed={}", path.display());
            if ends_with(name, ".cpp") {
                second.push(path);
            }
        }
    }

    write_record_constants(&src, &out_dir);

    let mut jobs = 2;
    if let Ok(n) = env::var("NUM_JOBS") {
        jobs = n.parse().unwrap_or(1);
    }
    let units = if env::var_os("PINFUT_PER_FILE").is_some() {
        first.append(&mut second);
        first
    } else {
        let dir = out_dir.join("unity");
        create_dir(&dir);
        let mut groups = vec![first, second];
        if jobs >= SPLIT_HALVES_FROM_JOBS {
            let second_half_of_second = split_off_half(&mut groups[1]);
            let second_half_of_first = split_off_half(&mut groups[0]);
            groups.insert(1, second_half_of_first);
            groups.push(second_half_of_second);
        }
        let mut units = Vec::new();
        for group in &groups {
            let path = dir.join(format!("engine-{}.cpp", units.len()));
            units.push(write_unity_unit(group, &src, path));
        }
        units
    };
    let clang = contains(&finish_version_query(cxx_version), "clang");
    let objects = compile_all(&cxx, clang, &units, &src, &out_dir, jobs);
    let library = out_dir.join("libpinfut_engine.a");
    archive(&library, &objects);

    println!("cargo::rustc-link-search=native={}", out_dir.display());
    println!("cargo::rustc-link-lib=static=pinfut_engine");
    let runtime = match env::var("PINFUT_CXXSTDLIB") {
        Ok(name) => name,
        Err(_) => String::from(default_runtime()),
    };
    if !runtime.is_empty() {
        println!("cargo::rustc-link-lib={runtime}");
    }

    // `Span::join` is only available on nightly compilers, behind a feature.
    println!("cargo::rustc-check-cfg=cfg(pinfut_nightly)");
    let version = finish_version_query(rustc_version);
    if contains(&version, "-nightly") || contains(&version, "-dev") {
        println!("cargo::rustc-cfg=pinfut_nightly");
    }
}

/// Writes the facts of the C ABI's byte format that the Rust layer uses
/// (record tags, span, delimiter and spacing codes, the characters of
/// punctuation and call-site text, the largest input record's fixed part)
/// from `src/bridge/records.def` into `OUT_DIR/records.rs`, so that the
/// format is written down once for both languages. An entry is a line that
/// starts with its macro's name.
fn write_record_constants(src: &Path, out_dir: &Path) {
    let path = src.join("bridge").join("records.def");
    let def = match fs::read_to_string(&path) {
        Ok(text) => text,
        Err(e) => fail(&format!("cannot read {}: {e}", path.display())),
    };
    let mut tags = String::new();
    let mut locations = String::new();
    let mut resolutions = String::new();
    let mut delimiters = String::new();
    let mut spacings = String::new();
    let mut rest = String::new();
    // By code, which must count from 0.
    let mut delimiter_names: Vec<&str> = Vec::new();
    let mut open_chars = String::new();
    let mut close_chars = String::new();
    let mut refused_starts = String::new();
    let mut never_joint = String::new();
    let mut input_header = 0;
    for line in def.lines() {
        let Some((name, args, _)) = def_entry(line) else {
            continue;
        };
        let constant = |args: &[&str]| {
            format!(
                "    pub const {}: u8 = {};\n",
                upper_snake(args[0]),
                args[1]
            )
        };
        match (name, args.len()) {
            ("PINFUT_RECORD", 5) => {
                tags.push_str(&constant(&args));
                if args[2] == "Both" {
                    // The tag, then the fields: a text counts its length.
                    let mut bytes = 1;
                    let mut fields = args[4];
                    while let Some((_, field, end)) = def_entry(fields) {
                        let small = ["Flag", "Char", "Spacing", "Delimiter"];
                        bytes += if field.len() == 2 && is_one_of(field[1], &small) {
                            1
                        } else {
                            4
                        };
                        fields = &fields[end..];
                        fields = &fields[skip_spaces(fields.as_bytes(), 0)..];
                    }
                    input_header = input_header.max(bytes);
                }
            }
            ("PINFUT_SPAN_LOCATION", 3) => locations.push_str(&constant(&args)),
            ("PINFUT_SPAN_RESOLUTION", 2) => resolutions.push_str(&constant(&args)),
            ("PINFUT_CONSTANT", 2) => {
                rest.push_str(&format!(
                    "pub const {}: u32 = {};\n",
                    upper_snake(args[0]),
                    args[1]
                ));
            }
            ("PINFUT_DELIMITER", 4) => {
                if args[1] != delimiter_names.len().to_string() {
                    fail("records.def: delimiter codes must count from 0");
                }
                delimiters.push_str(&constant(&args));
                delimiter_names.push(args[0]);
                open_chars.push_str(&format!("{}, ", byte_literal(args[2])));
                close_chars.push_str(&format!("{}, ", byte_literal(args[3])));
            }
            ("PINFUT_SPACING", 2) => spacings.push_str(&constant(&args)),
            ("PINFUT_CHARS", 2) => rest.push_str(&format!(
                "pub const {}_CHARS: &[u8] = b{};\n",
                upper_snake(args[0]),
                args[1]
            )),
            ("PINFUT_TEXT_REFUSED_START", 2) => refused_starts.push_str(&format!(
                "({}, {}), ",
                byte_literal(args[0]),
                byte_literal(args[1])
            )),
            ("PINFUT_TEXT_NEVER_JOINT", 1) => {
                never_joint.push_str(&format!("{}, ", byte_literal(args[0])));
            }
            _ => fail(&format!("records.def: cannot read `{line}`")),
        }
    }
    let mut out = String::from("// Generated by build.rs from src/bridge/records.def.\n");
    for (module, constants) in [
        ("tag", &tags),
        ("location", &locations),
        ("resolution", &resolutions),
        ("delimiter", &delimiters),
        ("spacing", &spacings),
    ] {
        out.push_str(&format!("pub mod {module} {{\n{constants}}}\n"));
    }
    out.push_str(&rest);
    let count = delimiter_names.len();
    out.push_str(&format!(
        "pub const DELIMITERS: [::proc_macro::Delimiter; {count}] = ["
    ));
    for name in &delimiter_names {
        out.push_str(&format!("::proc_macro::Delimiter::{name}, "));
    }
    out.push_str(&format!(
        "];\npub const OPEN_CHARS: [u8; {count}] = [{open_chars}];\n\
         pub const CLOSE_CHARS: [u8; {count}] = [{close_chars}];\n\
         pub const TEXT_REFUSED_STARTS: &[(u8, u8)] = &[{refused_starts}];\n\
         pub const TEXT_NEVER_JOINT: &[u8] = &[{never_joint}];\n\
         pub const MAX_INPUT_RECORD_HEADER: usize = {input_header};\n"
    ));
    write_if_changed(&out_dir.join("records.rs"), &out);
}

/// The macro name, the arguments and the end of an entry of records.def (a
/// line that starts with `PINFUT_`), its arguments split at the commas
/// outside quotes and parentheses.
fn def_entry(line: &str) -> Option<(&str, Vec<&str>, usize)> {
    let bytes = line.as_bytes();
    if !bytes.starts_with(b"PINFUT_") {
        return None;
    }
    let mut open = 0;
    while bytes[open] != b'(' {
        open += 1;
        if open == bytes.len() {
            return None;
        }
    }
    let mut args = Vec::new();
    let mut depth = 0;
    let mut quote = 0;
    let mut start = open + 1;
    let mut i = start;
    while i < bytes.len() {
        let b = bytes[i];
        if quote != 0 {
            if b == b'\\' {
                i += 1;
            } else if b == quote {
                quote = 0;
            }
        } else if b == b'\'' || b == b'"' {
            quote = b;
        } else if b == b'(' {
            depth += 1;
        } else if b == b')' && depth > 0 {
            depth -= 1;
        } else if (b == b',' || b == b')') && depth == 0 {
            // Arguments are ASCII: trimmed by bytes.
            let mut end = i;
            start = skip_spaces(bytes, start);
            while end > start && bytes[end - 1] == b' ' {
                end -= 1;
            }
            args.push(&line[start..end]);
            start = i + 1;
            if b == b')' {
                return Some((&line[..open], args, i + 1));
            }
        }
        i += 1;
    }
    None
}

fn skip_spaces(bytes: &[u8], mut at: usize) -> usize {
    while at < bytes.len() && bytes[at] == b' ' {
        at += 1;
    }
    at
}

/// `InputRun` as `INPUT_RUN`.
fn upper_snake(name: &str) -> String {
    let mut out = String::new();
    let mut after_lower = false;
    for &b in name.as_bytes() {
        if b.is_ascii_uppercase() && after_lower {
            out.push('_');
        }
        after_lower = b.is_ascii_lowercase();
        out.push(char::from(b.to_ascii_uppercase()));
    }
    out
}

/// A C character literal (`'('`) or 0 as a Rust byte.
fn byte_literal(c: &str) -> String {
    if c.as_bytes().first() == Some(&b'\'') {
        format!("b{c}")
    } else {
        String::from(c)
    }
}

fn write_if_changed(path: &Path, text: &str) {
    if let Ok(old) = fs::read_to_string(path) {
        if old == text {
            return;
        }
    }
    if let Err(e) = fs::write(path, text) {
        fail(&format!("cannot write {}: {e}", path.display()));
    }
}

fn required(var: &str) -> OsString {
    match env::var_os(var) {
        Some(value) => value,
        None => fail(&format!("cargo sets {var}")),
    }
}

/// The program named by the environment variable `var`, else `default`.
fn program(var: &str, default: &str) -> OsString {
    match env::var_os(var) {
        Some(value) => value,
        None => OsString::from(default),
    }
}

fn start_version_query(program: &OsStr) -> Option<Child> {
    let mut command = Command::new(program);
    command.arg("--version");
    command.stdout(Stdio::piped());
    command.stderr(Stdio::null());
    command.spawn().ok()
}

/// What the query printed; empty when it could not run or failed.
fn finish_version_query(query: Option<Child>) -> Vec<u8> {
    if let Some(child) = query {
        if let Ok(output) = child.wait_with_output() {
            if output.status.success() {
                return output.stdout;
            }
        }
    }
    Vec::new()
}

fn default_runtime() -> &'static str {
    match env::var("CARGO_CFG_TARGET_OS").as_deref() {
        Ok("macos" | "ios" | "freebsd" | "openbsd" | "netbsd" | "dragonfly") => "c++",
        _ => "stdc++",
    }
}

fn ends_with(text: &str, suffix: &str) -> bool {
    text.len() >= suffix.len() && text.as_bytes()[text.len() - suffix.len()..] == *suffix.as_bytes()
}

fn contains(text: &[u8], needle: &str) -> bool {
    let needle = needle.as_bytes();
    let mut start = 0;
    while start + needle.len() <= text.len() {
        if text[start..start + needle.len()] == *needle {
            return true;
        }
        start += 1;
    }
    false
}

fn is_one_of(name: &str, names: &[&str]) -> bool {
    for candidate in names {
        if name == *candidate {
            return true;
        }
    }
    false
}

fn file_name(path: &Path) -> &str {
    match path.file_name() {
        Some(name) => name.to_str().unwrap_or(""),
        None => "",
    }
}

fn is_engine_file(name: &str) -> bool {
    if !(ends_with(name, ".cpp") || ends_with(name, ".h") || ends_with(name, ".def")) {
        return false;
    }
    for suffix in NOT_ENGINE {
        if ends_with(name, suffix) {
            return false;
        }
    }
    true
}

/// The entries of `dir`, sorted.
fn read_dir(dir: &Path) -> Vec<PathBuf> {
    let entries = match fs::read_dir(dir) {
        Ok(entries) => entries,
        Err(e) => fail(&format!("cannot read {}: {e}", dir.display())),
    };
    let mut paths = Vec::new();
    for entry in entries {
        // A source skipped here would surface as a link error far away.
        match entry {
            Ok(entry) => paths.push(entry.path()),
            Err(e) => fail(&format!("cannot read {}: {e}", dir.display())),
        }
    }
    // An insertion sort: the lists are a few dozen paths.
    for i in 1..paths.len() {
        let mut j = i;
        while j > 0 && paths[j] < paths[j - 1] {
            paths.swap(j, j - 1);
            j -= 1;
        }
    }
    paths
}

fn create_dir(dir: &Path) {
    if let Err(e) = fs::create_dir_all(dir) {
        fail(&format!("cannot create {}: {e}", dir.display()));
    }
}

/// Adds the engine sources under `dir` to `first` when `in_first` (but those
/// named in `SECOND_UNIT_FILES`), else to `second`.
fn collect_sources(
    dir: &Path,
    in_first: bool,
    first: &mut Vec<PathBuf>,
    second: &mut Vec<PathBuf>,
) {
    for path in read_dir(dir) {
        let name = file_name(&path);
        if path.is_dir() {
            collect_sources(&path, in_first, first, second);
        } else if is_engine_file(name) && ends_with(name, ".cpp") {
            if in_first && !is_one_of(name, &SECOND_UNIT_FILES) {
                first.push(path);
            } else {
                second.push(path);
            }
        }
    }
}

/// Moves the sources of `sources` after about half its bytes into a list of
/// their own, keeping their order; returns that list.
fn split_off_half(sources: &mut Vec<PathBuf>) -> Vec<PathBuf> {
    let mut sizes = Vec::new();
    let mut total = 0;
    for source in sources.iter() {
        let size = match fs::metadata(source) {
            Ok(metadata) => metadata.len(),
            Err(_) => 0,
        };
        sizes.push(size);
        total += size;
    }
    let mut at = 0;
    let mut so_far = 0;
    while at < sizes.len() && so_far < total / 2 {
        so_far += sizes[at];
        at += 1;
    }
    sources.split_off(at)
}

/// Writes the unity source `path`, including `sources` (paths under `src`);
/// rewrites it only when its text changes. Returns `path`.
fn write_unity_unit(sources: &[PathBuf], src: &Path, path: PathBuf) -> PathBuf {
    let mut text = String::from("// Generated by build.rs: engine sources compiled as one unit.\n");
    for source in sources {
        let relative = source.strip_prefix(src).unwrap_or(source);
        text.push_str("#include \"");
        // Relative to the include directory, with `/` on every host.
        for c in relative.to_string_lossy().chars() {
            text.push(if cfg!(windows) && c == '\\' { '/' } else { c });
        }
        text.push_str("\"\n");
    }
    write_if_changed(&path, &text);
    path
}

/// Runs one compiler per source, at most `jobs` at once, in order.
fn compile_all(
    cxx: &OsStr,
    clang: bool,
    sources: &[PathBuf],
    include: &Path,
    out_dir: &Path,
    jobs: usize,
) -> Vec<PathBuf> {
    let extra = env::var("CXXFLAGS").unwrap_or_default();
    let optimisation: &[&str] = if clang {
        &CLANG_OPTIMISATION
    } else {
        &GCC_OPTIMISATION
    };
    let object_dir = out_dir.join("engine");
    create_dir(&object_dir);

    let mut objects = Vec::new();
    // Compilers still running, oldest first, and their command lines.
    let mut running = Vec::new();
    let mut commands = Vec::new();
    let mut failures = String::new();
    for source in sources {
        if running.len() >= jobs.max(1) {
            let command: String = commands.remove(0);
            finish(running.remove(0), &command, &mut failures);
        }
        // The index keeps objects of equally named files apart.
        let name = file_name(source);
        let object = object_dir.join(format!(
            "{:03}-{}.o",
            objects.len(),
            &name[..name.len() - 4]
        ));
        let mut command = Command::new(cxx);
        command.arg("-std=c++20");
        for flag in optimisation {
            command.arg(flag);
        }
        command
            .arg(NO_EXCEPTIONS)
            .arg("-fPIC")
            .arg("-I")
            .arg(include);
        add_words(&mut command, &extra);
        command.arg("-c").arg(source).arg("-o").arg(&object);
        command.stdout(Stdio::piped());
        command.stderr(Stdio::piped());
        objects.push(object);
        match command.spawn() {
            Ok(child) => {
                running.push(child);
                commands.push(describe(&command));
            }
            // Every source would fail the same way: say once what is missing.
            Err(e) => {
                for mut child in running {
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
    while !running.is_empty() {
        let command: String = commands.remove(0);
        finish(running.remove(0), &command, &mut failures);
    }
    if !failures.is_empty() {
        fail(&format!("the C++ engine did not compile\n{failures}"));
    }
    objects
}

/// Adds the words of `text`, separated by ASCII whitespace, as arguments.
fn add_words(command: &mut Command, text: &str) {
    let bytes = text.as_bytes();
    let mut start = 0;
    for i in 0..=bytes.len() {
        if i == bytes.len() || bytes[i].is_ascii_whitespace() {
            if start < i {
                command.arg(&text[start..i]);
            }
            start = i + 1;
        }
    }
}

/// Waits for one compiler; forwards its warnings (which would otherwise
/// vanish with the build script's output), or adds its output to `failures`
/// when it failed.
fn finish(child: Child, command: &str, failures: &mut String) {
    let output = match child.wait_with_output() {
        Ok(output) => output,
        Err(e) => {
            failures.push_str(&format!("\n$ {command}\ncannot wait for it: {e}\n"));
            return;
        }
    };
    let stderr = String::from_utf8_lossy(&output.stderr);
    if !output.status.success() {
        failures.push_str(&format!(
            "\n$ {command}\n{stderr}{}",
            String::from_utf8_lossy(&output.stdout)
        ));
        return;
    }
    let bytes = stderr.as_bytes();
    let mut start = 0;
    let mut blank = true;
    for i in 0..=bytes.len() {
        if i == bytes.len() || bytes[i] == b'\n' {
            if !blank {
                println!("cargo::warning={}", &stderr[start..i]);
            }
            start = i + 1;
            blank = true;
        } else if !bytes[i].is_ascii_whitespace() {
            blank = false;
        }
    }
}

fn archive(library: &Path, objects: &[PathBuf]) {
    // `ar` adds to an existing archive; start afresh so that objects of
    // removed sources do not linger.
    let _ = fs::remove_file(library);
    let mut command = Command::new(program("AR", "ar"));
    command.arg("crs").arg(library);
    for object in objects {
        command.arg(object);
    }
    match command.output() {
        Ok(output) if output.status.success() => {}
        Ok(output) => fail(&format!(
            "archiving the engine failed\n$ {}\n{}{}",
            describe(&command),
            String::from_utf8_lossy(&output.stderr),
            String::from_utf8_lossy(&output.stdout)
        )),
        Err(e) => fail(&format!("cannot run {}: {e}", describe(&command))),
    }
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
