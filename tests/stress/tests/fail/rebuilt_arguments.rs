// Arguments the attribute refuses, on an item another macro rebuilt at the
// call site first.
use pinfut::pinfut;
#[allow(unused_imports)]
use pinfut_stress_macros::rebuild;

#[pinfut(?Sync)]
#[rebuild(call_site)]
trait T {
    async fn f(&self);
}

fn main() {}
