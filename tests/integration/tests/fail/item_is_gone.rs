// After an error the annotated item is not part of the program: its name is
// free for another item (with the trait present this would be a second
// definition of `Store`), and `Store` in `main` is that other item.
use pinfut::pinfut;

#[pinfut(?Sync)]
trait Store {
    async fn get(&self, key: &str) -> Option<String>;
}

struct Store;

fn main() {
    let _: u32 = Store;
}
