// Parameters: destructured and wildcard patterns get positional names, plain
// names lose their binding modes and subpatterns, which are bound inside the
// future from the moved argument, references keep their patterns (unless
// bound `ref`), `#[cfg]` guards the binding too, and `impl Trait` types
// outlive the future.
#[pinfut]
impl Params for S {
    async fn patterns(&self, (a, mut b): (u8, u8), _: u8, mut c: u8, ref d: String) {}
    async fn references(&self, &(a, b): &(u8, u8), mut x: &mut u8) {}
    async fn cfgs(#[cfg(feature = "x")] x: bool, #[allow(unused)] #[cfg(test)] y: bool, #[cfg(test)] s: &str) {}
    async fn impls(&self, a: impl Display, b: &impl Display, c: &mut impl Iterator<Item = impl Debug>, d: Box<impl Fn()>) {}
    async fn free((a, b): (u8, u8)) {}
    async fn bound(ref mut v: Vec<u8>, whole @ (a, _): (u8, u8), ref r: &u8, (ref mut x, _): (String, u8)) {}
}
