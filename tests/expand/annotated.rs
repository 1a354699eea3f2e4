// Annotated items: one the macro prints back with its own spans, and ones
// whose expansion is only an error, at the attribute or at a token.

/// Printed back as written: none of its methods is async.
#[pinfut]
pub trait Plain<'a>: Send {
    fn get(&'a self) -> Option<&'a str>;
}

#[pinfut(?Sync)]
trait Rejected {
    async fn f(&self);
}

#[pinfut]
fn not_a_trait() {}

pub mod nested {
    /// Kept in the item handed to the macro.
    #[pinfut::pinfut(Send)]
    impl Rejected for () {
        async fn f(&self) {}
    }

    struct Untouched;
}
