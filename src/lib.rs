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

// The expansion is done by a C++ engine linked into this crate; the Rust
// layer only carries tokens between the compiler and the engine, along the
// buffer format of `src/bridge/records.def`: `flatten` writes the input
// buffers, `ffi` makes the one call, `decode` reads the output buffer record
// by record (with `check` for the texts the compiler's lexer would refuse
// with diagnostics of its own) and `streams` builds the output from the
// records. Spans never leave this side: the engine names them by their index
// in the order the tokens were flattened and may ask for compositions of
// them.
//
// Most of this code runs once per token, and cargo compiles it unoptimised
// (`opt-level = 0`) in every build of a crate that uses the macro, debug and
// release alike: every call stays a call, every value moves through the
// stack, and generic or small library code (a `Vec::push`, an iterator
// adapter, the `?` operator, `split_at`, most of `proc_macro` itself) is
// instantiated here unoptimised, with its debug assertions. So the loops
// read with slice patterns and write by indexing a slice, both built into
// the language; they match on values rather than use `?` or adapters; their
// small helpers are `#[inline(always)]`, which is honoured even unoptimised;
// and what the standard library has compiled already (`fmt::write`,
// `str::from_utf8`) does what it can.

mod check;
mod decode;
mod ffi;
mod flatten;
mod records;
mod streams;

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};

use flatten::InputTable;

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
///   polled, not when the method is called. As in an `async fn`, a parameter's
///   pattern is matched against the moved argument inside the future, so
///   `ref x: String` makes `x` a `&String`, and what a pattern leaves unbound
///   (`(x, _)`, `Point { x, .. }`) is dropped after the body, not before it;
/// - a trait method gets `#[must_use]`, so a call that is never awaited is
///   reported; both trait and impl methods get an `#[allow(...)]` for the
///   Clippy lints that the generated code would trigger. Where naming the
///   elided lifetimes makes the return type's own elided lifetimes (`&self` and
///   `-> &u8`) a mix of named and elided ones, it also allows the compiler's
///   lint on that mix, which the same signature does not get as an
///   `async fn`; your own mixes (`&self` and `-> Chars`) are still reported.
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
/// position) in the signature, moved into the future and destructured there.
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
/// - A return type that borrows an elided input lifetime both visibly and
///   through a path that hides it (`&self` and `-> (&u8, Chars)`) gets the lint
///   on mixed lifetime syntax allowed: the hidden one is not visible to a macro.
#[proc_macro_attribute]
pub fn pinfut(args: TokenStream, item: TokenStream) -> TokenStream {
    // A record that is malformed, or that the compiler would answer with a
    // diagnostic of its own, is refused before its token is built; a token
    // its constructor refuses (an identifier or a punctuation character the
    // engine must never write) panics, and that panic is caught here.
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
    streams::build(table.trees(), output.bytes())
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
