//! Attribute macros that run before or after `#[pinfut]` on the same item.

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Span, TokenStream, TokenTree};

/// Hands the item back untouched: the compiler's own tokens, invisible
/// groups of `macro_rules!` fragments included.
#[proc_macro_attribute]
pub fn reemit(_args: TokenStream, item: TokenStream) -> TokenStream {
    item
}

/// Rebuilds every token from scratch with the same text, spacing and span,
/// so that the next macro sees only tokens made by a macro. With the
/// argument `call_site`, every token takes the call-site span instead.
#[proc_macro_attribute]
pub fn rebuild(args: TokenStream, item: TokenStream) -> TokenStream {
    let call_site = args.to_string() == "call_site";
    rebuild_stream(item, call_site)
}

fn rebuild_stream(stream: TokenStream, call_site: bool) -> TokenStream {
    // Item nesting is shallow: recursion is fine in a test helper.
    stream
        .into_iter()
        .map(|tree| {
            let span = if call_site {
                Span::call_site()
            } else {
                tree.span()
            };
            let mut rebuilt: TokenTree = match tree {
                TokenTree::Group(group) => {
                    Group::new(group.delimiter(), rebuild_stream(group.stream(), call_site)).into()
                }
                TokenTree::Ident(ident) => {
                    let text = ident.to_string();
                    match text.strip_prefix("r#") {
                        Some(raw) => Ident::new_raw(raw, span).into(),
                        None => Ident::new(&text, span).into(),
                    }
                }
                TokenTree::Punct(punct) => Punct::new(punct.as_char(), punct.spacing()).into(),
                TokenTree::Literal(literal) => {
                    let text = literal.to_string();
                    text.parse::<Literal>().expect("a literal parses again").into()
                }
            };
            rebuilt.set_span(span);
            rebuilt
        })
        .collect()
}

/// Wraps the whole item in one invisible group.
#[proc_macro_attribute]
pub fn invisible(_args: TokenStream, item: TokenStream) -> TokenStream {
    TokenTree::from(Group::new(Delimiter::None, item)).into()
}

/// Appends `async fn NAME(&self) -> u8 { 7 }` to the body of the trait or
/// impl (its last brace group).
#[proc_macro_attribute]
pub fn add_method(args: TokenStream, item: TokenStream) -> TokenStream {
    let name = args.to_string();
    let method: TokenStream = format!("async fn {name}(&self) -> u8 {{ 7 }}")
        .parse()
        .expect("the method parses");
    let mut trees: Vec<TokenTree> = item.into_iter().collect();
    match trees.last_mut() {
        Some(TokenTree::Group(body)) if body.delimiter() == Delimiter::Brace => {
            let mut content = body.stream();
            content.extend(method);
            let mut extended = Group::new(Delimiter::Brace, content);
            extended.set_span(body.span());
            *body = extended;
        }
        _ => panic!("add_method goes on a trait or an impl"),
    }
    trees.into_iter().collect()
}
