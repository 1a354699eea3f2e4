//! Identity floor: an attribute named `pinfut` that returns its input
//! unchanged. What it costs is the compiler's macro bridge alone.
use proc_macro::TokenStream;

#[proc_macro_attribute]
pub fn pinfut(_args: TokenStream, item: TokenStream) -> TokenStream {
    item
}
