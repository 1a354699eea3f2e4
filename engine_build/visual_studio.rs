//! A Visual Studio installation's C++ tools, for a build not started from a
//! developer environment: the installer's `vswhere.exe` names the newest
//! installation with the C++ tools for the host, whose `vcvarsall.bat`
//! sets up the environment `cl.exe` needs (`PATH`, `INCLUDE`, `LIB`, ...),
//! the environment a Developer Command Prompt has.

use std::ffi::OsString;
use std::path::{Path, PathBuf};
use std::process::Command;

use crate::support::{self, find_in_path, lines, var, write_if_changed};
use crate::toolchain::Host;

pub struct DeveloperEnvironment {
    pub cl: PathBuf,
    pub env: Vec<(OsString, OsString)>,
}

/// The environment of the newest installation with the C++ tools for the
/// host, and its `cl.exe`; `None` when there is none.
pub fn developer_environment(host: &Host, out_dir: &Path) -> Option<DeveloperEnvironment> {
    let (component, target) = match host.arch.as_str() {
        "x86_64" => ("Microsoft.VisualStudio.Component.VC.Tools.x86.x64", "x64"),
        "x86" => ("Microsoft.VisualStudio.Component.VC.Tools.x86.x64", "x86"),
        "aarch64" => ("Microsoft.VisualStudio.Component.VC.Tools.ARM64", "arm64"),
        _ => return None,
    };
    let installation = newest_installation(component)?;
    let vcvarsall = installation
        .join("VC")
        .join("Auxiliary")
        .join("Build")
        .join("vcvarsall.bat");
    if !vcvarsall.is_file() {
        return None;
    }
    // vcvarsall takes HOST_TARGET when the two differ (x64 tools building
    // for arm64, say); Windows names the machine's own architecture.
    let mut arch = String::from(machine_arch());
    if arch != target {
        arch.push('_');
        arch.push_str(target);
    }
    // A script of our own sets the environment up and prints it: cmd's
    // quoting is its own, and this way no argument needs any.
    let script = out_dir.join("vcvars.cmd");
    write_if_changed(
        &script,
        &format!(
            "@call \"{}\" {arch} >nul\r\n@if errorlevel 1 exit /b 1\r\n@set\r\n",
            vcvarsall.display()
        ),
    );
    let mut command = Command::new("cmd");
    command.arg("/d").arg("/c").arg(&script);
    let printed = support::finish_query(support::start_query(command));
    let printed = String::from_utf8_lossy(&printed);
    let mut env = Vec::new();
    let mut path = None;
    for line in lines(&printed) {
        // cmd keeps per-drive current directories as `=C:=C:\...`: a
        // name starts at the first character, not at an `=`.
        let mut equals = 1;
        while equals < line.len() && line.as_bytes()[equals] != b'=' {
            equals += 1;
        }
        if line.starts_with('=') || equals == line.len() {
            continue;
        }
        let (name, value) = (&line[..equals], &line[equals + 1..]);
        if name.eq_ignore_ascii_case("PATH") {
            path = Some(OsString::from(value));
        }
        env.push((OsString::from(name), OsString::from(value)));
    }
    let cl = find_in_path(&path?, "cl.exe")?;
    Some(DeveloperEnvironment { cl, env })
}

/// What `vswhere.exe` names as the newest installation with `component`
/// (Build Tools count as a product of their own, hence `-products *`).
fn newest_installation(component: &str) -> Option<PathBuf> {
    let mut vswhere = None;
    for root in ["ProgramFiles(x86)", "ProgramFiles"] {
        if let Some(dir) = var(root) {
            let candidate = PathBuf::from(dir)
                .join("Microsoft Visual Studio")
                .join("Installer")
                .join("vswhere.exe");
            if candidate.is_file() {
                vswhere = Some(candidate);
                break;
            }
        }
    }
    let mut command = Command::new(vswhere?);
    for arg in [
        "-latest",
        "-products",
        "*",
        "-requires",
        component,
        "-property",
        "installationPath",
    ] {
        command.arg(arg);
    }
    let printed = support::finish_query(support::start_query(command));
    let printed = String::from_utf8_lossy(&printed);
    let lines = lines(&printed);
    Some(PathBuf::from(*lines.first()?))
}

/// The machine's architecture as vcvarsall names it; a 32-bit process on a
/// 64-bit Windows sees its own in `PROCESSOR_ARCHITECTURE`.
fn machine_arch() -> &'static str {
    let mut arch = support::var_string("PROCESSOR_ARCHITEW6432");
    if arch.is_empty() {
        arch = support::var_string("PROCESSOR_ARCHITECTURE");
    }
    match arch.to_ascii_uppercase().as_str() {
        "ARM64" => "arm64",
        "X86" => "x86",
        _ => "x64",
    }
}
