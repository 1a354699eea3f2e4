//! Runs the compiler on every unit, at most `jobs` at once, and the
//! archiver on the objects: as child processes, without threads.

use std::fs;
use std::path::{Path, PathBuf};
use std::process::{Child, Stdio};

use crate::support::{create_dir, describe, fail, file_name, lines};
use crate::toolchain::{missing_compiler_advice, Host, Toolchain};

/// Compiles `sources` into objects under `out_dir`, in order; returns the
/// objects. Stops the build, with every failing compiler's output, when one
/// fails.
pub fn compile_all(
    toolchain: &Toolchain,
    host: &Host,
    sources: &[PathBuf],
    include: &Path,
    out_dir: &Path,
    jobs: usize,
) -> Vec<PathBuf> {
    let extra = std::env::var("CXXFLAGS").unwrap_or_default();
    let object_dir = out_dir.join("engine");
    create_dir(&object_dir);

    let mut objects = Vec::new();
    // Compilers still running, oldest first.
    let mut running: Vec<Running> = Vec::new();
    let mut failures = String::new();
    for source in sources {
        if running.len() >= jobs.max(1) {
            running.remove(0).finish(&mut failures);
        }
        // The index keeps objects of equally named files apart.
        let name = file_name(source);
        let object = object_dir.join(format!(
            "{:03}-{}.{}",
            objects.len(),
            &name[..name.len() - 4],
            toolchain.object_extension()
        ));
        let mut command = toolchain.compile(host, source, &object, include, &extra);
        command.stdin(Stdio::null());
        command.stdout(Stdio::piped());
        command.stderr(Stdio::piped());
        objects.push(object);
        match command.spawn() {
            Ok(child) => running.push(Running {
                child,
                command: describe(&command),
                source: name,
            }),
            // Every source would fail the same way: say once what is missing.
            Err(e) => {
                for compiler in &mut running {
                    let _ = compiler.child.kill();
                    let _ = compiler.child.wait();
                }
                fail(&format!(
                    "cannot run the C++ compiler `{}`: {e}\n{}",
                    toolchain.compiler.to_string_lossy(),
                    missing_compiler_advice(host)
                ));
            }
        }
    }
    while !running.is_empty() {
        running.remove(0).finish(&mut failures);
    }
    if !failures.is_empty() {
        fail(&format!("the C++ engine did not compile\n{failures}"));
    }
    objects
}

struct Running<'a> {
    child: Child,
    command: String,
    source: &'a str,
}

impl Running<'_> {
    /// Waits for the compiler; forwards its warnings (which would otherwise
    /// vanish with the build script's output), or adds its output to
    /// `failures` when it failed.
    fn finish(self, failures: &mut String) {
        let output = match self.child.wait_with_output() {
            Ok(output) => output,
            Err(e) => {
                failures.push_str(&format!("\n$ {}\ncannot wait for it: {e}\n", self.command));
                return;
            }
        };
        let stderr = String::from_utf8_lossy(&output.stderr);
        let stdout = String::from_utf8_lossy(&output.stdout);
        if !output.status.success() {
            failures.push_str(&format!("\n$ {}\n{stderr}{stdout}", self.command));
            return;
        }
        for line in lines(&stderr) {
            println!("cargo::warning={line}");
        }
        // cl.exe writes its diagnostics here, after the name of the source.
        for line in lines(&stdout) {
            if line != self.source {
                println!("cargo::warning={line}");
            }
        }
    }
}

/// Archives `objects` into `library`, afresh so that objects of removed
/// sources do not linger.
pub fn archive(toolchain: &Toolchain, library: &Path, objects: &[PathBuf]) {
    let _ = fs::remove_file(library);
    let mut command = toolchain.archive(library, objects);
    command.stdin(Stdio::null());
    match command.output() {
        Ok(output) if output.status.success() => {}
        Ok(output) => fail(&format!(
            "archiving the engine failed\n$ {}\n{}{}",
            describe(&command),
            String::from_utf8_lossy(&output.stderr),
            String::from_utf8_lossy(&output.stdout)
        )),
        Err(e) => fail(&format!(
            "cannot run the archiver: {e}\n$ {}\nSet AR to the archiver of the C++ compiler (`ar`, \
             or `lib.exe` for MSVC).",
            describe(&command)
        )),
    }
}
