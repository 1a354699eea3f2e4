// A block-like expression fragment at the start of a statement is that
// statement, so nothing can follow it as an operator: refused with the
// attribute as it is without.
use pinfut::pinfut;

macro_rules! cast {
    ($e:expr) => {
        #[pinfut]
        pub trait T {
            async fn f(&self) -> u8 {
                $e as u8
            }
        }
    };
}

cast!(if true { 1 } else { 2 });

fn main() {}
