//! Lints that must fire on code that went through the macro: `must_use` on
//! futures never awaited, `deprecated` on methods marked so.

#[test]
fn attribute_lints() {
    trybuild::TestCases::new().compile_fail("tests/attribute_lints/*.rs");
}
