//! Async methods in traits that stay usable as `dyn Trait`.
//!
//! Put [`#[pinfut]`](macro@pinfut) on a trait and on each of its impls. Every
//! `async fn` in them becomes an ordinary method that returns
//! `Pin<Box<dyn Future<Output = T> + Send + 'pinfut>>`: the source keeps its
//! async methods, and because each method now has a return type that can be
//! named, the trait can be used as `Box<dyn Trait>` or `Arc<dyn Trait>`.
//!
//! ```
//! use pinfut::pinfut;
//! use std::sync::Arc;
//!
//! #[pinfut]
//! trait Greeter {
//!     async fn greet(&self, name: &str) -> String;
//! }
//!
//! struct English;
//!
//! #[pinfut]
//! impl Greeter for English {
//!     async fn greet(&self, name: &str) -> String {
//!         format!("Hello, {name}!")
//!     }
//! }
//!
//! # fn block_on<F: std::future::Future>(future: F) -> F::Output {
//! #     use std::task::{Context, Poll, Wake, Waker};
//! #     struct Unpark(std::thread::Thread);
//! #     impl Wake for Unpark {
//! #         fn wake(self: Arc<Self>) { self.0.unpark() }
//! #     }
//! #     let waker = Waker::from(Arc::new(Unpark(std::thread::current())));
//! #     let mut context = Context::from_waker(&waker);
//! #     let mut future = std::pin::pin!(future);
//! #     loop {
//! #         match future.as_mut().poll(&mut context) {
//! #             Poll::Ready(output) => return output,
//! #             Poll::Pending => std::thread::park(),
//! #         }
//! #     }
//! # }
//! let greeter: Arc<dyn Greeter> = Arc::new(English);
//! assert_eq!(block_on(greeter.greet("world")), "Hello, world!");
//! ```
//!
//! The futures are awaited like those of any `async fn`, in any executor. The
//! examples here run them with a `block_on` of a dozen lines built on
//! [`std::task::Wake`], hidden from the listings.
//!
//! The attribute's own page tells what exactly is generated, when to write
//! `#[pinfut(?Send)]`, which bounds are put on `Self`, what the error messages
//! mean and what the macro does not do.
#![cfg_attr(pinfut_nightly, feature(proc_macro_span))]
#![deny(unsafe_op_in_unsafe_fn)]

// The expansion is done by a C++ engine linked into this crate; this file only
// carries tokens between the compiler and the engine. Spans never leave this
// side: the engine names them by their index in the order the tokens were
// flattened and may ask for compositions of them (see `src/bridge/abi.h`).

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};
use std::collections::HashSet;

