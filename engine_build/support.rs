//! Small helpers on text, paths and processes, written as plain loops: cargo
//! compiles the build script unoptimised before anything else can start, and
//! a standard adapter costs more to compile than the loop it saves.

use std::ffi::{OsStr, OsString};
use std::fs;
use std::path::{Path, PathBuf};
use std::process::{self, Child, Command, Stdio};

pub fn ends_with(text: &str, suffix: &str) -> bool {
    text.len() >= suffix.len() && text.as_bytes()[text.len() - suffix.len()..] == *suffix.as_bytes()
}

pub fn contains(text: &[u8], needle: &str) -> bool {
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

pub fn is_one_of(name: &str, names: &[&str]) -> bool {
    for candidate in names {
        if name == *candidate {
            return true;
        }
    }
    false
}

pub fn file_name(path: &Path) -> &str {
    match path.file_name() {
        Some(name) => name.to_str().unwrap_or(""),
        None => "",
    }
}

/// The variable's value, when set and not empty.
pub fn var(name: &str) -> Option<OsString> {
    match std::env::var_os(name) {
        Some(value) if !value.is_empty() => Some(value),
        _ => None,
    }
}

pub fn var_string(name: &str) -> String {
    std::env::var(name).unwrap_or_default()
}

/// The entries of `dir`, sorted.
pub fn read_dir(dir: &Path) -> Vec<PathBuf> {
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

pub fn create_dir(dir: &Path) {
    if let Err(e) = fs::create_dir_all(dir) {
        fail(&format!("cannot create {}: {e}", dir.display()));
    }
}

/// Writes `text` to `path` unless it already holds it, so that an unchanged
/// file keeps its time stamp.
pub fn write_if_changed(path: &Path, text: &str) {
    if let Ok(old) = fs::read_to_string(path) {
        if old == text {
            return;
        }
    }
    if let Err(e) = fs::write(path, text) {
        fail(&format!("cannot write {}: {e}", path.display()));
    }
}

/// `name` in one of the directories of `path` (a `PATH` value).
pub fn find_in_path(path: &OsStr, name: &str) -> Option<PathBuf> {
    for dir in std::env::split_paths(path) {
        let candidate = dir.join(name);
        if candidate.is_file() {
            return Some(candidate);
        }
    }
    None
}

/// Starts `program --version`, to be read by `finish_query`.
pub fn start_version_query(program: &OsStr) -> Option<Child> {
    let mut command = Command::new(program);
    command.arg("--version");
    start_query(command)
}

pub fn start_query(mut command: Command) -> Option<Child> {
    command.stdin(Stdio::null());
    command.stdout(Stdio::piped());
    command.stderr(Stdio::null());
    command.spawn().ok()
}

/// What the query printed; empty when it could not run or failed.
pub fn finish_query(query: Option<Child>) -> Vec<u8> {
    if let Some(child) = query {
        if let Ok(output) = child.wait_with_output() {
            if output.status.success() {
                return output.stdout;
            }
        }
    }
    Vec::new()
}

/// The lines of `text`, without their line ends (`\n` or `\r\n`), blank
/// ones left out.
pub fn lines(text: &str) -> Vec<&str> {
    let bytes = text.as_bytes();
    let mut lines = Vec::new();
    let mut start = 0;
    let mut blank = true;
    for i in 0..=bytes.len() {
        if i == bytes.len() || bytes[i] == b'\n' {
            let mut end = i;
            if end > start && bytes[end - 1] == b'\r' {
                end -= 1;
            }
            if !blank {
                lines.push(&text[start..end]);
            }
            start = i + 1;
            blank = true;
        } else if !bytes[i].is_ascii_whitespace() {
            blank = false;
        }
    }
    lines
}

/// Adds the words of `text`, separated by ASCII whitespace, as arguments.
pub fn add_words(command: &mut Command, text: &str) {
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

pub fn describe(command: &Command) -> String {
    let mut text = command.get_program().to_string_lossy().into_owned();
    for arg in command.get_args() {
        text.push(' ');
        text.push_str(&arg.to_string_lossy());
    }
    text
}

/// Ends the build script with `message` on standard error, which cargo shows.
pub fn fail(message: &str) -> ! {
    eprintln!("error: {message}");
    process::exit(1);
}
