//! Edition 2018: the first with `async`, and the last in which a trait object
//! may be written without `dyn`.
#![allow(bare_trait_objects)]

#[path = "../../shared/block_on.rs"]
mod block_on;
#[path = "../../shared/suite.rs"]
mod suite;

use std::fmt::Display;

use pinfut::pinfut;

use crate::block_on::{block_on, yield_now};

#[pinfut]
trait Render {
    async fn render(&self, value: &(Display + Sync), apply: Box<Fn(u32) -> u32 + Send>) -> String;
}

struct Brackets;

#[pinfut]
impl Render for Brackets {
    async fn render(&self, value: &(Display + Sync), apply: Box<Fn(u32) -> u32 + Send>) -> String {
        yield_now().await;
        format!("[{}] {}", value, apply(1))
    }
}

#[test]
fn bare_trait_objects_in_parameters() {
    let render: &Render = &Brackets;
    assert_eq!(block_on(render.render(&7, Box::new(|n| n + 1))), "[7] 2");
}
