// Items other than a trait or a trait impl are refused at their first token.
use pinfut::pinfut;

#[pinfut]
fn function() {}

#[pinfut]
unsafe fn unsafe_function() {}

#[pinfut]
pub struct Public;

#[pinfut]
impl Unit {
    async fn f(&self) {}
}

struct Unit;

fn main() {}
