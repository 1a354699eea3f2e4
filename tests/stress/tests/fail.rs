//! Inputs that must end in a clean compile error at a useful place, never in
//! a crash of the macro or the compiler.
#[test]
fn refused_cleanly() {
    trybuild::TestCases::new().compile_fail("tests/fail/*.rs");
}
