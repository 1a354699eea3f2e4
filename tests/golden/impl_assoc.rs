// An impl with an `impl Trait` associated type (declared after its users),
// and bodiless declarations held as raw tokens.
#[pinfut]
impl Futures for S {
    async fn bare() -> Self::Fut {
        make()
    }
    async fn wrapped(&self) -> Option<Self::Fut> {
        None
    }
    async fn by_ref(x: &u8) -> Self::Fut {
        make()
    }
    async fn qualified(&self) -> <Self as Futures>::Fut {
        make()
    }
    async fn inferred(&self) -> impl Iterator<Item = u8> + Send {
        0..1
    }
    type Fut = impl Future<Output = u8>;
    #[doc = "a"]
    #[inline]
    async fn declared(&self);
    fn plain(&self);
}
