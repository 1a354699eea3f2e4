// Generic parameters and lifetimes of the method and of the impl.
#[pinfut]
impl<'a> Generics for S<'a> {
    async fn bounded<'b, T: Clone + 'b>(x: &'b T) {}
    async fn written<T>(t: T) where T: Send {}
    async fn attributed<#[cfg(test)] T: Clone>(&self) {}
    async fn outer(&self, key: &'a str) {}
    async fn anonymous(&self, it: Iter<'_>) {}
    async fn returned(&self) -> &'a str { "" }
}
