//! Diagnostics the compiler gives for code that went through the macro.

#[test]
fn ui() {
    trybuild::TestCases::new().compile_fail("tests/ui/*.rs");
}