/// Rewrites every `async fn` of a trait definition or a trait impl into a
/// method returning a pinned, boxed future.
///
/// Write `#[pinfut]` (or `#[pinfut()]`) on the trait and on every impl of it, or
/// `#[pinfut(?Send)]` on all of them. The trait may be `pub`, `unsafe` and
/// generic; the impl must implement a trait (`impl Trait for Type`). Methods
/// without `async`, constants, types and macros in the item are left as written.
///
/// # What is generated
///
/// For each `async fn`:
///
/// - the signature loses `async` and returns
///   `Pin<Box<dyn Future<Output = T> + Send + 'pinfut>>`, `T` being the written
///   return type (`()` when none is written);
/// - every lifetime elided in the receiver or a parameter type gets a name
///   (`'life0`, `'life1`, ...), and a `where` clause makes each of them, each
///   type and lifetime parameter of the method, each lifetime of the trait or
///   impl that a parameter names, and `Self` when the method uses it, outlive
///   the future's lifetime `'pinfut`: the future may borrow from all of its
///   inputs;
/// - a body becomes `Box::pin(async move { ... })`: the receiver and the
///   by-value parameters are moved into the future, reference parameters are
///   captured as they are, and your statements run when the future is first
///   polled, not when the method is called;
/// - a trait method gets `#[must_use]`, so a call that is never awaited is
///   reported; both trait and impl methods get an `#[allow(...)]` for the
///   compiler and Clippy lints that the generated code would trigger.
///
/// `pinfut-expand` (built with the repository's CMake build) prints the expansion
/// of a file, and `cargo pinfut-expand` that of every annotated item in a
/// package. For this trait
///
/// ```
/// # use pinfut::pinfut;
/// #[pinfut]
/// pub trait Store {
///     async fn get(&self, key: &str) -> Option<String>;
///
///     async fn get_or(&self, key: &str, default: String) -> String {
///         self.get(key).await.unwrap_or(default)
///     }
/// }
/// ```
///
/// it prints (the `allow` attributes left out):
///
/// ```text
/// pub trait Store {
///     #[must_use]
///     fn get<'life0, 'life1, 'pinfut>(
///         &'life0 self,
///         key: &'life1 str,
///     ) -> ::core::pin::Pin<
///         Box<dyn ::core::future::Future<Output = Option<String>> + ::core::marker::Send + 'pinfut>,
///     >
///     where
///         'life0: 'pinfut,
///         'life1: 'pinfut,
///         Self: 'pinfut;
///     #[must_use]
///     fn get_or<'life0, 'life1, 'pinfut>(
///         &'life0 self,
///         key: &'life1 str,
///         default: String,
///     ) -> ::core::pin::Pin<
///         Box<dyn ::core::future::Future<Output = String> + ::core::marker::Send + 'pinfut>,
///     >
///     where
///         'life0: 'pinfut,
///         'life1: 'pinfut,
///         Self: ::core::marker::Sync + 'pinfut,
///     {
///         Box::pin(async move {
///             if let ::core::option::Option::Some(__ret) = ::core::option::Option::None::<String> {
///                 #[allow(unreachable_code)]
///                 return __ret;
///             }
///             let __self = self;
///             let default = default;
///             let __ret: String = { __self.get(key).await.unwrap_or(default) };
///             #[allow(unreachable_code)]
///             __ret
///         })
///     }
/// }
/// ```
///
/// The `if let` never runs; it fixes the future's output type before your code,
/// so that `return` and `?` in the body mean what they mean in an `async fn`.
/// Parameters written as patterns (`(a, b): (u8, u8)`) are named `__arg1` (by
/// position) in the signature and destructured inside the future.
///
/// Because every method has an ordinary return type, the trait works behind a
/// pointer, and the futures can be stored, boxed again or spawned:
///
/// ```
/// # use pinfut::pinfut;
/// # use std::sync::Arc;
/// # use std::collections::HashMap;
/// # use std::sync::Mutex;
/// #[pinfut]
/// trait Store: Send + Sync {
///     async fn get(&self, key: &str) -> Option<String>;
///     async fn set(&self, key: &str, value: String);
///
///     /// Stores `value` unless the key has one; returns the value kept.
///     async fn get_or_set(&self, key: &str, value: String) -> String {
///         if let Some(old) = self.get(key).await {
///             return old;
///         }
///         self.set(key, value.clone()).await;
///         value
///     }
/// }
///
/// #[derive(Default)]
/// struct Memory(Mutex<HashMap<String, String>>);
///
/// #[pinfut]
/// impl Store for Memory {
///     async fn get(&self, key: &str) -> Option<String> {
///         self.0.lock().unwrap().get(key).cloned()
///     }
///     async fn set(&self, key: &str, value: String) {
///         self.0.lock().unwrap().insert(key.to_owned(), value);
///     }
/// }
///
/// # fn block_on<F: std::future::Future>(future: F) -> F::Output {
/// #     use std::task::{Context, Poll, Wake, Waker};
/// #     struct Unpark(std::thread::Thread);
/// #     impl Wake for Unpark {
/// #         fn wake(self: std::sync::Arc<Self>) { self.0.unpark() }
/// #     }
/// #     let waker = Waker::from(std::sync::Arc::new(Unpark(std::thread::current())));
/// #     let mut context = Context::from_waker(&waker);
/// #     let mut future = std::pin::pin!(future);
/// #     loop {
/// #         match future.as_mut().poll(&mut context) {
/// #             Poll::Ready(output) => return output,
/// #             Poll::Pending => std::thread::park(),
/// #         }
/// #     }
/// # }
/// let store: Arc<dyn Store> = Arc::new(Memory::default());
/// let worker = {
///     let store = Arc::clone(&store);
///     // The future owns its `Arc`, so it is `Send + 'static`.
///     std::thread::spawn(move || block_on(async move { store.get_or_set("a", "1".into()).await }))
/// };
/// assert_eq!(worker.join().unwrap(), "1");
/// assert_eq!(block_on(store.get_or_set("a", "2".into())), "1");
/// ```
///
/// # `?Send`
///
/// `#[pinfut(?Send)]` leaves `+ Send` out of the future type, and puts no `Send`
/// or `Sync` bound on `Self`. Use it when the futures hold something that is not
/// `Send` across an `.await` (an `Rc`, a `RefCell` borrow, a raw pointer), or
/// when the implementing types are not `Sync`, and the futures run on one thread
/// (a single-threaded executor or a local task set). Such futures cannot be
/// spawned onto a multi-threaded executor. Write the same form on the trait and
/// on its impls.
///
/// ```
/// # use pinfut::pinfut;
/// use std::cell::RefCell;
/// use std::rc::Rc;
///
/// #[pinfut(?Send)]
/// trait Log {
///     async fn write(&self, line: &str);
/// }
///
/// struct Lines(Rc<RefCell<Vec<String>>>);
///
/// #[pinfut(?Send)]
/// impl Log for Lines {
///     async fn write(&self, line: &str) {
///         let shared = Rc::clone(&self.0);
///         std::future::ready(()).await; // an `Rc` held across an await
///         shared.borrow_mut().push(line.to_owned());
///     }
/// }
///
/// # use std::sync::Arc;
/// # fn block_on<F: std::future::Future>(future: F) -> F::Output {
/// #     use std::task::{Context, Poll, Wake, Waker};
/// #     struct Unpark(std::thread::Thread);
/// #     impl Wake for Unpark {
/// #         fn wake(self: std::sync::Arc<Self>) { self.0.unpark() }
/// #     }
/// #     let waker = Waker::from(std::sync::Arc::new(Unpark(std::thread::current())));
/// #     let mut context = Context::from_waker(&waker);
/// #     let mut future = std::pin::pin!(future);
/// #     loop {
/// #         match future.as_mut().poll(&mut context) {
/// #             Poll::Ready(output) => return output,
/// #             Poll::Pending => std::thread::park(),
/// #         }
/// #     }
/// # }
/// let lines = Rc::new(RefCell::new(Vec::new()));
/// let log: Box<dyn Log> = Box::new(Lines(Rc::clone(&lines)));
/// block_on(log.write("started"));
/// assert_eq!(*lines.borrow(), ["started"]);
/// ```
///
/// # `Send` and `Sync` on `Self` in default bodies
///
/// The future of a default method captures its receiver, and the trait cannot
/// know whether the implementing type is `Send` or `Sync`. So that the future
/// is `Send`, the macro bounds `Self` on default methods by their receiver:
///
/// | Receiver | Bound added to the default method |
/// |---|---|
/// | `&self`, `self: &Self` | `Self: Sync` (a `&Self` is `Send` when `Self` is `Sync`) |
/// | `self: Arc<Self>` | `Self: Sync + Send` |
/// | `self`, `&mut self`, `self: Box<Self>`, any other | `Self: Send` |
/// | none, but the method names `Self` | `Self: Send` |
///
/// Required methods (without a default body) and the methods of an impl get no
/// such bound: there the compiler checks each concrete future itself. A bound
/// that the trait's supertraits already state (`Send`, `Sync`,
/// `std::marker::Send`, `core::marker::Sync`) is not added, and `?Send` adds
/// none.
///
/// What this means in use:
///
/// - A type that is not `Sync` can still implement the trait, but its default
///   methods cannot be called on it: the call fails with "`Cell<u32>` cannot be
///   shared between threads safely ... required by a bound in
///   `Counter::twice`".
/// - A default method with `&self` cannot be called through a plain `dyn Trait`,
///   which is not `Sync`: use `dyn Trait + Sync` (`Arc<dyn Trait + Send + Sync>`),
///   or declare `trait Trait: Send + Sync`, which moves the requirement onto every
///   implementation and lets `Arc<dyn Trait>` call everything. Code that spawns
///   the futures needs `Send + Sync` implementations anyway.
///
/// ```compile_fail,E0277
/// # use pinfut::pinfut;
/// use std::cell::Cell;
///
/// #[pinfut]
/// trait Counter {
///     fn get(&self) -> u32;
///     async fn twice(&self) -> u32 {
///         self.get() * 2 // needs `Self: Sync`
///     }
/// }
///
/// struct Local(Cell<u32>);
///
/// #[pinfut]
/// impl Counter for Local {
///     fn get(&self) -> u32 {
///         self.0.get()
///     }
/// }
///
/// let _ = Local(Cell::new(1)).twice(); // error: `Cell<u32>` cannot be shared between threads safely
/// ```
///
/// # `self` and `Self` in bodies
///
/// The receiver is moved into the future as `__self`, and every `self` in the
/// body is renamed to match, also inside macro invocations and local
/// `macro_rules!` definitions: `println!("{}", self.name)` and a local macro that
/// reads `self.count` work as written. Items nested in the body (a `fn`, an
/// `impl`) keep their own `self` and `Self`.
///
/// A `Self` in a default body (`Self::new()`, `Self::LIMIT`) counts as a use of
/// `Self`: the method then also bounds `Self` (see above). In an impl, `Self` is
/// the implementing type as usual.
///
/// Two places are left alone, and with a receiver that is not `&self` they
/// fail with "borrow of moved value: `self`":
///
/// - a macro invocation whose tokens contain `fn` anywhere, because it may define
///   a function with a `self` of its own;
/// - `self` captured inside a format string (`format!("{self:?}")`): it is text
///   in a string literal. Write `format!("{:?}", self)` instead.
///
/// With `&self` both still work, because the reference is copied into the future.
///
/// # `impl Trait` parameters
///
/// An `impl Trait` parameter is captured by the future, so the macro adds
/// `'pinfut` to it (`impl 'pinfut + Iterator<Item = u8>`). For the future to
/// be `Send` the argument must be `Send` too (and so must whatever the body
/// keeps of it across an `.await`); write `impl Trait + Send`. Such a
/// method is generic, and generic methods cannot be called through `dyn Trait`:
/// give it `where Self: Sized` to keep the rest of the trait usable as a trait
/// object.
///
/// ```
/// # use pinfut::pinfut;
/// # use std::sync::Arc;
/// #[pinfut]
/// trait Sink: Send + Sync {
///     async fn put(&self, value: u8) -> usize;
///
///     async fn put_all(&self, values: impl Iterator<Item = u8> + Send) -> usize
///     where
///         Self: Sized,
///     {
///         let mut total = 0;
///         for value in values {
///             total = self.put(value).await;
///         }
///         total
///     }
/// }
///
/// struct Counter(std::sync::atomic::AtomicUsize);
///
/// #[pinfut]
/// impl Sink for Counter {
///     async fn put(&self, _value: u8) -> usize {
///         1 + self.0.fetch_add(1, std::sync::atomic::Ordering::Relaxed)
///     }
/// }
///
/// # fn block_on<F: std::future::Future>(future: F) -> F::Output {
/// #     use std::task::{Context, Poll, Wake, Waker};
/// #     struct Unpark(std::thread::Thread);
/// #     impl Wake for Unpark {
/// #         fn wake(self: std::sync::Arc<Self>) { self.0.unpark() }
/// #     }
/// #     let waker = Waker::from(std::sync::Arc::new(Unpark(std::thread::current())));
/// #     let mut context = Context::from_waker(&waker);
/// #     let mut future = std::pin::pin!(future);
/// #     loop {
/// #         match future.as_mut().poll(&mut context) {
/// #             Poll::Ready(output) => return output,
/// #             Poll::Pending => std::thread::park(),
/// #         }
/// #     }
/// # }
/// let counter = Counter(Default::default());
/// assert_eq!(block_on(counter.put_all([1, 2, 3].into_iter())), 3);
/// let sink: &dyn Sink = &counter;
/// assert_eq!(block_on(sink.put(4)), 4);
/// ```
///
/// # Bodiless declarations in impls
///
/// An `async fn` written without a body inside an annotated impl
/// (`async fn get(&self, key: &str) -> Option<String>;`) gets the rewritten
/// signature and stays a declaration. The compiler refuses a method without a
/// body in an impl, so this is for attribute macros that supply the body: one
/// written on the method runs after `#[pinfut]` and sees the final signature.
///
/// # Attributes on the methods
///
/// The method's own attributes stay on the rewritten method, before the
/// generated ones: doc comments, `#[cfg]` and `#[cfg_attr]`, `#[deprecated]`,
/// `#[inline]` (which applies to the method that builds the future), and
/// attribute macros such as `#[tracing::instrument]`, which recognises the
/// `Box::pin(async move { ... })` body and enters its span while the future
/// runs. `#[cfg]` on a parameter applies to it and to its binding inside the
/// future.
///
/// # Errors
///
/// The macro's own errors replace the annotated item, so other errors about
/// the item's uses may follow.
///
/// | Message | Meaning |
/// |---|---|
/// | expected #[pinfut] or #[pinfut(?Send)] | any other argument, as in `#[pinfut(Send)]` or `#[pinfut(?Sync)]` |
/// | expected one of: \`unsafe\`, \`pub\`, \`trait\`, \`impl\` | the attribute is on something other than a trait or an impl (a `fn`, a `struct`, a `mod`) |
/// | expected a trait impl | an inherent impl (`impl Type { ... }`): there are no signatures to match, write the method by hand or make it a trait |
///
/// ```compile_fail
/// # use pinfut::pinfut;
/// #[pinfut(Send)] // error: expected #[pinfut] or #[pinfut(?Send)]
/// trait Store {
///     async fn get(&self) -> u8;
/// }
/// ```
///
/// ```compile_fail
/// # use pinfut::pinfut;
/// struct Memory;
///
/// #[pinfut] // error: expected a trait impl
/// impl Memory {
///     async fn get(&self) -> u8 {
///         1
///     }
/// }
/// ```
///
/// The compiler's errors that point at generated code, and what they mean:
///
/// | Error | Cause |
/// |---|---|
/// | lifetime parameters or bounds on method \`get\` do not match the trait declaration (E0195) | the trait has `#[pinfut]` but the impl does not |
/// | method \`get\` has an incompatible type for trait: expected trait \`Future<Output = u8> + Send\`, found trait \`Future<Output = u8>\` (E0053) | the trait and the impl disagree about `?Send` |
/// | future cannot be sent between threads safely | the body holds something that is not `Send` across an `.await`, or captures a receiver or argument that is not `Send`; restructure, or use `?Send` |
/// | \`X\` cannot be shared between threads safely, required by a bound in \`Trait::method\` | a default method's inferred `Self: Sync` (see above) does not hold for the type or for `dyn Trait` |
/// | the trait \`Trait\` is not dyn compatible (E0038) | a generic method or `impl Trait` parameter without `where Self: Sized` |
/// | unused pinned boxed \`Future\` trait object that must be used | a call that is never awaited |
///
/// # Limits
///
/// - The trait and every impl need the attribute, with the same argument; an
///   impl written by hand must spell out the same signature.
/// - Each call allocates the future on the heap and polls it through a
///   `dyn Future`.
/// - Inherent impls are not rewritten, and `async fn` in a trait without the
///   attribute is left to the compiler.
/// - Supertraits are only recognised as `Send` or `Sync` when written as such or
///   as `std::marker::...` or `core::marker::...`; a renamed import or a
///   supertrait that itself requires `Send` does not count.
/// - The generated code uses the names `'pinfut`, `'life0`, `'life1`, ...,
///   `__self`, `__ret` and `__arg0`, `__arg1`, ...; do not use them yourself in
///   these methods.
/// - User crates need edition 2018 or later (2015 has no `async`). Raw
///   identifiers such as `r#gen` pass through unchanged.
/// - On a stable compiler a span cannot cover several tokens, so an error about
///   a generated range points at its first token.
#[proc_macro_attribute]
pub fn pinfut(args: TokenStream, item: TokenStream) -> TokenStream {
    // Everything is validated before the compiler sees it; catching a panic
    // anyway guards against a constructor refusing what the checks let by.
    let expanded = std::panic::catch_unwind(std::panic::AssertUnwindSafe(|| expand(args, item)));
    match expanded {
        Ok(Ok(tokens)) => tokens,
        Ok(Err(message)) => internal_error(&message),
        Err(_) => internal_error("a token was refused by the compiler"),
    }
}

