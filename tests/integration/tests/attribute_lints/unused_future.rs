#![deny(unused_must_use)]

use pinfut::pinfut;

#[pinfut]
trait Store {
    async fn get(&self, key: &str) -> Option<u32>;
}

struct One;

#[pinfut]
impl Store for One {
    async fn get(&self, _key: &str) -> Option<u32> {
        Some(1)
    }
}

fn concrete(store: &One) {
    store.get("a");
}

fn generic<T: Store>(store: &T) {
    store.get("b");
}

fn object(store: &dyn Store) {
    store.get("c");
}

fn main() {
    concrete(&One);
    generic(&One);
    object(&One);
}
