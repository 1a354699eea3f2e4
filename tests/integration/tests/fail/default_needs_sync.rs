// A default body taking `&self` must be `Send`, so it requires
// `Self: Sync`; a type that is not `Sync` implements the trait but cannot
// call that method, and neither can `dyn Counter` without `Sync` among the
// supertraits.
use std::cell::Cell;

use pinfut::pinfut;

#[pinfut]
trait Counter {
    fn count(&self) -> u32;

    async fn report(&self) -> String {
        format!("{} so far", self.count())
    }
}

struct Local(Cell<u32>);

impl Counter for Local {
    fn count(&self) -> u32 {
        self.0.get()
    }
}

fn main() {
    let local = Local(Cell::new(1));
    let _ = local.report();
    let object: &dyn Counter = &local;
    let _ = object.report();
}
