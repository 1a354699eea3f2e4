//! Marshal floor: an attribute named `pinfut` that reads every token tree of
//! its input and rebuilds the same stream tree by tree. What any macro pays
//! that looks at its input and hands back an output of the same size.
use proc_macro::{Group, TokenStream, TokenTree};

#[proc_macro_attribute]
pub fn pinfut(_args: TokenStream, item: TokenStream) -> TokenStream {
    rebuild(item)
}

fn rebuild(stream: TokenStream) -> TokenStream {
    stream
        .into_iter()
        .map(|tree| match tree {
            TokenTree::Group(group) => {
                let mut copy = Group::new(group.delimiter(), rebuild(group.stream()));
                copy.set_span(group.span());
                TokenTree::Group(copy)
            }
            leaf => leaf,
        })
        .collect()
}
