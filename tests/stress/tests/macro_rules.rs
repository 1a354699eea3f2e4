//! Items written by `macro_rules!`. The compiler hands each interpolated
//! fragment (`$t:ty`, `$e:expr`, `$p:pat`, `$b:block`, ...) to the attribute
//! inside an invisible group; `$i:ident` and `$l:lifetime` come as bare
//! tokens. Every fragment below lands in an async method that the macro
//! rewrites, and the methods must behave as written.
use pinfut::pinfut;
use pinfut_stress::block_on;

macro_rules! everywhere {
    (
        trait $name:ident<$l:lifetime>;
        fn $method:ident($arg:ident: $t:ty, $p:pat_param) -> $ret:ty;
        where $bound:path;
        body $e:expr, $sum:expr;
        default $b:block;
        self $self_ty:ty;
    ) => {
        #[pinfut]
        pub trait $name<$l> {
            async fn $method(&self, $arg: $t, $p: ($t, $t), text: &$l str) -> $ret
            where
                $t: $bound;

            async fn defaulted(&self) -> $ret $b
        }

        #[pinfut]
        impl<$l> $name<$l> for $self_ty {
            async fn $method(&self, $arg: $t, $p: ($t, $t), text: &$l str) -> $ret
            where
                $t: $bound,
            {
                2 * ($e) + $sum + text.len() as $t
            }
        }
    };
}

pub struct Calc;

everywhere! {
    trait Arith<'a>;
    fn compute(x: u32, (first, second)) -> u32;
    where Copy;
    body x + 1, first + second;
    default { 2 * 3 + 1 };
    self Calc;
}

// A pattern with a `mut` binding: the parameter gets a positional name and
// the pattern is bound inside the future.
macro_rules! pattern_fragment {
    ($p:pat, $t:ty, $e:expr) => {
        #[pinfut]
        trait Destructure {
            async fn take(&self, pair: ($t, $t)) -> $t;
        }

        #[pinfut]
        impl Destructure for Calc {
            async fn take(&self, $p: ($t, $t)) -> $t {
                $e
            }
        }
    };
}

pattern_fragment!((a, mut b), u8, {
    b += 1;
    a * b
});

// A whole method body, a visibility and a trait path from fragments, and a
// macro inside the body that the attribute only scans. (The body cannot use
// `self`: the receiver is the macro's, and `self` is hygienic.)
macro_rules! block_and_path {
    ($vis:vis, $trait_path:path, $body:block, $lit:literal) => {
        #[pinfut]
        $vis trait Blocky {
            async fn run(&self) -> String;
            async fn label(&self) -> &'static str {
                $lit
            }
        }

        #[pinfut]
        impl $trait_path for Calc {
            async fn run(&self) -> String $body
        }
    };
}

block_and_path!(pub(crate), Blocky, { format!("run{}", [1, 2].len()) }, "run");

// A macro that writes a macro that writes the annotated items; the inner
// fragments travel through two levels of invisible groups.
macro_rules! outer {
    ($t:ty, $e:expr) => {
        macro_rules! inner {
            ($name:ident) => {
                #[pinfut(?Send)]
                trait $name {
                    async fn nested(&self, x: $t) -> $t;
                }

                #[pinfut(?Send)]
                impl $name for Calc {
                    async fn nested(&self, x: $t) -> $t {
                        x * $e
                    }
                }
            };
        }
        inner!(Nested);
    };
}

outer!(i64, 3 - 1);

// Fragments in the signature pieces the macro rewrites: the receiver's
// lifetime, an `impl Trait` parameter, a generic parameter, a return type.
macro_rules! signature_pieces {
    ($l:lifetime, $bound:ident, $g:ident, $ret:ty) => {
        #[pinfut]
        trait Pieces {
            async fn pieces<$l, $g: Send + $bound>(&$l self, it: impl $bound + Send, g: $g) -> $ret;
        }

        #[pinfut]
        impl Pieces for Calc {
            async fn pieces<$l, $g: Send + $bound>(&$l self, it: impl $bound + Send, g: $g) -> $ret {
                format!("{:?} {:?}", it, g)
            }
        }
    };
}

signature_pieces!('z, Debug, G, String);
use std::fmt::Debug;

// `self` spelled through the macro's own tokens inside the body's macro
// calls, which the attribute rewrites in raw tokens.
macro_rules! self_in_macros {
    ($field:ident) => {
        pub struct Holder {
            $field: u32,
        }

        #[pinfut]
        trait Field {
            async fn get(&self) -> u32;
        }

        #[pinfut]
        impl Field for Holder {
            async fn get(&self) -> u32 {
                let v = vec![self.$field; 2];
                assert_eq!(format!("{}", self.$field), "5");
                v.iter().sum()
            }
        }
    };
}

self_in_macros!(value);

#[test]
fn fragments_behave_as_written() {
    block_on(async {
        // 2 * (4 + 1) + 1 + 2 + len("abc")
        assert_eq!(Calc.compute(4, (1, 2), "abc").await, 16);
        assert_eq!(Calc.defaulted().await, 7);
        assert_eq!(Calc.take((3, 4)).await, 15);
        assert_eq!(Calc.run().await, "run2");
        assert_eq!(Calc.label().await, "run");
        // x * (3 - 1)
        assert_eq!(Calc.nested(5).await, 10);
        assert_eq!(Calc.pieces(1u8, "g").await, "1 \"g\"");
        assert_eq!(Holder { value: 5 }.get().await, 10);
    });
}

// An expression fragment is one operand only while the compiler still sees
// its invisible group, and the compiler honours an invisible group that a
// macro hands back only inside a group it gets back unchanged. A body whose
// `self` is rewritten is rebuilt, so `self.k * $e` reads as `self.k * x + 1`
// unless the engine parenthesises the fragment.
macro_rules! operand {
    ($x:ident, $e:expr) => {
        pub struct Scale {
            k: u32,
        }

        #[pinfut]
        trait Operand {
            async fn scaled(&self, $x: u32) -> u32;
        }

        #[pinfut]
        impl Operand for Scale {
            async fn scaled(&self, $x: u32) -> u32 {
                self.k * $e
            }
        }
    };
}

operand!(x, x + 1);

#[test]
fn expression_fragment_stays_one_operand_in_a_rebuilt_body() {
    assert_eq!(block_on(Scale { k: 2 }.scaled(4)), 10);
}