fn expand(args: TokenStream, item: TokenStream) -> Result<TokenStream, String> {
    let mut table = InputTable::default();
    let mut args_buffer = Vec::new();
    let mut item_buffer = Vec::new();
    let flattened = table
        .flatten(args, &mut args_buffer)
        .and_then(|()| table.flatten(item, &mut item_buffer));
    if let Err(stray) = flattened {
        return Ok(compile_error(&stray.message(), stray.span));
    }
    let output = ffi::expand(&args_buffer, &item_buffer)?;
    let records = decode_output(output.bytes(), &table)?;
    table.build(&records)
}

/// `::core::compile_error! { "internal error in #[pinfut]: ..." }` at the
/// call site: whatever went wrong inside, the compiler gets an ordinary error.
fn internal_error(message: &str) -> TokenStream {
    compile_error(
        &format!("internal error in #[pinfut]: {message}"),
        Span::call_site(),
    )
}

/// `::core::compile_error! { "message" }`, every token at `span`.
fn compile_error(message: &str, span: Span) -> TokenStream {
    let punct = |ch, spacing| {
        let mut punct = Punct::new(ch, spacing);
        punct.set_span(span);
        TokenTree::from(punct)
    };
    let mut text = Literal::string(message);
    text.set_span(span);
    let mut body = Group::new(Delimiter::Brace, TokenTree::from(text).into());
    body.set_span(span);
    [
        punct(':', Spacing::Joint),
        punct(':', Spacing::Alone),
        Ident::new("core", span).into(),
        punct(':', Spacing::Joint),
        punct(':', Spacing::Alone),
        Ident::new("compile_error", span).into(),
        punct('!', Spacing::Alone),
        body.into(),
    ]
    .into_iter()
    .collect()
}

/// A punctuation token that is none of the compiler's: rustc never makes
/// one, but an IDE's proc-macro server passes a delimiter that opens or
/// closes nothing in code being typed as punctuation. It is the user's
/// syntax error, reported at the token in the words of the compiler's lexer.
struct Stray {
    ch: char,
    span: Span,
}

impl Stray {
    fn message(&self) -> String {
        let ch = self.ch;
        match ch {
            ')' | ']' | '}' => format!("unexpected closing delimiter: `{ch}`"),
            '(' | '[' | '{' => format!("unclosed delimiter: `{ch}`"),
            _ => format!("unknown start of token: {}", ch.escape_debug()),
        }
    }
}

/// Record tags of the buffers.
mod tag {
    pub const IDENT: u8 = 0x01;
    pub const PUNCT: u8 = 0x02;
    pub const LITERAL: u8 = 0x03;
    pub const OPEN: u8 = 0x04;
    pub const CLOSE: u8 = 0x05;
    pub const INPUT: u8 = 0x06;
    pub const TEXT: u8 = 0x07;
    pub const FRAGMENT: u8 = 0x08;
    pub const SAME: u8 = 0x09;
    pub const INPUT_RUN: u8 = 0x0a;
}

/// What the input buffers referred to, by index: every token and group with
/// its span, for the engine to name or hand back.
#[derive(Default)]
struct InputTable {
    entries: Vec<Entry>,
    /// Non-ASCII identifiers seen in the input: the only ones the engine can
    /// return whose validity this side cannot check itself.
    non_ascii_idents: HashSet<String>,
}

struct Entry {
    tree: TokenTree,
    span: Span,
}

