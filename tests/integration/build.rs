//! Tells the tests which compiler builds them: `tests/nightly.rs` holds
//! cases that need unstable features and compiles to nothing elsewhere.
//! Writes the README's example to `OUT_DIR/readme_example.rs` for
//! `tests/readme.rs`, which compiles it as shown.

use std::env;
use std::fs;
use std::path::Path;
use std::process::Command;

const README: &str = "../../README.md";

fn main() {
    println!("cargo:rerun-if-changed=build.rs");
    println!("cargo:rerun-if-changed={README}");
    let readme = fs::read_to_string(README).expect("README.md beside the crate");
    let example = readme_example(&readme).expect("README.md: a rust block after <!-- readme-example -->");
    let out = env::var_os("OUT_DIR").expect("cargo sets OUT_DIR");
    fs::write(Path::new(&out).join("readme_example.rs"), example).expect("writing OUT_DIR");

    println!("cargo:rustc-check-cfg=cfg(pinfut_nightly)");
    let rustc = env::var_os("RUSTC").unwrap_or_else(|| "rustc".into());
    let version = Command::new(rustc)
        .arg("--version")
        .output()
        .map(|output| String::from_utf8_lossy(&output.stdout).into_owned())
        .unwrap_or_default();
    if version.contains("-nightly") || version.contains("-dev") {
        println!("cargo:rustc-cfg=pinfut_nightly");
    }
}

/// The first rust block after the example's marker.
fn readme_example(readme: &str) -> Option<&str> {
    let after = &readme[readme.find("<!-- readme-example -->")?..];
    let start = after.find("```rust\n")? + "```rust\n".len();
    let len = after[start..].find("```\n")?;
    Some(&after[start..start + len])
}
