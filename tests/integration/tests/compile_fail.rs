//! Programs the compiler must refuse, each pinned to its full diagnostic:
//! the macro's own errors at the tokens they name, and the compiler's
//! errors where the generated code asks for what the user's types lack.

#[test]
fn compile_fail() {
    // Notes about a future name its async block by the absolute path of the
    // case file. The compiler cuts type names wider than the diagnostic
    // width and writes them to a file with a hashed name instead, which
    // would make the expected output depend on where the repository lives.
    let flags = std::env::var("RUSTFLAGS").unwrap_or_default();
    std::env::set_var("RUSTFLAGS", format!("{flags} --diagnostic-width=1000"));
    trybuild::TestCases::new().compile_fail("tests/fail/*.rs");
}

/// Items written by `macro_rules!`, whose fragments reach the attribute in
/// invisible groups, must compile and run.
#[test]
fn pass() {
    trybuild::TestCases::new().pass("tests/pass/*.rs");
}
