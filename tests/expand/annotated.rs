// Annotated items whose expansion is only an error, with the call site at
// the attribute.
#[pinfut(?Sync)]
trait Rejected {
    async fn f(&self);
}

pub mod nested {
    /// Kept in the item handed to the macro.
    #[pinfut::pinfut(Send)]
    impl Rejected for () {
        async fn f(&self) {}
    }

    struct Untouched;
}
