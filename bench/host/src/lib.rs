//! Depends on every competing macro so that one build compiles them all; the
//! benchmark then runs the compiler on its generated crates directly.
pub use pinfut::pinfut as ours;
pub use pinfut_floor_identity::pinfut as identity;
pub use pinfut_floor_marshal::pinfut as marshal;
pub use pinfut_floor_parse_print::pinfut as parse_print;