impl InputTable {
    /// Appends `stream`'s records to `buffer` in pre-order, without recursion:
    /// nesting is as deep as the compiler allows, not as the stack does.
    /// Stops at the first punctuation token the engine cannot take.
    fn flatten(&mut self, stream: TokenStream, buffer: &mut Vec<u8>) -> Result<(), Stray> {
        // The tokens left to visit at each level; the first is the stream's own.
        let mut levels: Vec<proc_macro::token_stream::IntoIter> = vec![stream.into_iter()];
        while let Some(level) = levels.last_mut() {
            let Some(token) = level.next() else {
                levels.pop();
                if !levels.is_empty() {
                    buffer.push(tag::CLOSE);
                }
                continue;
            };
            match &token {
                TokenTree::Group(group) => {
                    buffer.push(tag::OPEN);
                    buffer.push(delimiter_code(group.delimiter()));
                    levels.push(group.stream().into_iter());
                }
                TokenTree::Ident(ident) => {
                    let text = ident.to_string();
                    // Byte tests rather than `strip_prefix`, generic and so
                    // unoptimised in debug builds; once per input identifier.
                    let bytes = text.as_bytes();
                    let (raw, name) = if bytes.len() > 2 && bytes[0] == b'r' && bytes[1] == b'#' {
                        (1, &text[2..])
                    } else {
                        (0, text.as_str())
                    };
                    buffer.push(tag::IDENT);
                    buffer.push(raw);
                    push_text(buffer, name);
                    if !all_ascii(name.as_bytes()) {
                        self.non_ascii_idents.insert(name.to_owned());
                    }
                }
                TokenTree::Punct(punct) => {
                    let ch = punct.as_char();
                    if !is_punct_char(ch) {
                        return Err(Stray {
                            ch,
                            span: punct.span(),
                        });
                    }
                    buffer.push(tag::PUNCT);
                    buffer.push(ch as u8);
                    buffer.push(u8::from(punct.spacing() == Spacing::Joint));
                }
                TokenTree::Literal(literal) => {
                    buffer.push(tag::LITERAL);
                    push_text(buffer, &literal.to_string());
                }
            }
            self.entries.push(Entry {
                span: token.span(),
                tree: token,
            });
        }
        Ok(())
    }

    /// Builds the output stream from validated records, without recursion.
    /// Runs once per output token, unoptimised in debug builds: the level
    /// being filled is a local, and indices (checked by the decoder) are
    /// used directly.
    fn build(&self, records: &[Record<'_>]) -> Result<TokenStream, String> {
        struct Level {
            tokens: Vec<TokenTree>,
            pieces: Vec<TokenStream>,
            delimiter: Delimiter,
            span: Span,
        }
        // The groups around the one being filled, outermost first.
        let mut outer: Vec<Level> = Vec::new();
        // The group being filled: its latest tokens, and before them the
        // streams of fragments and of the tokens that came before those.
        let mut tokens: Vec<TokenTree> = Vec::new();
        let mut pieces: Vec<TokenStream> = Vec::new();
        let mut fragments: Vec<TokenStream> = Vec::new();
        // Learnt from the first text record.
        let mut lexed_at_call_site: Option<bool> = None;
        let mut next = 0;
        while next < records.len() {
            let record = &records[next];
            next += 1;
            let token: TokenTree = match *record {
                Record::Input { span, index } => {
                    let mut token = self.entries[index].tree.clone();
                    let own = matches!(
                        span,
                        SpanSpec {
                            location: Location::Input(at),
                            resolution: Resolution::Own,
                        } if at == index
                    );
                    if !own {
                        token.set_span(self.span(span));
                    }
                    token
                }
                Record::Ident { span, raw, text } => {
                    let span = self.span(span);
                    if raw {
                        Ident::new_raw(text, span)
                    } else {
                        Ident::new(text, span)
                    }
                    .into()
                }
                Record::Punct { span, ch, joint } => {
                    let spacing = if joint {
                        Spacing::Joint
                    } else {
                        Spacing::Alone
                    };
                    let mut punct = Punct::new(ch, spacing);
                    punct.set_span(self.span(span));
                    punct.into()
                }
                Record::Literal { span, text } => {
                    let mut literal: Literal = text
                        .parse()
                        .map_err(|_| format!("the compiler refused the literal `{text}`"))?;
                    literal.set_span(self.span(span));
                    literal.into()
                }
                Record::Same { index } => self.entries[index].tree.clone(),
                Record::InputRun { first, count } => {
                    for entry in &self.entries[first..first + count] {
                        tokens.push(entry.tree.clone());
                    }
                    continue;
                }
                Record::Text { text } => {
                    let mut stream: TokenStream = text
                        .parse()
                        .map_err(|_| format!("the compiler refused the tokens `{text}`"))?;
                    let at_call_site = match lexed_at_call_site {
                        Some(known) => known,
                        None => *lexed_at_call_site.insert(lexed_at_call_site_probe(&stream)),
                    };
                    if !at_call_site {
                        stream = respan(stream, Span::call_site());
                    }
                    fragments.push(stream.clone());
                    add_piece(&mut pieces, &mut tokens, stream);
                    continue;
                }
                Record::Fragment { id } => {
                    add_piece(&mut pieces, &mut tokens, fragments[id].clone());
                    continue;
                }
                Record::Open { span, delimiter } => {
                    outer.push(Level {
                        tokens: std::mem::take(&mut tokens),
                        pieces: std::mem::take(&mut pieces),
                        delimiter,
                        span: self.span(span),
                    });
                    continue;
                }
                Record::Close => {
                    let Some(level) = outer.pop() else {
                        return Err("unbalanced groups".to_owned());
                    };
                    let content = std::mem::replace(&mut tokens, level.tokens);
                    let content_pieces = std::mem::replace(&mut pieces, level.pieces);
                    let mut group =
                        Group::new(level.delimiter, join_pieces(content_pieces, content));
                    group.set_span(level.span);
                    group.into()
                }
            };
            tokens.push(token);
        }
        if !outer.is_empty() {
            return Err("unbalanced groups".to_owned());
        }
        Ok(join_pieces(pieces, tokens))
    }

    fn span(&self, encoded: SpanSpec) -> Span {
        let input = |index: usize| {
            self.entries
                .get(index)
                .map_or_else(Span::call_site, |entry| entry.span)
        };
        let location = match encoded.location {
            Location::CallSite => Span::call_site(),
            Location::MixedSite => Span::mixed_site(),
            Location::Input(index) => input(index),
            Location::Join(first, last) => join(input(first), input(last)),
        };
        match encoded.resolution {
            Resolution::Own => location,
            Resolution::CallSite => Span::call_site().located_at(location),
            Resolution::MixedSite => Span::mixed_site().located_at(location),
        }
    }
}

impl Inputs for InputTable {
    fn span_count(&self) -> usize {
        self.entries.len()
    }
    fn is_group(&self, index: usize) -> bool {
        matches!(
            self.entries.get(index),
            Some(Entry {
                tree: TokenTree::Group(_),
                ..
            })
        )
    }
    fn has_ident(&self, text: &str) -> bool {
        self.non_ascii_idents.contains(text)
    }
}

/// Whether the tokens of `lexed`, which `str::parse` made, are at the call
/// site. rustc puts them there; the IDE's proc-macro server gives them the
/// call site's anchor but each its offset in the parsed text as its range,
/// which the IDE cannot tell from the user's tokens at those offsets. Spans
/// have no equality, but their debug form shows all that tells them apart;
/// one token stands for all, and this runs once per call.
fn lexed_at_call_site_probe(lexed: &TokenStream) -> bool {
    let Some(first) = lexed.clone().into_iter().next() else {
        return true;
    };
    format!("{:?}", first.span()) == format!("{:?}", Span::call_site())
}

/// `stream` with every token and group at `span`, without recursion.
fn respan(stream: TokenStream, span: Span) -> TokenStream {
    struct Level {
        rest: proc_macro::token_stream::IntoIter,
        done: Vec<TokenTree>,
        delimiter: Delimiter,
    }
    let level = |stream: TokenStream, delimiter| Level {
        rest: stream.into_iter(),
        done: Vec::new(),
        delimiter,
    };
    // The groups around the one being rebuilt, outermost first.
    let mut outer: Vec<Level> = Vec::new();
    let mut current = level(stream, Delimiter::None);
    loop {
        match current.rest.next() {
            Some(TokenTree::Group(group)) => {
                let inner = level(group.stream(), group.delimiter());
                outer.push(std::mem::replace(&mut current, inner));
            }
            Some(mut token) => {
                token.set_span(span);
                current.done.push(token);
            }
            None => {
                let Some(parent) = outer.pop() else {
                    return current.done.into_iter().collect();
                };
                let finished = std::mem::replace(&mut current, parent);
                let mut group = Group::new(finished.delimiter, finished.done.into_iter().collect());
                group.set_span(span);
                current.done.push(group.into());
            }
        }
    }
}

/// Appends `stream` to a group's content after the tokens gathered so far.
fn add_piece(pieces: &mut Vec<TokenStream>, tokens: &mut Vec<TokenTree>, stream: TokenStream) {
    if !tokens.is_empty() {
        pieces.push(std::mem::take(tokens).into_iter().collect());
    }
    pieces.push(stream);
}

/// A group's content: its pieces, then its latest tokens.
fn join_pieces(mut pieces: Vec<TokenStream>, tokens: Vec<TokenTree>) -> TokenStream {
    if pieces.is_empty() {
        return tokens.into_iter().collect();
    }
    if !tokens.is_empty() {
        pieces.push(tokens.into_iter().collect());
    }
    pieces.into_iter().collect()
}

#[cfg(pinfut_nightly)]
fn join(first: Span, last: Span) -> Span {
    first.join(last).unwrap_or(first)
}

/// Stable compilers cannot join spans; the first one stands for the range.
#[cfg(not(pinfut_nightly))]
fn join(first: Span, _last: Span) -> Span {
    first
}

fn delimiter_code(delimiter: Delimiter) -> u8 {
    match delimiter {
        Delimiter::Parenthesis => 0,
        Delimiter::Brace => 1,
        Delimiter::Bracket => 2,
        Delimiter::None => 3,
    }
}

fn push_text(buffer: &mut Vec<u8>, text: &str) {
    // A token's text is far below 4 GiB; saturating keeps the buffer
    // well formed even so, and the engine then reports it truncated.
    let len = if text.len() > u32::MAX as usize {
        u32::MAX
    } else {
        text.len() as u32
    };
    // Byte by byte: in an unoptimised build four pushes cost less than one
    // `extend_from_slice`, which this pays once, for the text.
    buffer.push(len as u8);
    buffer.push((len >> 8) as u8);
    buffer.push((len >> 16) as u8);
    buffer.push((len >> 24) as u8);
    buffer.extend_from_slice(text.as_bytes());
}

/// `str::is_ascii` for short texts in an unoptimised build, where the
/// library's word-at-a-time version costs more than it saves.
fn all_ascii(bytes: &[u8]) -> bool {
    let mut i = 0;
    while i < bytes.len() {
        if bytes[i] >= 0x80 {
            return false;
        }
        i += 1;
    }
    true
}

/// The one call into the engine.
mod ffi {
    use std::os::raw::c_int;

