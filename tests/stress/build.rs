//! Writes the large items of `tests/large.rs`, the deep ones of
//! `tests/depth.rs` and the fragment matrix of `tests/fragments.rs` into
//! OUT_DIR: generating them keeps the sources readable and the sizes and
//! tables in one place.

use std::env;
use std::fmt::Write as _;
use std::fs;
use std::path::PathBuf;

#[path = "build/fragments.rs"]
mod fragments;

/// Methods of the generated trait and of its impl.
const METHODS: usize = 2_000;
/// Statements of five tokens in one async body.
const STATEMENTS: usize = 40_000;
/// Parentheses nested in a macro call inside an async body.
const NESTING: usize = 1_000;
/// Nesting and chains as deep and long as the compiler itself takes them:
/// it overflows its own stack on a thousand nested blocks, and past about
/// 8,000 links of a chain.
const PARENTHESES: usize = 1_000;
const CHAIN: usize = 5_000;
const LADDER: usize = 300;
/// Groups in a macro call that nothing parses: no bound at all.
const UNREAD: usize = 3_000;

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
    let out_dir = PathBuf::from(env::var_os("OUT_DIR").expect("cargo sets OUT_DIR"));
    fs::write(out_dir.join("large.rs"), out).expect("OUT_DIR is writable");
    fs::write(out_dir.join("depth.rs"), depth()).expect("OUT_DIR is writable");
    fs::write(out_dir.join("fragments.rs"), fragments::generate()).expect("OUT_DIR is writable");
    println!("cargo::rerun-if-changed=build.rs");
    println!("cargo::rerun-if-changed=build/fragments.rs");
}

/// A trait whose default methods nest and chain: the engine reads chains in
/// loops and nesting within its own depth limit, which is deeper than the
/// compiler goes.
fn depth() -> String {
    let mut out = String::from("#[pinfut]\npub trait Deep {\n    fn get(&self) -> u32;\n\n");
    let parens = format!("{}self.get(){}", "(".repeat(PARENTHESES), ")".repeat(PARENTHESES));
    writeln!(out, "    async fn parentheses(&self) -> u32 {{ {parens} }}\n").unwrap();
    writeln!(out, "    async fn negations(&self) -> bool {{ {}(self.get() == 1) }}\n", "!".repeat(PARENTHESES)).unwrap();
    writeln!(out, "    async fn sum(&self) -> u32 {{ self.get(){} }}\n", " + 1".repeat(CHAIN)).unwrap();
    writeln!(out, "    async fn calls(&self) -> u32 {{ self.get(){} }}\n", ".min(7)".repeat(CHAIN)).unwrap();
    out.push_str("    async fn ladder(&self) -> u32 {\n        let n = self.get();\n        if n == 0 { 0 }");
    for i in 1..LADDER {
        write!(out, " else if n == {i} {{ {i} }}").unwrap();
    }
    out.push_str(" else { u32::MAX }\n    }\n\n");
    writeln!(
        out,
        "    async fn unread(&self) -> u32 {{ ignore!{}self{}; self.get() }}",
        "(".repeat(UNREAD),
        ")".repeat(UNREAD)
    )
    .unwrap();
    out.push_str("}\n");
    out
}
