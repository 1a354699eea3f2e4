//! `#[pinfut]` next to other attribute macros, in either order: the other
//! macro's output is what `#[pinfut]` reads (tokens rebuilt by a macro, all
//! at the call site, wrapped in an invisible group, extended by a method),
//! or `#[pinfut]`'s output is what the other macro reads.
use pinfut::pinfut;
use pinfut_stress::block_on;
use pinfut_stress_macros::{add_method, invisible, rebuild, reemit};

pub struct S {
    n: u8,
}

#[reemit]
#[pinfut]
trait ReemittedFirst {
    async fn a(&self) -> u8;
}

#[pinfut]
#[reemit]
impl ReemittedFirst for S {
    async fn a(&self) -> u8 {
        self.n
    }
}

#[rebuild]
#[pinfut]
trait RebuiltFirst {
    async fn b(&self, x: &u8) -> u8;
}

#[pinfut]
#[rebuild]
impl RebuiltFirst for S {
    async fn b(&self, x: &u8) -> u8 {
        self.n + *x
    }
}

// Every token at the call site: the attribute must not depend on where a
// token was written.
#[pinfut]
#[rebuild(call_site)]
trait AllAtCallSite {
    async fn c(&self, (a, b): (u8, u8)) -> u8 {
        a + b + self.base()
    }
    fn base(&self) -> u8;
}

impl AllAtCallSite for S {
    fn base(&self) -> u8 {
        self.n
    }
}

#[invisible]
#[pinfut]
trait WrappedAfter {
    async fn d(&self) -> u8;
}

#[pinfut]
#[invisible]
impl WrappedAfter for S {
    async fn d(&self) -> u8 {
        4
    }
}

// A method another macro adds before `#[pinfut]` runs is rewritten like the
// others; one added afterwards stays a native async method, on both sides.
#[add_method(added)]
#[pinfut]
trait Extended {
    async fn e(&self) -> u8;
}

#[add_method(added)]
#[pinfut]
impl Extended for S {
    async fn e(&self) -> u8 {
        5
    }
}

#[pinfut]
#[add_method(late)]
#[allow(async_fn_in_trait)]
pub trait Late {}

#[pinfut]
#[add_method(late)]
impl Late for S {}

fn dyn_compatible(_: &dyn Extended) {}

#[test]
fn other_attribute_macros_compose() {
    let s = S { n: 1 };
    block_on(async {
        assert_eq!(s.a().await, 1);
        assert_eq!(s.b(&2).await, 3);
        assert_eq!(s.c((2, 3)).await, 6);
        assert_eq!(s.d().await, 4);
        assert_eq!(s.e().await, 5);
        assert_eq!(s.added().await, 7);
        assert_eq!(s.late().await, 7);
    });
    dyn_compatible(&s);
}
