//! From 2021 on, a closure captures only the fields it uses; a closure over
//! `self.count` beside a borrow of `self.name` must still compile after `self`
//! became `__self` inside the future.

use pinfut::pinfut;

use crate::block_on::{block_on, yield_now};

#[pinfut]
pub trait Tally {
    async fn tally(&mut self, times: u32) -> (usize, u32);
}

pub struct Named {
    pub name: String,
    pub count: u32,
}

#[pinfut]
impl Tally for Named {
    async fn tally(&mut self, times: u32) -> (usize, u32) {
        let name = &self.name;
        let mut bump = || self.count += 1;
        for _ in 0..times {
            bump();
        }
        yield_now().await;
        (name.len(), self.count)
    }
}

#[test]
fn closures_capture_fields() {
    let mut named = Named {
        name: "four".to_owned(),
        count: 1,
    };
    assert_eq!(block_on(named.tally(2)), (4, 3));
}
