// A pattern fragment with alternatives at the top where `let` takes none:
// refused with the attribute as it is without.
use pinfut::pinfut;

pub enum E {
    A(u8),
    B(u8),
}

macro_rules! bind {
    ($p:pat) => {
        #[pinfut]
        pub trait T {
            async fn f(&self, e: E) -> u8 {
                let $p = e;
                0
            }
        }
    };
}

bind!(E::A(_x) | E::B(_x));

fn main() {}
