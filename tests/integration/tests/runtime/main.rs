//! Programs built on `#[pinfut]` traits, compiled by the real compiler and
//! run under tokio. Each module is one way users write such traits; the
//! target also serves as the lint check, so it must stay free of warnings
//! and of clippy's default lints.
#![deny(warnings)]

mod bodies;
mod drop_order;
mod generics;
mod lifetime_lints;
mod local;
mod params;
mod receivers;
mod store;
