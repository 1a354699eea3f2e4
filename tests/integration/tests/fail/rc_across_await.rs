// A method of a `Send` trait whose future holds an `Rc` across an `.await`
// is refused at the method: its future is not `Send`.
use std::rc::Rc;

use pinfut::pinfut;

#[pinfut]
trait Store {
    async fn get(&self) -> usize;
}

struct Shared;

async fn pause() {}

#[pinfut]
impl Store for Shared {
    async fn get(&self) -> usize {
        let held = Rc::new(1);
        pause().await;
        *held
    }
}

fn main() {}