    #[repr(C)]
    struct PinfutBuffer {
        data: *mut u8,
        len: usize,
    }

    extern "C" {
        fn pinfut_expand(
            args: *const u8,
            args_len: usize,
            item: *const u8,
            item_len: usize,
            out: *mut PinfutBuffer,
        ) -> c_int;
        fn pinfut_free(buffer: PinfutBuffer);
    }

    /// The engine's answer, released when dropped.
    pub struct Output(PinfutBuffer);

    impl Output {
        pub fn bytes(&self) -> &[u8] {
            if self.0.data.is_null() {
                return &[];
            }
            // SAFETY: the engine hands out `len` initialised bytes at `data`,
            // owned by this value until `pinfut_free`.
            unsafe { std::slice::from_raw_parts(self.0.data, self.0.len) }
        }
    }

    impl Drop for Output {
        fn drop(&mut self) {
            let buffer = PinfutBuffer {
                data: self.0.data,
                len: self.0.len,
            };
            // SAFETY: the buffer came from `pinfut_expand` and is freed once.
            unsafe { pinfut_free(buffer) }
        }
    }

    /// Runs the engine; a nonzero status becomes the engine's message.
    pub fn expand(args: &[u8], item: &[u8]) -> Result<Output, String> {
        let mut out = PinfutBuffer {
            data: std::ptr::null_mut(),
            len: 0,
        };
        // SAFETY: both slices are valid for their lengths during the call,
        // `out` is a valid place for the result, and no exception leaves the
        // engine: it is built without them (see build.rs).
        let status = unsafe {
            pinfut_expand(
                args.as_ptr(),
                args.len(),
                item.as_ptr(),
                item.len(),
                &mut out,
            )
        };
        let output = Output(out);
        if status == 0 {
            return Ok(output);
        }
        let message = String::from_utf8_lossy(output.bytes());
        Err(if message.is_empty() {
            format!("engine failed with status {status}")
        } else {
            message.into_owned()
        })
    }
}

/// What decoding needs to know of the input.
trait Inputs {
    fn span_count(&self) -> usize;
    /// Whether input token `index` is a group, which only Same records may
    /// name, rather than a leaf, which only Input records may name.
    fn is_group(&self, index: usize) -> bool;
    /// Whether a non-ASCII identifier with this text came in.
    fn has_ident(&self, text: &str) -> bool;
}

#[derive(Clone, Copy, Debug, PartialEq)]
enum Location {
    CallSite,
    MixedSite,
    Input(usize),
    Join(usize, usize),
}

#[derive(Clone, Copy, Debug, PartialEq)]
enum Resolution {
    Own,
    CallSite,
    MixedSite,
}

#[derive(Clone, Copy, Debug, PartialEq)]
struct SpanSpec {
    location: Location,
    resolution: Resolution,
}

/// One output record, checked so that building its token cannot panic.
#[derive(Debug, PartialEq)]
enum Record<'a> {
    Ident {
        span: SpanSpec,
        raw: bool,
        text: &'a str,
    },
    Punct {
        span: SpanSpec,
        ch: char,
        joint: bool,
    },
    Literal {
        span: SpanSpec,
        text: &'a str,
    },
    Open {
        span: SpanSpec,
        delimiter: Delimiter,
    },
    Close,
    Input {
        span: SpanSpec,
        index: usize,
    },
    /// Input group `index`, back exactly as it came in: handing the compiler
    /// its own group keeps what a rebuilt one loses (the parser treats an
    /// invisible group it got back from a macro as transparent, but one
    /// inside an original group as the fragment it was), and costs one call
    /// instead of one per token.
    Same {
        index: usize,
    },
    /// Input tokens `first` to `first + count - 1`, none a group, each at
    /// its own span.
    InputRun {
        first: usize,
        count: usize,
    },
    /// Call-site tokens as source text, also the next fragment.
    Text {
        text: &'a str,
    },
    Fragment {
        id: usize,
    },
}

/// Decodes and validates the whole output buffer before any token is built:
/// the compiler's constructors panic, or report errors of their own, on what
/// they do not accept.
fn decode_output<'a>(buffer: &'a [u8], inputs: &impl Inputs) -> Result<Vec<Record<'a>>, String> {
    let mut reader = Reader::new(buffer);
    // Records take ten bytes or so; one allocation for most outputs.
    let mut records = Vec::with_capacity(buffer.len() / 8);
    let mut depth = 0usize;
    while reader.pos < buffer.len() {
        let at = reader.pos;
        match reader.record(inputs, &mut depth) {
            Ok(record) => records.push(record),
            Err(problem) => return Err(format!("bad output record at byte {at}: {problem}")),
        }
    }
    if depth != 0 {
        return Err("bad output: a group is not closed".to_owned());
    }
    Ok(records)
}

struct Reader<'a> {
    buffer: &'a [u8],
    pos: usize,
    problem: Option<String>,
    /// Text records read so far.
    fragments: usize,
}

impl<'a> Reader<'a> {
    fn new(buffer: &'a [u8]) -> Self {
        Reader {
            buffer,
            pos: 0,
            problem: None,
            fragments: 0,
        }
    }

    fn fail(&mut self, problem: String) {
        if self.problem.is_none() {
            self.problem = Some(problem);
        }
    }

    fn ok(&self) -> bool {
        self.problem.is_none()
    }

