//! The engine's sources and the translation units they are compiled as.
//!
//! The sources are compiled as four unity units, each `#include`-ing its
//! share of them: the standard headers, and the templates every source
//! instantiates, are compiled four times instead of once per source. The
//! split is by folder, so that the files that call each other in the
//! hottest loops share a unit: the tokens and the syntax tree with its
//! parser (`FIRST_GROUP_DIRS`) against everything else, each of the two
//! cut in two at half its bytes. The layout depends on the sources alone,
//! never on the number of jobs, so that every builder gets the same engine
//! from the same sources.

use std::fs;
use std::path::{Path, PathBuf};

use crate::support::{create_dir, ends_with, file_name, is_one_of, read_dir, write_if_changed};

/// Sources that are not part of the engine: unit tests, fuzzers,
/// benchmarks and the checks they run live beside the code they exercise.
const NOT_ENGINE: [&str; 4] = ["_test.cpp", "_fuzz.cpp", "_bench.cpp", "_check.cpp"];

/// Directories of `src` the macro does without: the lexer turns source text
/// into tokens for the tools and the tests, while the macro gets its tokens
/// from the compiler.
const NOT_IN_MACRO: [&str; 1] = ["lexer"];

/// Folders of `src` whose sources make the first group: the tokens, the
/// syntax tree and its parser, which call each other in the hottest loops.
/// Every other source, in any folder, goes to the second group with the
/// macro's passes, the C ABI and the token builder. The two cost about the
/// same to compile.
const FIRST_GROUP_DIRS: [&str; 2] = ["syntax", "token"];

/// Sources of those folders that go to the second group all the same. The
/// printer copies a leaf with one inline push, which GCC inlines there but
/// not beside the parser's many calls (3% of the engine's instructions).
const SECOND_GROUP_FILES: [&str; 1] = ["print.cpp"];

/// The engine's sources in their two groups, each in path order; prints
/// what cargo is to watch.
pub fn engine_sources(src: &Path) -> [Vec<PathBuf>; 2] {
    let mut first = Vec::new();
    let mut second = Vec::new();
    for path in read_dir(src) {
        let name = file_name(&path);
        if path.is_dir() {
            if is_one_of(name, &NOT_IN_MACRO) {
                continue;
            }
            // Watch the engine only: naming `src` itself would rebuild the
            // C++ on every edit of src/lib.rs.
            println!("cargo::rerun-if-changed={}", path.display());
            let in_first = is_one_of(name, &FIRST_GROUP_DIRS);
            collect_sources(&path, in_first, &mut first, &mut second);
        } else if is_engine_file(name) {
            println!("cargo::rerun-if-changed={}", path.display());
            if ends_with(name, ".cpp") {
                second.push(path);
            }
        }
    }
    [first, second]
}

/// Writes the unity sources into `dir` and returns their paths: each group
/// cut in two at half its bytes.
pub fn write_unity_units(groups: [Vec<PathBuf>; 2], src: &Path, dir: &Path) -> Vec<PathBuf> {
    create_dir(dir);
    let [mut first, mut second] = groups;
    let first_half_two = split_off_half(&mut first);
    let second_half_two = split_off_half(&mut second);
    let mut units = Vec::new();
    for group in [first, first_half_two, second, second_half_two] {
        let path = dir.join(format!("engine-{}.cpp", units.len()));
        write_unity_unit(&group, src, &path);
        units.push(path);
    }
    units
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

/// Adds the engine sources under `dir` to `first` when `in_first` (but those
/// named in `SECOND_GROUP_FILES`), else to `second`.
fn collect_sources(dir: &Path, in_first: bool, first: &mut Vec<PathBuf>, second: &mut Vec<PathBuf>) {
    for path in read_dir(dir) {
        let name = file_name(&path);
        if path.is_dir() {
            collect_sources(&path, in_first, first, second);
        } else if is_engine_file(name) && ends_with(name, ".cpp") {
            if in_first && !is_one_of(name, &SECOND_GROUP_FILES) {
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

/// Writes the unity source `path`, including `sources` (paths under `src`).
fn write_unity_unit(sources: &[PathBuf], src: &Path, path: &Path) {
    let mut text = String::from("// Generated by build.rs: engine sources compiled as one unit.\n");
    for source in sources {
        let relative = source.strip_prefix(src).unwrap_or(source);
        text.push_str("#include \"");
        // Relative to the include directory, with `/` on every host.
        for c in relative.to_string_lossy().chars() {
            text.push(if c == '\\' { '/' } else { c });
        }
        text.push_str("\"\n");
    }
    write_if_changed(path, &text);
}
