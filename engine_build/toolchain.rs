//! The host the macro is built for, and the C++ toolchain that builds its
//! engine there: which compiler, how to speak to it, which archiver, and
//! the environment they need.
//!
//! A proc-macro crate is compiled for the host cargo runs on, so cargo's
//! `CARGO_CFG_TARGET_*` describe this very machine. Two ways of speaking to
//! a compiler are known: a GCC-like driver (`g++`, `clang++`, Apple's
//! `c++`, MinGW-w64's `g++`) with `ar`, and the MSVC-like one (`cl.exe`,
//! `clang-cl`) with `lib.exe` (or `llvm-lib`).

use std::ffi::{OsStr, OsString};
use std::path::{Path, PathBuf};
use std::process::{Child, Command};

use crate::support::{self, contains, ends_with, fail, find_in_path, var, var_string};
use crate::visual_studio;

/// What cargo says about the host.
pub struct Host {
    pub os: String,
    /// `gnu`, `msvc`, `musl`, or empty (macOS).
    pub env: String,
    pub arch: String,
    /// Rust links the C runtime statically (`-C target-feature=+crt-static`).
    pub crt_static: bool,
}

impl Host {
    pub fn from_cargo() -> Host {
        // No other feature's name holds this one's.
        let crt_static = contains(
            var_string("CARGO_CFG_TARGET_FEATURE").as_bytes(),
            "crt-static",
        );
        Host {
            os: var_string("CARGO_CFG_TARGET_OS"),
            env: var_string("CARGO_CFG_TARGET_ENV"),
            arch: var_string("CARGO_CFG_TARGET_ARCH"),
            crt_static,
        }
    }

    pub fn is_msvc(&self) -> bool {
        self.env == "msvc"
    }

    pub fn is_windows(&self) -> bool {
        self.os == "windows"
    }

    /// The C++ runtime to link when `PINFUT_CXXSTDLIB` does not say:
    /// none with MSVC, whose objects name their runtime library themselves.
    pub fn default_runtime(&self) -> &'static str {
        if self.is_msvc() {
            return "";
        }
        match self.os.as_str() {
            "macos" | "ios" | "freebsd" | "openbsd" | "netbsd" | "dragonfly" => "c++",
            _ => "stdc++",
        }
    }

    /// The static library's file name, as the host's linker looks it up.
    pub fn library_file(&self, name: &str) -> String {
        if self.is_msvc() {
            format!("{name}.lib")
        } else {
            format!("lib{name}.a")
        }
    }
}

/// How a compiler takes its options.
#[derive(Clone, Copy, PartialEq)]
pub enum Dialect {
    Gcc,
    /// GCC's options but its own optimisation flags.
    Clang,
    /// `cl.exe` and `clang-cl`.
    Msvc,
}

pub struct Toolchain {
    pub compiler: OsString,
    pub dialect: Dialect,
    pub archiver: OsString,
    /// `lib.exe`'s options rather than `ar`'s.
    pub lib_style_archiver: bool,
    /// Variables the compiler and the archiver need beyond ours: a Visual
    /// Studio developer environment found by the build script.
    pub env: Vec<(OsString, OsString)>,
}

/// A compiler chosen but not yet asked what it is.
pub struct Pending {
    compiler: OsString,
    dialect: Option<Dialect>,
    env: Vec<(OsString, OsString)>,
    version: Option<Child>,
}

const GCC_MISSING: &str = "The macro's engine is C++20: install g++ 12 or later (or clang 14 or \
                           later), or set CXX to the compiler to use.";

const MSVC_MISSING: &str = "The macro's engine is C++20 and the Rust toolchain is MSVC's: install \
                            Visual Studio Build Tools 2019 (16.11) or later with the \"Desktop development \
                            with C++\" workload, or run cargo from a Developer Command Prompt, or \
                            set CXX (and AR) to the compiler to use, such as clang-cl.";

