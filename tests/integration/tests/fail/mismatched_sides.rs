// The trait and its impls must all carry the attribute, with the same
// argument: the first impl lacks it, the second disagrees about `?Send`.
use pinfut::pinfut;

#[pinfut]
trait Store {
    async fn get(&self, key: &str) -> u8;
}

struct Plain;

impl Store for Plain {
    async fn get(&self, key: &str) -> u8 {
        key.len() as u8
    }
}

#[pinfut]
trait Shared {
    async fn get(&self) -> u8;
}

struct Local;

#[pinfut(?Send)]
impl Shared for Local {
    async fn get(&self) -> u8 {
        1
    }
}

fn main() {}
