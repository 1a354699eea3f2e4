// An item whose expansion names `dyn ::core::future::Future`: the parser
// read `dyn ::` as the start of a path and refused its own output.
#[pinfut]
trait T {
    async fn f(&self) -> Box<dyn ::core::any::Any>;
    fn g(&self) -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = ()> + Send>>;
}