/// What to install or set when no compiler runs.
pub fn missing_compiler_advice(host: &Host) -> &'static str {
    if host.is_msvc() {
        MSVC_MISSING
    } else {
        GCC_MISSING
    }
}

/// Chooses the compiler and starts asking it what it is. `CXX` comes first;
/// then, for MSVC, a `cl.exe` already set up on `PATH`, then the newest
/// Visual Studio installation's own environment; elsewhere `c++` (`g++`
/// with MinGW-w64).
pub fn start_discovery(host: &Host, out_dir: &Path) -> Pending {
    let mut env = Vec::new();
    let compiler = match var("CXX") {
        Some(cxx) => cxx,
        None if host.is_msvc() => match set_up_cl() {
            Some(cl) => cl.into_os_string(),
            None => match visual_studio::developer_environment(host, out_dir) {
                Some(found) => {
                    env = found.env;
                    found.cl.into_os_string()
                }
                None => fail(&format!(
                    "no C++ compiler for the MSVC toolchain: cl.exe is not on PATH and no Visual \
                     Studio installation with the C++ tools was found.\n{MSVC_MISSING}"
                )),
            },
        },
        None if host.is_windows() => OsString::from("g++"),
        None => OsString::from("c++"),
    };
    if is_msvc_driver(&compiler) {
        return Pending {
            compiler,
            dialect: Some(Dialect::Msvc),
            env,
            version: None,
        };
    }
    let version = support::start_version_query(&compiler);
    Pending {
        compiler,
        dialect: None,
        env,
        version,
    }
}

impl Pending {
    pub fn finish(self) -> Toolchain {
        let dialect = match self.dialect {
            Some(dialect) => dialect,
            None if contains(&support::finish_query(self.version), "clang") => Dialect::Clang,
            None => Dialect::Gcc,
        };
        let mut lib_style_archiver = dialect == Dialect::Msvc;
        let archiver = match var("AR") {
            Some(ar) => {
                lib_style_archiver = is_lib_tool(&ar);
                ar
            }
            None if dialect == Dialect::Msvc => default_lib_tool(&self.compiler, &self.env),
            None => OsString::from("ar"),
        };
        Toolchain {
            compiler: self.compiler,
            dialect,
            archiver,
            lib_style_archiver,
            env: self.env,
        }
    }
}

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

/// MSVC's standard library is written for `/EHsc` (without it every header
/// warns), and the C ABI's catch-all then stops what it throws. `/utf-8`
/// reads the sources as what they are; `/Zc:__cplusplus` makes the macro
/// tell C++20. `/std:c++20` implies the standard conformance of
/// `/permissive-`.
const MSVC_FLAGS: [&str; 6] = [
    "/nologo",
    "/std:c++20",
    "/O2",
    "/EHsc",
    "/utf-8",
    "/Zc:__cplusplus",
];

impl Toolchain {
    /// A command running `program` with the developer environment, if any.
    pub fn command(&self, program: &OsStr) -> Command {
        let mut command = Command::new(program);
        for (name, value) in &self.env {
            command.env(name, value);
        }
        command
    }

