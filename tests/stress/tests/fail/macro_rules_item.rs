// An item a `macro_rules!` expansion annotates, of a kind the attribute
// refuses: the error points into the macro.
use pinfut::pinfut;

macro_rules! function {
    ($name:ident) => {
        #[pinfut]
        fn $name() {}
    };
}

function!(f);

fn main() {}