    fn take(&mut self, n: usize) -> &'a [u8] {
        if self.buffer.len() - self.pos < n {
            self.fail("truncated".to_owned());
            self.pos = self.buffer.len();
            return &[];
        }
        let bytes = &self.buffer[self.pos..self.pos + n];
        self.pos += n;
        bytes
    }

    fn u8(&mut self) -> u8 {
        if self.pos >= self.buffer.len() {
            self.fail("truncated".to_owned());
            return 0;
        }
        let byte = self.buffer[self.pos];
        self.pos += 1;
        byte
    }

    fn u32(&mut self) -> u32 {
        if self.buffer.len() - self.pos < 4 {
            self.fail("truncated".to_owned());
            self.pos = self.buffer.len();
            return 0;
        }
        let b = self.buffer;
        let p = self.pos;
        self.pos += 4;
        u32::from(b[p])
            | u32::from(b[p + 1]) << 8
            | u32::from(b[p + 2]) << 16
            | u32::from(b[p + 3]) << 24
    }

    fn text(&mut self) -> &'a str {
        let len = self.u32() as usize;
        let bytes = self.take(len);
        match std::str::from_utf8(bytes) {
            Ok(text) => text,
            Err(_) => {
                self.fail("text is not UTF-8".to_owned());
                ""
            }
        }
    }

    fn index(&mut self, span_count: usize) -> usize {
        let index = self.u32() as usize;
        if self.ok() && index >= span_count {
            self.fail(format!("input index {index} out of range"));
        }
        index
    }

    fn span(&mut self, span_count: usize) -> SpanSpec {
        let byte = self.u8();
        let location = match byte & 0x0f {
            0 => Location::CallSite,
            1 => Location::MixedSite,
            2 => Location::Input(self.index(span_count)),
            3 => {
                let first = self.index(span_count);
                Location::Join(first, self.index(span_count))
            }
            other => {
                self.fail(format!("unknown span location {other}"));
                Location::CallSite
            }
        };
        let resolution = match byte >> 4 {
            0 => Resolution::Own,
            1 => Resolution::CallSite,
            2 => Resolution::MixedSite,
            other => {
                self.fail(format!("unknown span resolution {other}"));
                Resolution::Own
            }
        };
        SpanSpec {
            location,
            resolution,
        }
    }

    fn record(&mut self, inputs: &impl Inputs, depth: &mut usize) -> Result<Record<'a>, String> {
        let record = self.read_record(inputs, depth);
        match self.problem.take() {
            Some(problem) => Err(problem),
            None => Ok(record),
        }
    }

    /// The next record; what it returns after a problem is meaningless.
    fn read_record(&mut self, inputs: &impl Inputs, depth: &mut usize) -> Record<'a> {
        let tag = self.u8();
        if tag == tag::CLOSE {
            if *depth == 0 {
                self.fail("close without a matching open".to_owned());
            } else {
                *depth -= 1;
            }
            return Record::Close;
        }
        if tag == tag::TEXT {
            let text = self.text();
            if self.ok() && !valid_fragment(text) {
                self.fail(format!("`{text}` is not a run of call-site tokens"));
            }
            self.fragments += 1;
            return Record::Text { text };
        }
        if tag == tag::SAME {
            let index = self.index(inputs.span_count());
            if self.ok() && !inputs.is_group(index) {
                self.fail(format!("input token {index} is not a group"));
            }
            return Record::Same { index };
        }
        if tag == tag::INPUT_RUN {
            let first = self.u32() as usize;
            let count = self.u32() as usize;
            let span_count = inputs.span_count();
            if self.ok() && (count == 0 || first >= span_count || count > span_count - first) {
                self.fail(format!("input run {first} + {count} out of range"));
            }
            if self.ok() && (first..first + count).any(|index| inputs.is_group(index)) {
                self.fail(format!("input run {first} + {count} holds a group"));
            }
            return Record::InputRun { first, count };
        }
        if tag == tag::FRAGMENT {
            let id = self.u32() as usize;
            if self.ok() && id >= self.fragments {
                self.fail(format!("fragment {id} not yet defined"));
            }
            return Record::Fragment { id };
        }
        let span = self.span(inputs.span_count());
        match tag {
            tag::INPUT => {
                let index = self.index(inputs.span_count());
                if self.ok() && inputs.is_group(index) {
                    self.fail(format!("input token {index} is a group"));
                }
                Record::Input { span, index }
            }
            tag::IDENT => {
                let raw = match self.u8() {
                    0 => false,
                    1 => true,
                    other => {
                        self.fail(format!("raw flag {other}"));
                        false
                    }
                };
                let text = self.text();
                if self.ok() && !valid_ident(text, raw, inputs) {
                    let kind = if raw { "raw " } else { "" };
                    self.fail(format!("`{text}` is not a valid {kind}identifier"));
                }
                Record::Ident { span, raw, text }
            }
            tag::PUNCT => {
                let ch = char::from(self.u8());
                if self.ok() && !is_punct_char(ch) {
                    self.fail(format!("{ch:?} is not a punctuation character"));
                }
                let joint = match self.u8() {
                    0 => false,
                    1 => true,
                    other => {
                        self.fail(format!("spacing {other}"));
                        false
                    }
                };
                Record::Punct { span, ch, joint }
            }
            tag::LITERAL => {
                let text = self.text();
                if self.ok() && !valid_literal(text) {
                    self.fail(format!("`{text}` is not a literal"));
                }
                Record::Literal { span, text }
            }
            tag::OPEN => {
                let delimiter = match self.u8() {
                    0 => Delimiter::Parenthesis,
                    1 => Delimiter::Brace,
                    2 => Delimiter::Bracket,
                    3 => Delimiter::None,
                    other => {
                        self.fail(format!("delimiter {other}"));
                        Delimiter::None
                    }
                };
                *depth += 1;
                Record::Open { span, delimiter }
            }
            other => {
                self.fail(format!("unknown tag {other}"));
                Record::Close
            }
        }
    }
}

/// The characters `Punct::new` accepts.
fn is_punct_char(ch: char) -> bool {
    // A match rather than `str::contains`, whose pattern machinery costs
    // dozens of calls per output token in an unoptimised build.
    matches!(
        ch,
        '=' | '<'
            | '>'
            | '!'
            | '~'
            | '+'
            | '-'
            | '*'
            | '/'
            | '%'
            | '^'
            | '&'
            | '|'
            | '@'
            | '.'
            | ','
            | ';'
            | ':'
            | '#'
            | '$'
            | '?'
            | '\''
    )
}

/// Whether `Ident::new` (or `Ident::new_raw` when `raw`) accepts `text`.
/// ASCII identifiers are checked here; a non-ASCII one is accepted only when
/// the same text came in as an identifier, which this side cannot do better
/// without the Unicode identifier tables.
fn valid_ident(text: &str, raw: bool, inputs: &impl Inputs) -> bool {
    let bytes = text.as_bytes();
    let well_formed = match bytes.first() {
        Some(b'a'..=b'z' | b'A'..=b'Z' | b'_') => {
            ascii_word_end(bytes, 1) == bytes.len() || (!all_ascii(bytes) && inputs.has_ident(text))
        }
        Some(b'$') => return text == "$crate" && !raw,
        Some(_) => !all_ascii(bytes) && inputs.has_ident(text),
        None => false,
    };
    well_formed && !(raw && matches!(text, "_" | "crate" | "self" | "super" | "Self"))
}

/// The end of the ASCII identifier characters from `start` on. One pass,
/// no iterator adapters: this runs once per generated identifier,
/// unoptimised in debug builds.
fn ascii_word_end(bytes: &[u8], start: usize) -> usize {
    let mut i = start;
    while i < bytes.len() && matches!(bytes[i], b'a'..=b'z' | b'A'..=b'Z' | b'0'..=b'9' | b'_') {
        i += 1;
    }
    i
}

/// Whether `text` is a run of call-site tokens as the engine writes them:
/// ASCII words, lifetimes, punctuation and balanced groups. Like literals,
/// `str::parse::<TokenStream>` reports lexer errors to the user, and
/// unbalanced delimiters as fatal errors, instead of returning them; this
/// admits only text that lexes cleanly.
fn valid_fragment(text: &str) -> bool {
    let b = text.as_bytes();
    // Read as a shebang line, or as the start of a front matter block.
    if b.is_empty() || b.starts_with(b"#!") || b[0] == b'-' {
        return false;
    }
    let mut closers: Vec<u8> = Vec::new();
    let mut i = 0;
    while i < b.len() {
        let c = b[i];
        match c {
            b' ' => i += 1,
            b'a'..=b'z' | b'A'..=b'Z' | b'_' | b'\'' => {
                if c == b'\'' {
                    // Only a lifetime: a quote starting a character literal
                    // could leave it unterminated.
                    i += 1;
                    if !matches!(b.get(i), Some(b'a'..=b'z' | b'A'..=b'Z' | b'_')) {
                        return false;
                    }
                }
                i = ascii_word_end(b, i);
                // A word right before `#` or a quote is a reserved prefix.
                if matches!(b.get(i), Some(b'#' | b'\'')) {
                    return false;
                }
            }
            b'(' | b'[' | b'{' => {
                closers.push(match c {
                    b'(' => b')',
                    b'[' => b']',
                    _ => b'}',
                });
                i += 1;
            }
            b')' | b']' | b'}' => {
                if closers.pop() != Some(c) {
                    return false;
                }
                i += 1;
            }
            b'/' if matches!(b.get(i + 1), Some(b'/' | b'*')) => return false,
            _ if is_punct_char(char::from(c)) => i += 1,
            _ => return false,
        }
    }
    closers.is_empty()
}

