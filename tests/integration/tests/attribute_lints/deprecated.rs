#![deny(deprecated)]

use pinfut::pinfut;

#[pinfut]
trait Store: Sync {
    #[deprecated(note = "use `get`")]
    async fn fetch(&self) -> u32;

    #[cfg_attr(all(), deprecated(note = "use `get`"))]
    async fn fetch_twice(&self) -> u32 {
        2
    }
}

struct One;

#[pinfut]
impl Store for One {
    async fn fetch(&self) -> u32 {
        1
    }
}

async fn use_them(store: &dyn Store) -> u32 {
    store.fetch().await + store.fetch_twice().await
}

fn main() {
    drop(use_them(&One));
}
