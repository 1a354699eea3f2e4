//! Raw identifiers wherever an identifier may stand in a trait, an impl and
//! an async method: names of the trait, its generic and associated items,
//! methods, parameters, bindings in patterns, types, fields, lifetimes'
//! neighbours, macro names and paths. `r#x` never equals `x` to the macro,
//! but it is the same name to the compiler.
#![allow(non_camel_case_types, non_snake_case)]

use pinfut::pinfut;
use pinfut_stress::block_on;

pub mod r#impl {
    pub struct r#struct {
        pub r#match: u32,
    }
}

use r#impl::r#struct;

macro_rules! r#loop {
    ($e:expr) => {
        $e + 1
    };
}

#[pinfut]
pub trait r#trait<r#T: Send + Sync + 'static>: Send + Sync {
    type r#type: Send;

    async fn r#async(&self, r#fn: &str, r#T: r#T) -> usize;

    async fn r#await(&self, (r#in, mut r#mut): (u32, u32)) -> u32 {
        r#mut += r#in;
        r#loop!(r#mut)
    }

    async fn r#Send(self: Box<Self>) -> u32
    where
        Self: Sized;
}

#[pinfut]
impl r#trait<u8> for r#struct {
    type r#type = r#impl::r#struct;

    async fn r#async(&self, r#fn: &str, r#T: u8) -> usize {
        let r#let = r#fn.len();
        r#let + r#T as usize + self.r#match as usize
    }

    async fn r#Send(self: Box<Self>) -> u32 {
        let r#this = self;
        r#this.r#match
    }
}

#[test]
fn raw_identifiers_everywhere() {
    let s = r#struct { r#match: 10 };
    block_on(async {
        assert_eq!(s.r#async("ab", 3).await, 15);
        assert_eq!(s.r#await((1, 2)).await, 4);
        assert_eq!(Box::new(s).r#Send().await, 10);
    });
}