/// Whether `text` lexes as exactly one literal token without any diagnostic:
/// `str::parse::<Literal>` reports lexer errors to the user, and unterminated
/// input as a fatal error, instead of returning them.
fn valid_literal(text: &str) -> bool {
    let b = text.as_bytes();
    match b {
        [b'-', rest @ ..] => matches!(rest.first(), Some(b'0'..=b'9')) && valid_number(&text[1..]),
        [b'0'..=b'9', ..] => valid_number(text),
        [b'\'', ..] => quoted(&text[1..], b'\'', Quoted::Char),
        [b'"', ..] => quoted(&text[1..], b'"', Quoted::Str),
        [b'b', b'\'', ..] => quoted(&text[2..], b'\'', Quoted::Byte),
        [b'b', b'"', ..] => quoted(&text[2..], b'"', Quoted::ByteStr),
        [b'c', b'"', ..] => quoted(&text[2..], b'"', Quoted::CStr),
        [b'r', ..] => raw(&text[1..], Quoted::Str),
        [b'b', b'r', ..] => raw(&text[2..], Quoted::ByteStr),
        [b'c', b'r', ..] => raw(&text[2..], Quoted::CStr),
        _ => false,
    }
}

#[derive(Clone, Copy, PartialEq)]
enum Quoted {
    Char,
    Str,
    Byte,
    ByteStr,
    CStr,
}

/// An optional literal suffix: an ASCII identifier or nothing.
fn suffix(text: &str) -> bool {
    let mut bytes = text.bytes();
    match bytes.next() {
        None => true,
        Some(b'a'..=b'z' | b'A'..=b'Z' | b'_') => {
            bytes.all(|b| b.is_ascii_alphanumeric() || b == b'_')
        }
        Some(_) => false,
    }
}

/// The body of a quoted literal after its opening quote: contents, the
/// closing quote, a suffix.
fn quoted(body: &str, quote: u8, kind: Quoted) -> bool {
    let single = matches!(kind, Quoted::Char | Quoted::Byte);
    let bytes_only = matches!(kind, Quoted::Byte | Quoted::ByteStr);
    let mut chars = body.char_indices().peekable();
    let mut count = 0;
    while let Some((i, c)) = chars.next() {
        if c == char::from(quote) {
            return (!single || count == 1) && suffix(&body[i + 1..]);
        }
        count += 1;
        match c {
            '\\' => {
                let Some((_, escape)) = chars.next() else {
                    return false;
                };
                let value = match escape {
                    'n' | 'r' | 't' | '\\' | '\'' | '"' => 1,
                    '0' => 0,
                    'x' => {
                        let hex: String = (0..2)
                            .filter_map(|_| chars.next().map(|(_, c)| c))
                            .collect();
                        match u32::from_str_radix(&hex, 16) {
                            Ok(v)
                                if hex.len() == 2
                                    && (v < 0x80
                                        || matches!(
                                            kind,
                                            Quoted::Byte | Quoted::ByteStr | Quoted::CStr
                                        )) =>
                            {
                                v
                            }
                            _ => return false,
                        }
                    }
                    'u' if !bytes_only => {
                        if chars.next().map(|(_, c)| c) != Some('{') {
                            return false;
                        }
                        let mut digits = String::new();
                        loop {
                            match chars.next() {
                                Some((_, '}')) => break,
                                Some((_, '_')) if !digits.is_empty() => {}
                                Some((_, c)) if c.is_ascii_hexdigit() && digits.len() < 6 => {
                                    digits.push(c)
                                }
                                _ => return false,
                            }
                        }
                        match u32::from_str_radix(&digits, 16)
                            .ok()
                            .and_then(char::from_u32)
                        {
                            Some(c) => u32::from(c),
                            None => return false,
                        }
                    }
                    '\n' if !single => {
                        // A line continuation: the newline and the
                        // whitespace after it are not part of the string.
                        while chars.next_if(|(_, c)| c.is_whitespace()).is_some() {}
                        count -= 1;
                        continue;
                    }
                    _ => return false,
                };
                if value == 0 && kind == Quoted::CStr {
                    return false;
                }
            }
            '\r' => return false,
            '\n' | '\t' if single => return false,
            '\0' if kind == Quoted::CStr => return false,
            c if bytes_only && !c.is_ascii() => return false,
            _ => {}
        }
    }
    false
}

/// The body of a raw literal after its `r`: hashes, a quoted body without
/// escapes, as many hashes, a suffix.
fn raw(body: &str, kind: Quoted) -> bool {
    let hashes = body.bytes().take_while(|&b| b == b'#').count();
    if hashes > 255 || body.as_bytes().get(hashes) != Some(&b'"') {
        return false;
    }
    let content = &body[hashes + 1..];
    let terminator = format!("\"{}", "#".repeat(hashes));
    let Some(end) = content.find(&terminator) else {
        return false;
    };
    let inner = &content[..end];
    let clean = match kind {
        Quoted::ByteStr => inner.is_ascii(),
        Quoted::CStr => !inner.contains('\0'),
        _ => true,
    };
    clean && !inner.contains('\r') && suffix(&content[end + terminator.len()..])
}

/// An integer or float literal, suffix included.
fn valid_number(text: &str) -> bool {
    let b = text.as_bytes();
    let radix = match b {
        [b'0', b'x', ..] => 16,
        [b'0', b'o', ..] => 8,
        [b'0', b'b', ..] => 2,
        _ => 10,
    };
    if radix != 10 {
        let rest = &text[2..];
        let end = rest
            .find(|c: char| !(c.is_digit(radix) || c == '_'))
            .unwrap_or(rest.len());
        // Digits of a larger base would be lexed into the number and refused.
        let next_is_digit = rest[end..].starts_with(|c: char| c.is_ascii_digit());
        return rest[..end].bytes().any(|b| b != b'_') && !next_is_digit && suffix(&rest[end..]);
    }
    let digits = |s: &str| {
        s.find(|c: char| !(c.is_ascii_digit() || c == '_'))
            .unwrap_or(s.len())
    };
    let mut pos = digits(text);
    if text[pos..].starts_with('.') {
        let after = &text[pos + 1..];
        match after.bytes().next() {
            // `1.` is a float; `1..2` and `1.foo` are not one literal.
            None => return true,
            Some(b'0'..=b'9') => pos += 1 + digits(after),
            _ => return false,
        }
    }
    if text[pos..].starts_with(['e', 'E']) {
        let mut exp = pos + 1;
        if text[exp..].starts_with(['+', '-']) {
            exp += 1;
        }
        let len = digits(&text[exp..]);
        if !text[exp..exp + len].bytes().any(|b| b.is_ascii_digit()) {
            return false;
        }
        pos = exp + len;
    }
    suffix(&text[pos..])
}

#[cfg(test)]
mod tests {
    use super::*;

    struct Fake {
        spans: usize,
        groups: Vec<usize>,
        idents: Vec<&'static str>,
    }

    impl Inputs for Fake {
        fn span_count(&self) -> usize {
            self.spans
        }
        fn is_group(&self, index: usize) -> bool {
            self.groups.contains(&index)
        }
        fn has_ident(&self, text: &str) -> bool {
            self.idents.contains(&text)
        }
    }

    fn inputs() -> Fake {
        Fake {
            spans: 4,
            groups: vec![1],
            idents: vec!["größe"],
        }
    }

