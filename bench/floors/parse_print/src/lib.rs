//! Parse-and-print floor: an attribute named `pinfut` that parses its input
//! as an item with the ecosystem's syntax crates and prints it back. The
//! least a macro built on those crates pays before doing any work.
use proc_macro::TokenStream;
use quote::ToTokens;

#[proc_macro_attribute]
pub fn pinfut(_args: TokenStream, item: TokenStream) -> TokenStream {
    match syn::parse::<syn::Item>(item) {
        Ok(item) => item.into_token_stream().into(),
        Err(error) => error.to_compile_error().into(),
    }
}
