//! Writes the large items of `tests/large.rs` into OUT_DIR: generating them
//! keeps the sources readable and the sizes in one place.

use std::env;
use std::fmt::Write as _;
use std::fs;
use std::path::PathBuf;

/// Methods of the generated trait and of its impl.
const METHODS: usize = 2_000;
/// Statements of five tokens in one async body.
const STATEMENTS: usize = 40_000;
/// Parentheses nested in a macro call inside an async body: the item's
/// braces and the body's add two, just below the macro's bound of 1024.
const NESTING: usize = 1_000;

fn main() {
    let mut out = String::new();
    out.push_str("#[pinfut]\npub trait Many {\n");
    for i in 0..METHODS {
        writeln!(out, "    async fn m{i}(&self, x: &u32) -> u32;").unwrap();
    }
    out.push_str("}\n\n#[pinfut]\nimpl Many for Big {\n");
    for i in 0..METHODS {
        writeln!(out, "    async fn m{i}(&self, x: &u32) -> u32 {{ self.0 + *x + {i} }}").unwrap();
    }
    out.push_str("}\n\n#[pinfut]\npub trait Long {\n    async fn long(&self) -> u32 {\n        let mut n = 0u32;\n");
    for _ in 0..STATEMENTS {
        out.push_str("        n += 1;\n");
    }
    out.push_str("        n\n    }\n\n    async fn deep(&self) -> u32 {\n        depth!");
    out.push_str(&"(".repeat(NESTING));
    out.push_str("self");
    out.push_str(&")".repeat(NESTING));
    out.push_str("\n    }\n\n    fn get(&self) -> u32;\n}\n");
    let path = PathBuf::from(env::var_os("OUT_DIR").expect("cargo sets OUT_DIR")).join("large.rs");
    fs::write(path, out).expect("OUT_DIR is writable");
    println!("cargo::rerun-if-changed=build.rs");
}
