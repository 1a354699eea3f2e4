// Trait and impl forms behind unstable features: the macro refuses them at
// their leading keyword.
use pinfut::pinfut;

#[pinfut]
auto trait Marker {}

trait Describe {
    fn describe(&self) -> String;
}

#[pinfut]
default impl<T> Describe for T {
    fn describe(&self) -> String {
        String::new()
    }
}

fn main() {}