    #[test]
    fn literals() {
        let cases: &[(&str, bool)] = &[
            ("0", true),
            ("1_000u64", true),
            ("-7i8", true),
            ("0xffu8", true),
            ("0o17", true),
            ("0b1010_1010u128", true),
            ("0x", false),
            ("0b12", false),
            ("0o8", false),
            ("1.", true),
            ("1.5f32", true),
            ("2.5e-3", true),
            ("1e10_f64", true),
            ("1E+3", true),
            ("1e", false),
            ("1e_", false),
            ("1..2", false),
            ("1.foo", false),
            ("-", false),
            ("-x", false),
            ("'a'", true),
            ("'\\''", true),
            ("'\\u{1F600}'", true),
            ("'\\u{D800}'", false),
            ("'\\u{110000}'", false),
            ("'ab'", false),
            ("''", false),
            ("'\n'", false),
            ("'\\x7f'", true),
            ("'\\x80'", false),
            ("\"\"", true),
            ("\"a\\nb\\t\\\\\\\"\"", true),
            ("\"a\\q\"", false),
            ("\"abc", false),
            ("\"line\\\n   continued\"", true),
            ("\"bare\rcr\"", false),
            ("\"tab\tand\nnewline\"", true),
            ("\"x\"suffix", true),
            ("\"x\"1", false),
            ("b'a'", true),
            ("b'\\xff'", true),
            ("b'é'", false),
            ("b\"\\xff\\0\"", true),
            ("b\"\\u{41}\"", false),
            ("c\"hi\\u{e9}\\xff\"", true),
            ("c\"nul\\0\"", false),
            ("c\"nul\\x00\"", false),
            ("c\"nul\\u{0}\"", false),
            ("r\"raw \\ \"", true),
            ("r#\"with \" quote\"#", true),
            ("r##\"a\"#b\"##", true),
            ("r#\"unterminated\"", false),
            ("r#\"x\"##", false),
            ("br\"bytes\"", true),
            ("br\"é\"", false),
            ("cr\"c\"", true),
            ("r", false),
            ("true", false),
            ("", false),
        ];
        for &(text, expected) in cases {
            assert_eq!(valid_literal(text), expected, "{text:?}");
        }
    }

    #[test]
    fn identifiers() {
        let cases: &[(&str, bool, bool)] = &[
            ("x", false, true),
            ("_", false, true),
            ("_x9", false, true),
            ("fn", false, true),
            ("fn", true, true),
            ("self", false, true),
            ("self", true, false),
            ("Self", true, false),
            ("crate", true, false),
            ("super", true, false),
            ("_", true, false),
            ("$crate", false, true),
            ("$crate", true, false),
            ("9x", false, false),
            ("a-b", false, false),
            ("", false, false),
            ("größe", false, true),
            ("größe", true, true),
            ("naïve", false, false),
        ];
        for &(text, raw, expected) in cases {
            assert_eq!(
                valid_ident(text, raw, &inputs()),
                expected,
                "{text:?} raw={raw}"
            );
        }
    }

    #[test]
    fn output_records() {
        // Ident `x` at call site; group (mixed site) holding input token 2
        // at a join located at the call site; close.
        let buffer = [
            tag::IDENT,
            0x00,
            0,
            1,
            0,
            0,
            0,
            b'x', //
            tag::OPEN,
            0x01,
            3, //
            tag::INPUT,
            0x13,
            0,
            0,
            0,
            0,
            3,
            0,
            0,
            0,
            2,
            0,
            0,
            0, //
            tag::CLOSE,
        ];
        let call_site = SpanSpec {
            location: Location::CallSite,
            resolution: Resolution::Own,
        };
        let records = decode_output(&buffer, &inputs()).unwrap();
        assert_eq!(
            records,
            [
                Record::Ident {
                    span: call_site,
                    raw: false,
                    text: "x"
                },
                Record::Open {
                    span: SpanSpec {
                        location: Location::MixedSite,
                        resolution: Resolution::Own
                    },
                    delimiter: Delimiter::None
                },
                Record::Input {
                    span: SpanSpec {
                        location: Location::Join(0, 3),
                        resolution: Resolution::CallSite
                    },
                    index: 2
                },
                Record::Close,
            ]
        );
        // Every cut inside a record, or inside the group, is refused.
        for cut in 0..buffer.len() {
            let balanced = matches!(cut, 0 | 8);
            assert_eq!(
                decode_output(&buffer[..cut], &inputs()).is_ok(),
                balanced,
                "cut at {cut}"
            );
        }
    }

    #[test]
    fn fragments() {
        let cases: &[(&str, bool)] = &[
            ("# [allow (a , b :: c)] fn f ()", true),
            ("x < 'a , 'pinfut >", true),
            ("a -> b => c >> d > > e", true),
            ("a / b", true),
            ("", false),
            ("#! x", false),
            ("- a", false),
            ("(a", false),
            ("a)", false),
            ("(a]", false),
            ("a // b", false),
            ("a /* b */", false),
            ("'a'", false),
            ("' a", false),
            ("'1", false),
            ("r#type", false),
            ("b'x", false),
            ("1 a", false),
            ("\"s\"", false),
            ("a \\ b", false),
            ("a\nb", false),
            ("größe", false),
        ];
        for &(text, expected) in cases {
            assert_eq!(valid_fragment(text), expected, "{text:?}");
        }
    }

    #[test]
    fn records_without_a_span() {
        // A text record is the next fragment; a fragment record repeats it.
        let buffer = [
            &[tag::TEXT, 5, 0, 0, 0][..],
            b"a b c",
            &[tag::FRAGMENT, 0, 0, 0, 0],
        ]
        .concat();
        assert_eq!(
            decode_output(&buffer, &inputs()).unwrap(),
            [Record::Text { text: "a b c" }, Record::Fragment { id: 0 }]
        );
        let same = [
            tag::SAME,
            1,
            0,
            0,
            0,
            tag::INPUT_RUN,
            2,
            0,
            0,
            0,
            2,
            0,
            0,
            0,
        ];
        assert_eq!(
            decode_output(&same, &inputs()).unwrap(),
            [
                Record::Same { index: 1 },
                Record::InputRun { first: 2, count: 2 }
            ]
        );
    }

    #[test]
    fn bad_output_records() {
        let cases: &[(&str, &[u8])] = &[
            ("unknown tag", &[0x09]),
            ("fragment before its text", &[tag::FRAGMENT, 0, 0, 0, 0]),
            ("same of a token", &[tag::SAME, 0, 0, 0, 0]),
            ("same out of range", &[tag::SAME, 9, 0, 0, 0]),
            ("empty run", &[tag::INPUT_RUN, 0, 0, 0, 0, 0, 0, 0, 0]),
            (
                "run past the end",
                &[tag::INPUT_RUN, 2, 0, 0, 0, 3, 0, 0, 0],
            ),
            (
                "run holding a group",
                &[tag::INPUT_RUN, 0, 0, 0, 0, 2, 0, 0, 0],
            ),
            ("unbalanced text", &[tag::TEXT, 1, 0, 0, 0, b'(']),
            ("truncated text", &[tag::TEXT, 4, 0, 0, 0, b'a']),
            ("close first", &[tag::CLOSE]),
            ("span location", &[tag::PUNCT, 0x04, b'+', 0]),
            ("span resolution", &[tag::PUNCT, 0x30, b'+', 0]),
            ("span index", &[tag::PUNCT, 0x02, 4, 0, 0, 0, b'+', 0]),
            (
                "join end",
                &[tag::PUNCT, 0x03, 0, 0, 0, 0, 9, 0, 0, 0, b'+', 0],
            ),
            ("punct char", &[tag::PUNCT, 0x00, b'a', 0]),
            ("spacing", &[tag::PUNCT, 0x00, b'+', 2]),
            ("raw flag", &[tag::IDENT, 0x00, 2, 1, 0, 0, 0, b'x']),
            ("bad ident", &[tag::IDENT, 0x00, 0, 1, 0, 0, 0, b'1']),
            (
                "raw self",
                &[tag::IDENT, 0x00, 1, 4, 0, 0, 0, b's', b'e', b'l', b'f'],
            ),
            ("not UTF-8", &[tag::IDENT, 0x00, 0, 1, 0, 0, 0, 0xff]),
            ("bad literal", &[tag::LITERAL, 0x00, 2, 0, 0, 0, b'"', b'a']),
            ("delimiter", &[tag::OPEN, 0x00, 4, tag::CLOSE]),
            ("input index", &[tag::INPUT, 0x00, 4, 0, 0, 0]),
            ("input group", &[tag::INPUT, 0x00, 1, 0, 0, 0]),
            ("unclosed", &[tag::OPEN, 0x00, 0]),
        ];
        for &(name, buffer) in cases {
            assert!(decode_output(buffer, &inputs()).is_err(), "{name}");
        }
    }
}
