// A type error inside an annotated item is reported at the user's own tokens.
use pinfut::pinfut;

#[pinfut]
trait Answer {
    fn answer(&self) -> u32 {
        "forty-two"
    }
}

fn main() {}
