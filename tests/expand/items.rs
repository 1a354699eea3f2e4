//! Items of every kind the expander walks past, nested modules among them.
#![allow(dead_code, unused)]

/// An outer doc comment.
/** A block doc comment. */
#[derive(Debug, Clone, PartialEq)]
pub struct Pair<'a, T: Clone + 'a> {
    pub first: &'a T,
    second: Vec<Option<T>>,
}

pub(crate) struct Unit;
struct Tuple(u8, #[allow(unused)] i16);

enum Shape {
    Circle { radius: f64 },
    Rect(f64, f64),
    Empty = 3,
}

use std::{collections::{HashMap, HashSet}, fmt::{self, Display}};
use std::sync::Arc as Shared;

const ORIGIN: Point = Point { x: 0, y: 0 };
static mut COUNTER: [u8; 4] = [0; 4];
type Callback = Box<dyn Fn(&str) -> Result<(), String> + Send + Sync + 'static>;

pub trait Store: Send + Sync {
    type Key: Display;
    const LIMIT: usize = 8;
    fn get(&self, key: &Self::Key) -> Option<&str>;
    fn len(&self) -> usize { 0 }
}

impl<'a, T> Display for Pair<'a, T>
where
    T: Clone + fmt::Debug,
{
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "{:?}", self.first)
    }
}

mod outer {
    //! Inner doc of a module.
    /*! Inner block doc. */
    pub mod inner {
        pub(in crate::outer) fn deep<const N: usize>() -> [u8; N] { [0; N] }
        mod innermost {}
    }

    #[cfg(test)]
    mod tests {
        #[test]
        fn works() {
            assert_eq!(super::inner::deep::<2>(), [0, 0]);
        }
    }
}

fn control<'a>(items: &'a mut [i32], r#type: &str) -> impl Iterator<Item = &'a i32> + 'a {
    let mut total = 0i64;
    'outer: for (i, x) in items.iter_mut().enumerate() {
        *x = -*x + 1 * 2 - (3 % 4) / 5;
        if !(*x > 0) && i < 3 || i >= 10 {
            continue 'outer;
        }
        total += *x as i64;
        let closure = |a: i32, b| a << b >> 1;
        let nothing = || {};
        let range = ..=5;
        let _ = <Vec<u8> as Default>::default();
        let _ = Vec::<Vec<u8>>::with_capacity(1);
        match *x {
            0 | 1 => {}
            n @ 2..=9 if n != 4 => println!("{n}"),
            _ => break 'outer,
        }
    }
    let _ = &&total;
    let _: &dyn Fn() = &|| ();
    items.iter().filter(move |v| **v != 0)
}

macro_rules! repeat {
    ($($name:ident = $value:expr),* $(,)?) => {
        $(let $name = $value;)*
    };
    (@inner $t:ty; $($rest:tt)+) => { repeat!($($rest)+) };
}

repeat!(a = 1, b = 2,);
repeat! { c = 3 }
repeat![d = 4];

extern "C" {
    fn abs(x: i32) -> i32;
}

unsafe impl Send for Unit {}
impl !Sync for Tuple {}