    pub fn object_extension(&self) -> &'static str {
        if self.dialect == Dialect::Msvc {
            "obj"
        } else {
            "o"
        }
    }

    /// The command compiling `source` into `object`: our flags, then the
    /// user's `extra` ones.
    pub fn compile(
        &self,
        host: &Host,
        source: &Path,
        object: &Path,
        include: &Path,
        extra: &str,
    ) -> Command {
        let mut command = self.command(&self.compiler);
        if self.dialect == Dialect::Msvc {
            for flag in &MSVC_FLAGS {
                command.arg(flag);
            }
            // The C runtime Rust links: mixing the two fails at link time.
            command.arg(if host.crt_static { "/MT" } else { "/MD" });
            command.arg("/I").arg(include);
            support::add_words(&mut command, extra);
            // The source by `/Tp`: clang-cl on a Unix-like host would read
            // a bare path starting with `/` as an option.
            let mut input = OsString::from("/Tp");
            input.push(source);
            command.arg("/c").arg(input);
            let mut out = OsString::from("/Fo");
            out.push(object);
            command.arg(out);
            return command;
        }
        command.arg("-std=c++20");
        let optimisation: &[&str] = if self.dialect == Dialect::Clang {
            &CLANG_OPTIMISATION
        } else {
            &GCC_OPTIMISATION
        };
        for flag in optimisation {
            command.arg(flag);
        }
        command.arg(NO_EXCEPTIONS);
        // Windows code is relocated, never position-independent: Clang
        // refuses the flag for MSVC targets, GCC ignores it.
        if !host.is_windows() {
            command.arg("-fPIC");
        }
        command.arg("-I").arg(include);
        support::add_words(&mut command, extra);
        command.arg("-c").arg(source).arg("-o").arg(object);
        command
    }

    /// The command archiving `objects` into `library`, which must not exist
    /// (`ar` adds to an archive).
    pub fn archive(&self, library: &Path, objects: &[PathBuf]) -> Command {
        let mut command = self.command(&self.archiver);
        if self.lib_style_archiver {
            command.arg("/NOLOGO");
            let mut out = OsString::from("/OUT:");
            out.push(library);
            command.arg(out);
        } else {
            command.arg("crs").arg(library);
        }
        for object in objects {
            command.arg(object);
        }
        command
    }
}

/// `cl.exe` on `PATH` with the `INCLUDE` of a developer environment beside
/// it: a Developer Command Prompt, or a CI image that set one up.
fn set_up_cl() -> Option<PathBuf> {
    let path = var("PATH")?;
    var("INCLUDE")?;
    find_in_path(&path, "cl.exe")
}

/// The program's name without directory and `.exe`, in lower case.
fn stem(program: &OsStr) -> String {
    let path = Path::new(program);
    let mut name = match path.file_name() {
        Some(name) => name.to_string_lossy().to_ascii_lowercase(),
        None => String::new(),
    };
    if ends_with(&name, ".exe") {
        name.truncate(name.len() - 4);
    }
    name
}

/// `cl`, `clang-cl`, `clang-cl-14`: drivers that take MSVC's options.
fn is_msvc_driver(program: &OsStr) -> bool {
    let stem = stem(program);
    stem == "cl" || ends_with(&stem, "clang-cl") || contains(stem.as_bytes(), "clang-cl-")
}

fn is_lib_tool(program: &OsStr) -> bool {
    let stem = stem(program);
    stem == "lib" || ends_with(&stem, "llvm-lib") || contains(stem.as_bytes(), "llvm-lib-")
}

/// `lib.exe` beside `cl.exe`; for clang-cl, `llvm-lib` when LLVM's own tools
/// are at hand (a stand-alone LLVM has no `lib.exe`), else `lib.exe`.
fn default_lib_tool(compiler: &OsStr, env: &[(OsString, OsString)]) -> OsString {
    let mut path = var("PATH").unwrap_or_default();
    for (name, value) in env {
        if name.eq_ignore_ascii_case("PATH") {
            path = value.clone();
        }
    }
    let compiler_dir = match Path::new(compiler).parent() {
        Some(dir) if !dir.as_os_str().is_empty() => Some(dir.to_path_buf()),
        _ => None,
    };
    let mut wanted: &[&str] = &["lib.exe"];
    if contains(stem(compiler).as_bytes(), "clang") {
        wanted = &["llvm-lib.exe", "llvm-lib", "lib.exe"];
    }
    for name in wanted {
        if let Some(dir) = &compiler_dir {
            if dir.join(name).is_file() {
                return dir.join(name).into_os_string();
            }
        }
        if let Some(found) = find_in_path(&path, name) {
            return found.into_os_string();
        }
    }
    OsString::from("lib.exe")
}
