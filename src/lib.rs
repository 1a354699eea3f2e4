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
// flattened and may ask for compositions of them (see `src/bridge/records.def`).

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};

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
    table.build(output.bytes())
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

/// The C ABI's byte format as `src/bridge/records.def` declares it, written
/// out as constants by build.rs (not every one is used here; they are
/// written as a C character list is, element by element).
#[allow(dead_code, clippy::byte_char_slices)]
mod records {
    include!(concat!(env!("OUT_DIR"), "/records.rs"));
}

use records::{location, resolution, spacing, tag};

/// The span byte of an input token's own span, as most records have it.
const INPUT_OWN: u8 = resolution::OWN << records::SPAN_RESOLUTION_SHIFT | location::INPUT;
/// The span byte of the call site.
const CALL_SITE_OWN: u8 = resolution::OWN << records::SPAN_RESOLUTION_SHIFT | location::CALL_SITE;

// Most of this file runs once per token, and cargo compiles it unoptimised
// (`opt-level = 0`) in every build of a crate that uses the macro, debug and
// release alike: every call stays a call, every value moves through the
// stack, and generic or small library code (a `Vec::push`, an iterator
// adapter, the `?` operator, `split_at`, most of `proc_macro` itself) is
// instantiated here unoptimised, with its debug assertions. So the loops
// below read with slice patterns and write by indexing a slice, both built
// into the language; they match on values rather than use `?` or adapters;
// their small helpers are `#[inline(always)]`, which is honoured even
// unoptimised; and what the standard library has compiled already
// (`fmt::write`, `str::from_utf8`) does what it can.

/// What the input buffers referred to, by index: every token and group, for
/// the engine to name, to take the span of, or to hand back.
#[derive(Default)]
struct InputTable {
    trees: Vec<TokenTree>,
}

impl Drop for InputTable {
    fn drop(&mut self) {
        // Dropping a group releases its stream with a call into the
        // compiler, one per group; the compiler releases every stream of
        // this call when the call returns, so the table's are left to it.
        // SAFETY: a length of 0 is within the capacity and leaves no
        // element to initialise; the trees are leaked, never read again.
        unsafe { self.trees.set_len(0) }
    }
}

/// Room kept free after every input record: more than the largest record
/// takes before its text.
const RECORD_ROOM: usize = 16;
const _: () = assert!(RECORD_ROOM > records::MAX_INPUT_RECORD_HEADER);

impl InputTable {
    /// Appends `stream`'s records to `buffer` in pre-order, without recursion:
    /// nesting is as deep as the compiler allows, not as the stack does.
    /// Stops at the first punctuation token the engine cannot take.
    fn flatten(&mut self, stream: TokenStream, buffer: &mut Vec<u8>) -> Result<(), Stray> {
        // Written through a slice of zeroed bytes: `len` of them used, the
        // rest still zero, which `put_len` relies on; grown by doubling
        // (`Vec::resize` fills byte by byte when unoptimised).
        let mut len = buffer.len();
        grow(buffer, len, len + 1024);
        self.trees.reserve(512);
        let mut out: &mut [u8] = buffer.as_mut_slice();
        // The streams around the one being read, innermost last.
        let mut outer: Vec<proc_macro::token_stream::IntoIter> = Vec::with_capacity(16);
        let mut level = stream.into_iter();
        loop {
            if out.len() - len < RECORD_ROOM {
                let size = 2 * out.len();
                grow(buffer, len, size);
                out = buffer.as_mut_slice();
            }
            let Some(token) = level.next() else {
                let Some(parent) = outer.pop() else {
                    break;
                };
                level = parent;
                out[len] = tag::CLOSE;
                len += 1;
                continue;
            };
            match &token {
                TokenTree::Group(group) => {
                    out[len] = tag::OPEN;
                    out[len + 1] = delimiter_code(group.delimiter());
                    len += 2;
                    outer.push(std::mem::replace(&mut level, group.stream().into_iter()));
                }
                TokenTree::Punct(punct) => {
                    let ch = punct.as_char();
                    if !is_punct_char(ch) {
                        return Err(Stray {
                            ch,
                            span: punct.span(),
                        });
                    }
                    out[len] = tag::PUNCT;
                    out[len + 1] = ch as u8;
                    out[len + 2] = match punct.spacing() {
                        Spacing::Joint => spacing::JOINT,
                        _ => spacing::ALONE,
                    };
                    len += 3;
                }
                TokenTree::Ident(ident) => {
                    // Tag, raw flag, length, then the text as the compiler
                    // prints it, which starts with `r#` exactly when the
                    // identifier is raw (`#` is in no identifier).
                    let start = len + 6;
                    let mut end = loop {
                        let mut text = TextWriter {
                            out: &mut *out,
                            len: start,
                        };
                        if let Ok(()) = std::fmt::write(&mut text, format_args!("{ident}")) {
                            break text.len;
                        }
                        let size = 2 * out.len();
                        grow(buffer, len, size);
                        out = buffer.as_mut_slice();
                    };
                    let raw = end - start > 2 && out[start] == b'r' && out[start + 1] == b'#';
                    if raw {
                        out.copy_within(start + 2..end, start);
                        end -= 2;
                        out[end] = 0;
                        out[end + 1] = 0;
                    }
                    out[len] = tag::IDENT;
                    out[len + 1] = u8::from(raw);
                    put_len(out, len + 2, end - start);
                    len = end;
                }
                TokenTree::Literal(literal) => {
                    let start = len + 5;
                    let end = loop {
                        let mut text = TextWriter {
                            out: &mut *out,
                            len: start,
                        };
                        if let Ok(()) = std::fmt::write(&mut text, format_args!("{literal}")) {
                            break text.len;
                        }
                        let size = 2 * out.len();
                        grow(buffer, len, size);
                        out = buffer.as_mut_slice();
                    };
                    out[len] = tag::LITERAL;
                    put_len(out, len + 1, end - start);
                    len = end;
                }
            }
            self.trees.push(token);
        }
        buffer.truncate(len);
        Ok(())
    }

    /// Builds the output stream from the engine's records.
    fn build(&self, buffer: &[u8]) -> Result<TokenStream, String> {
        let mut builder = Builder {
            inputs: &self.trees,
            call_site: Span::call_site(),
            mixed_site: Span::mixed_site(),
            // Room for most items at once: growing is a few calls each time.
            trees: Vec::with_capacity(512),
            trees_start: 0,
            pieces: Vec::with_capacity(64),
            pieces_start: 0,
            open: Vec::with_capacity(16),
            fragments: Vec::with_capacity(64),
            lexed_at_call_site: None,
        };
        decode_output(buffer, &mut builder)?;
        Ok(builder.content())
    }
}

/// Replaces `buffer` by `size` zeroed bytes that start with its first
/// `len`.
fn grow(buffer: &mut Vec<u8>, len: usize, size: usize) {
    let mut grown = vec![0; size];
    grown[..len].copy_from_slice(&buffer[..len]);
    *buffer = grown;
}

/// Writes a token's text into a flattened buffer at `len`; fails, having
/// written part of it, when the text does not fit.
struct TextWriter<'a> {
    out: &'a mut [u8],
    len: usize,
}

impl std::fmt::Write for TextWriter<'_> {
    fn write_str(&mut self, text: &str) -> std::fmt::Result {
        let bytes = text.as_bytes();
        let end = self.len + bytes.len();
        if end > self.out.len() {
            return Err(std::fmt::Error);
        }
        // Less than half what a loop over the bytes costs unoptimised.
        self.out[self.len..end].copy_from_slice(bytes);
        self.len = end;
        Ok(())
    }
}

/// Writes a text's length, little-endian, at `at`, where the buffer holds
/// zeros. A token's text is far below 4 GiB; saturating keeps the buffer
/// well formed even so, and the engine then reports it truncated.
#[inline(always)]
fn put_len(out: &mut [u8], at: usize, len: usize) {
    if len < 0x100 {
        out[at] = len as u8;
        return;
    }
    let len = if len > u32::MAX as usize {
        u32::MAX
    } else {
        len as u32
    };
    out[at] = len as u8;
    out[at + 1] = (len >> 8) as u8;
    out[at + 2] = (len >> 16) as u8;
    out[at + 3] = (len >> 24) as u8;
}

fn delimiter_code(delimiter: Delimiter) -> u8 {
    match delimiter {
        Delimiter::Parenthesis => records::delimiter::PARENTHESIS,
        Delimiter::Brace => records::delimiter::BRACE,
        Delimiter::Bracket => records::delimiter::BRACKET,
        Delimiter::None => records::delimiter::NONE,
    }
}

/// The items of a vector from `start` on, moved out front to back: what
/// `Vec::drain` does, without its range checks, slice iterator and drop
/// guard, which cost several calls an item unoptimised.
struct Tail<'a, T> {
    items: &'a mut Vec<T>,
    next: usize,
    end: usize,
}

impl<'a, T> Tail<'a, T> {
    #[inline(always)]
    fn take(items: &'a mut Vec<T>, start: usize) -> Self {
        let end = items.len();
        assert!(start <= end);
        // SAFETY: `start` is within the length. The items after it are
        // now the iterator's: each is read once; any left when it is
        // dropped are leaked, never dropped twice.
        unsafe { items.set_len(start) };
        Tail {
            items,
            next: start,
            end,
        }
    }
}

impl<T> Iterator for Tail<'_, T> {
    type Item = T;

    #[inline(always)]
    fn next(&mut self) -> Option<T> {
        if self.next == self.end {
            return None;
        }
        // SAFETY: `next` is below the vector's former length, so within its
        // allocation, which nothing reallocates while this borrow lives,
        // and the item there has not been read yet.
        let item = unsafe { std::ptr::read(self.items.as_ptr().add(self.next)) };
        self.next += 1;
        Some(item)
    }

    fn size_hint(&self) -> (usize, Option<usize>) {
        let left = self.end - self.next;
        (left, Some(left))
    }

    // What collecting calls: one loop, with no `Option` per item.
    fn fold<B, F: FnMut(B, T) -> B>(mut self, init: B, mut f: F) -> B {
        let mut acc = init;
        let items = self.items.as_ptr();
        while self.next < self.end {
            // SAFETY: as in `next`.
            let item = unsafe { std::ptr::read(items.add(self.next)) };
            self.next += 1;
            acc = f(acc, item);
        }
        acc
    }
}

/// Builds the output stream, without recursion, from the records the
/// decoder hands over one at a time, each checked before it gets here.
struct Builder<'a> {
    /// The input trees, by index.
    inputs: &'a [TokenTree],
    call_site: Span,
    mixed_site: Span,
    /// The trees of every group being built, outermost first; the current
    /// group's latest trees are those from `trees_start` on.
    trees: Vec<TokenTree>,
    trees_start: usize,
    /// The streams of every group being built: lexed text, and the trees
    /// that came before it. The current group's are those from
    /// `pieces_start` on; its content is they, then its latest trees.
    pieces: Vec<TokenStream>,
    pieces_start: usize,
    /// The groups around the current one, innermost last.
    open: Vec<OpenGroup>,
    /// The stream of every text record so far, by fragment number.
    fragments: Vec<TokenStream>,
    /// Learnt from the first text record.
    lexed_at_call_site: Option<bool>,
}

struct OpenGroup {
    delimiter: Delimiter,
    span: Span,
    trees_start: usize,
    pieces_start: usize,
}

impl Drop for Builder<'_> {
    fn drop(&mut self) {
        // As for the input table: the compiler releases the streams.
        // SAFETY: a length of 0 is within the capacity and leaves no
        // element to initialise; the streams are leaked, never read again.
        unsafe { self.fragments.set_len(0) }
    }
}

impl Builder<'_> {
    #[inline(always)]
    fn span(&self, record: RecordSpan) -> Span {
        let location = match record.location {
            Location::CallSite => self.call_site,
            Location::MixedSite => self.mixed_site,
            Location::Input(index) => self.inputs[index as usize].span(),
            Location::Join(first, last) => join(
                self.inputs[first as usize].span(),
                self.inputs[last as usize].span(),
            ),
        };
        match record.resolution {
            Resolution::Own => location,
            Resolution::CallSite => self.call_site.located_at(location),
            Resolution::MixedSite => self.mixed_site.located_at(location),
        }
    }

    /// The current group's latest trees become one of its pieces.
    fn end_trees(&mut self) {
        if self.trees.len() > self.trees_start {
            let stream = Tail::take(&mut self.trees, self.trees_start).collect();
            self.pieces.push(stream);
        }
    }

    /// Takes the current group's content.
    fn content(&mut self) -> TokenStream {
        if self.pieces.len() == self.pieces_start {
            return Tail::take(&mut self.trees, self.trees_start).collect();
        }
        self.end_trees();
        Tail::take(&mut self.pieces, self.pieces_start).collect()
    }

    fn add_piece(&mut self, stream: TokenStream) {
        self.end_trees();
        self.pieces.push(stream);
    }
}

impl Build for Builder<'_> {
    #[inline(always)]
    fn span_count(&self) -> usize {
        self.inputs.len()
    }

    #[inline(always)]
    fn ident(&mut self, span: RecordSpan, raw: bool, text: &str) {
        let span = self.span(span);
        let ident = if raw {
            Ident::new_raw(text, span)
        } else {
            Ident::new(text, span)
        };
        self.trees.push(TokenTree::Ident(ident));
    }

    #[inline(always)]
    fn punct(&mut self, span: RecordSpan, ch: u8, joint: bool) {
        let spacing = if joint {
            Spacing::Joint
        } else {
            Spacing::Alone
        };
        let mut punct = Punct::new(ch as char, spacing);
        punct.set_span(self.span(span));
        self.trees.push(TokenTree::Punct(punct));
    }

    #[inline(always)]
    fn literal(&mut self, span: RecordSpan, text: &str) -> Result<(), String> {
        let Ok(mut literal) = text.parse::<Literal>() else {
            return Err(format!("the compiler refused the literal `{text}`"));
        };
        literal.set_span(self.span(span));
        self.trees.push(TokenTree::Literal(literal));
        Ok(())
    }

    #[inline(always)]
    fn open(&mut self, span: RecordSpan, delimiter: Delimiter) {
        let span = self.span(span);
        self.open.push(OpenGroup {
            delimiter,
            span,
            trees_start: self.trees_start,
            pieces_start: self.pieces_start,
        });
        self.trees_start = self.trees.len();
        self.pieces_start = self.pieces.len();
    }

    #[inline(always)]
    fn close(&mut self) {
        // The decoder lets no close by without its open.
        let Some(group) = self.open.pop() else {
            return;
        };
        let content = self.content();
        self.trees_start = group.trees_start;
        self.pieces_start = group.pieces_start;
        let mut built = Group::new(group.delimiter, content);
        built.set_span(group.span);
        self.trees.push(TokenTree::Group(built));
    }

    #[inline(always)]
    fn input(&mut self, span: RecordSpan, index: usize) {
        let mut tree = self.inputs[index].clone();
        let own = matches!(
            span,
            RecordSpan {
                location: Location::Input(at),
                resolution: Resolution::Own,
            } if at as usize == index
        );
        if !own {
            tree.set_span(self.span(span));
        }
        self.trees.push(tree);
    }

    #[inline(always)]
    fn same(&mut self, index: usize) {
        self.trees.push(self.inputs[index].clone());
    }

    #[inline(always)]
    fn input_run(&mut self, first: usize, count: usize) {
        // A counted loop: `extend_from_slice` goes through three closures
        // and an iterator per tree unoptimised.
        self.trees.reserve(count);
        let run = &self.inputs[first..first + count];
        let mut i = 0;
        while i < run.len() {
            self.trees.push(run[i].clone());
            i += 1;
        }
    }

    #[inline(always)]
    fn text(&mut self, text: &str) -> Result<(), String> {
        let Ok(mut stream) = text.parse::<TokenStream>() else {
            return Err(format!("the compiler refused the tokens `{text}`"));
        };
        let at_call_site = match self.lexed_at_call_site {
            Some(known) => known,
            None => *self
                .lexed_at_call_site
                .insert(lexed_at_call_site_probe(&stream)),
        };
        if !at_call_site {
            stream = respan(stream, self.call_site);
        }
        self.fragments.push(stream.clone());
        self.add_piece(stream);
        Ok(())
    }

    #[inline(always)]
    fn fragment(&mut self, id: usize) {
        let stream = self.fragments[id].clone();
        self.add_piece(stream);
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

#[cfg(pinfut_nightly)]
fn join(first: Span, last: Span) -> Span {
    first.join(last).unwrap_or(first)
}

/// Stable compilers cannot join spans; the first one stands for the range.
#[cfg(not(pinfut_nightly))]
fn join(first: Span, _last: Span) -> Span {
    first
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

#[derive(Clone, Copy, Debug, PartialEq)]
enum Location {
    CallSite,
    MixedSite,
    Input(u32),
    Join(u32, u32),
}

#[derive(Clone, Copy, Debug, PartialEq)]
enum Resolution {
    Own,
    CallSite,
    MixedSite,
}

#[derive(Clone, Copy, Debug, PartialEq)]
struct RecordSpan {
    location: Location,
    resolution: Resolution,
}

/// What the output decoder hands each record to, and asks about the input.
/// Indices it passes are below `span_count`; texts are checked as the
/// records' descriptions in `src/bridge/records.def` ask.
trait Build {
    fn span_count(&self) -> usize;
    fn ident(&mut self, span: RecordSpan, raw: bool, text: &str);
    fn punct(&mut self, span: RecordSpan, ch: u8, joint: bool);
    fn literal(&mut self, span: RecordSpan, text: &str) -> Result<(), String>;
    fn open(&mut self, span: RecordSpan, delimiter: Delimiter);
    fn close(&mut self);
    /// The input leaf `index`, given `span`.
    fn input(&mut self, span: RecordSpan, index: usize);
    /// Input group `index`, back exactly as it came in: handing the compiler
    /// its own group keeps what a rebuilt one loses (the parser treats an
    /// invisible group it got back from a macro as transparent, but one
    /// inside an original group as the fragment it was), and costs one call
    /// instead of one per token.
    fn same(&mut self, index: usize);
    /// Input leaves `first` to `first + count - 1`, each at its own span.
    fn input_run(&mut self, first: usize, count: usize);
    /// Call-site tokens as source text, also the next fragment.
    fn text(&mut self, text: &str) -> Result<(), String>;
    fn fragment(&mut self, id: usize);
}

/// Why a record is refused; formatted only then.
enum Problem {
    Truncated,
    Tag(u8),
    Code(&'static str, u8),
    Index(usize),
    Fragment(usize),
    Run(usize, usize),
    Utf8,
    Unbalanced,
    NotFragment(String),
    NotLiteral(String),
    Refused(String),
}

impl Problem {
    #[cold]
    fn message(self) -> String {
        match self {
            Problem::Truncated => "truncated".to_owned(),
            Problem::Tag(tag) => format!("unknown tag {tag}"),
            Problem::Code(what, code) => format!("{what} {code}"),
            Problem::Index(index) => format!("input index {index} out of range"),
            Problem::Fragment(id) => format!("fragment {id} not yet defined"),
            Problem::Run(first, count) => format!("input run {first} + {count} out of range"),
            Problem::Utf8 => "text is not UTF-8".to_owned(),
            Problem::Unbalanced => "close without a matching open".to_owned(),
            Problem::NotFragment(text) => format!("`{text}` is not a run of call-site tokens"),
            Problem::NotLiteral(text) => format!("`{text}` is not a literal"),
            Problem::Refused(message) => message,
        }
    }
}

#[inline(always)]
fn le32(b0: u8, b1: u8, b2: u8, b3: u8) -> usize {
    b0 as usize | (b1 as usize) << 8 | (b2 as usize) << 16 | (b3 as usize) << 24
}

/// Decodes the output buffer record by record, handing each to `out` once
/// it is checked: its layout, codes and indices, and the texts that the
/// compiler's lexer would otherwise answer with diagnostics of its own
/// (`str::parse` reports lexer errors to the user, and unbalanced or
/// unterminated input as a fatal error, instead of returning them). What
/// only a token constructor refuses (an identifier's text, a punctuation
/// character) is left to it: the engine's encoder never writes such a token
/// (its fuzz targets hold it to that), and a refusal panics, which the
/// attribute turns into the internal error like any bad record.
fn decode_output(buffer: &[u8], out: &mut impl Build) -> Result<(), String> {
    let span_count = out.span_count();
    let mut depth = 0usize;
    let mut fragments = 0usize;
    let mut rest = buffer;
    let problem = loop {
        // The commonest records first, each read with one pattern:
        // punctuation, identifiers, input tokens and groups at an input
        // token's span, punctuation at the call site, closes. Anything
        // else, or anything amiss, takes the general way below.
        match *rest {
            [tag::PUNCT, INPUT_OWN, i0, i1, i2, i3, ch, spacing @ (spacing::ALONE | spacing::JOINT), ref b @ ..] =>
            {
                let index = le32(i0, i1, i2, i3);
                if index < span_count {
                    let location = Location::Input(index as u32);
                    let span = RecordSpan {
                        location,
                        resolution: Resolution::Own,
                    };
                    out.punct(span, ch, spacing == spacing::JOINT);
                    rest = b;
                    continue;
                }
            }
            [tag::PUNCT, CALL_SITE_OWN, ch, spacing @ (spacing::ALONE | spacing::JOINT), ref b @ ..] =>
            {
                let span = RecordSpan {
                    location: Location::CallSite,
                    resolution: Resolution::Own,
                };
                out.punct(span, ch, spacing == spacing::JOINT);
                rest = b;
                continue;
            }
            [tag::IDENT, INPUT_OWN, i0, i1, i2, i3, raw @ (0 | 1), l0, l1, l2, l3, ref b @ ..] => {
                let index = le32(i0, i1, i2, i3);
                let len = le32(l0, l1, l2, l3);
                if index < span_count && len <= b.len() {
                    if let Ok(text) = std::str::from_utf8(&b[..len]) {
                        let location = Location::Input(index as u32);
                        let span = RecordSpan {
                            location,
                            resolution: Resolution::Own,
                        };
                        out.ident(span, raw == 1, text);
                        rest = &b[len..];
                        continue;
                    }
                }
            }
            [tag::INPUT, INPUT_OWN, s0, s1, s2, s3, i0, i1, i2, i3, ref b @ ..] => {
                let at = le32(s0, s1, s2, s3);
                let index = le32(i0, i1, i2, i3);
                if at < span_count && index < span_count {
                    let location = Location::Input(at as u32);
                    let span = RecordSpan {
                        location,
                        resolution: Resolution::Own,
                    };
                    out.input(span, index);
                    rest = b;
                    continue;
                }
            }
            [tag::OPEN, INPUT_OWN, i0, i1, i2, i3, code, ref b @ ..] => {
                let index = le32(i0, i1, i2, i3);
                if index < span_count && (code as usize) < records::DELIMITERS.len() {
                    let location = Location::Input(index as u32);
                    let span = RecordSpan {
                        location,
                        resolution: Resolution::Own,
                    };
                    depth += 1;
                    out.open(span, records::DELIMITERS[code as usize]);
                    rest = b;
                    continue;
                }
            }
            [tag::CLOSE, ref b @ ..] if depth > 0 => {
                depth -= 1;
                out.close();
                rest = b;
                continue;
            }
            _ => {}
        }
        let [tag, ref b @ ..] = *rest else {
            if depth != 0 {
                return Err("bad output: a group is not closed".to_owned());
            }
            return Ok(());
        };
        // Records without a span.
        match tag {
            tag::CLOSE => {
                if depth == 0 {
                    break Problem::Unbalanced;
                }
                depth -= 1;
                out.close();
                rest = b;
                continue;
            }
            tag::TEXT => {
                let [l0, l1, l2, l3, ref b @ ..] = *b else {
                    break Problem::Truncated;
                };
                let len = le32(l0, l1, l2, l3);
                if b.len() < len {
                    break Problem::Truncated;
                }
                let Ok(text) = std::str::from_utf8(&b[..len]) else {
                    break Problem::Utf8;
                };
                if !valid_fragment(text) {
                    break Problem::NotFragment(text.to_owned());
                }
                fragments += 1;
                if let Err(message) = out.text(text) {
                    break Problem::Refused(message);
                }
                rest = &b[len..];
                continue;
            }
            tag::FRAGMENT => {
                let [i0, i1, i2, i3, ref b @ ..] = *b else {
                    break Problem::Truncated;
                };
                let id = le32(i0, i1, i2, i3);
                if id >= fragments {
                    break Problem::Fragment(id);
                }
                out.fragment(id);
                rest = b;
                continue;
            }
            tag::SAME => {
                let [i0, i1, i2, i3, ref b @ ..] = *b else {
                    break Problem::Truncated;
                };
                let index = le32(i0, i1, i2, i3);
                if index >= span_count {
                    break Problem::Index(index);
                }
                out.same(index);
                rest = b;
                continue;
            }
            tag::INPUT_RUN => {
                let [f0, f1, f2, f3, c0, c1, c2, c3, ref b @ ..] = *b else {
                    break Problem::Truncated;
                };
                let first = le32(f0, f1, f2, f3);
                let count = le32(c0, c1, c2, c3);
                if count == 0 || first >= span_count || count > span_count - first {
                    break Problem::Run(first, count);
                }
                out.input_run(first, count);
                rest = b;
                continue;
            }
            tag::INPUT | tag::IDENT | tag::PUNCT | tag::LITERAL | tag::OPEN => {}
            other => break Problem::Tag(other),
        }
        // The span.
        let [code, ref b @ ..] = *b else {
            break Problem::Truncated;
        };
        let resolution = match code >> records::SPAN_RESOLUTION_SHIFT {
            resolution::OWN => Resolution::Own,
            resolution::CALL_SITE => Resolution::CallSite,
            resolution::MIXED_SITE => Resolution::MixedSite,
            other => break Problem::Code("unknown span resolution", other),
        };
        let (location, b) = match code & ((1 << records::SPAN_RESOLUTION_SHIFT) - 1) {
            location::CALL_SITE => (Location::CallSite, b),
            location::MIXED_SITE => (Location::MixedSite, b),
            location::INPUT => {
                let [i0, i1, i2, i3, ref b @ ..] = *b else {
                    break Problem::Truncated;
                };
                let index = le32(i0, i1, i2, i3);
                if index >= span_count {
                    break Problem::Index(index);
                }
                (Location::Input(index as u32), b)
            }
            location::JOIN => {
                let [i0, i1, i2, i3, j0, j1, j2, j3, ref b @ ..] = *b else {
                    break Problem::Truncated;
                };
                let first = le32(i0, i1, i2, i3);
                let last = le32(j0, j1, j2, j3);
                if first >= span_count {
                    break Problem::Index(first);
                }
                if last >= span_count {
                    break Problem::Index(last);
                }
                (Location::Join(first as u32, last as u32), b)
            }
            other => break Problem::Code("unknown span location", other),
        };
        let span = RecordSpan {
            location,
            resolution,
        };
        match tag {
            tag::PUNCT => {
                let [ch, spacing, ref b @ ..] = *b else {
                    break Problem::Truncated;
                };
                let joint = match spacing {
                    spacing::ALONE => false,
                    spacing::JOINT => true,
                    other => break Problem::Code("spacing", other),
                };
                out.punct(span, ch, joint);
                rest = b;
            }
            tag::IDENT => {
                let [raw, l0, l1, l2, l3, ref b @ ..] = *b else {
                    break Problem::Truncated;
                };
                let raw = match raw {
                    0 => false,
                    1 => true,
                    other => break Problem::Code("raw flag", other),
                };
                let len = le32(l0, l1, l2, l3);
                if b.len() < len {
                    break Problem::Truncated;
                }
                let Ok(text) = std::str::from_utf8(&b[..len]) else {
                    break Problem::Utf8;
                };
                out.ident(span, raw, text);
                rest = &b[len..];
            }
            tag::INPUT => {
                let [i0, i1, i2, i3, ref b @ ..] = *b else {
                    break Problem::Truncated;
                };
                let index = le32(i0, i1, i2, i3);
                if index >= span_count {
                    break Problem::Index(index);
                }
                out.input(span, index);
                rest = b;
            }
            tag::LITERAL => {
                let [l0, l1, l2, l3, ref b @ ..] = *b else {
                    break Problem::Truncated;
                };
                let len = le32(l0, l1, l2, l3);
                if b.len() < len {
                    break Problem::Truncated;
                }
                let Ok(text) = std::str::from_utf8(&b[..len]) else {
                    break Problem::Utf8;
                };
                if !valid_literal(text) {
                    break Problem::NotLiteral(text.to_owned());
                }
                if let Err(message) = out.literal(span, text) {
                    break Problem::Refused(message);
                }
                rest = &b[len..];
            }
            _ => {
                let [code, ref b @ ..] = *b else {
                    break Problem::Truncated;
                };
                let Some(&delimiter) = records::DELIMITERS.get(code as usize) else {
                    break Problem::Code("delimiter", code);
                };
                depth += 1;
                out.open(span, delimiter);
                rest = b;
            }
        }
    };
    let at = buffer.len() - rest.len();
    Err(format!(
        "bad output record at byte {at}: {}",
        problem.message()
    ))
}

/// The characters `Punct::new` accepts.
#[inline(always)]
fn is_punct_char(ch: char) -> bool {
    // A table rather than `str::contains`, whose pattern machinery costs
    // dozens of calls per token in an unoptimised build.
    (ch as u32) < 0x80 && PUNCT_BYTES[ch as usize]
}

static PUNCT_BYTES: [bool; 256] = byte_set(&[records::PUNCT_CHARS]);

/// The bytes that continue an ASCII word.
static WORD_BYTES: [bool; 256] = byte_set(&[records::WORD_START_CHARS, records::DIGIT_CHARS]);

/// The bytes a text record may hold anywhere, whatever is around them: the
/// ASCII letters, `_`, the space and the punctuation characters but those
/// with a rule of their own, `#` (a word's reserved prefix, a shebang's
/// start), `'` (a lifetime's) and any that is never joint (a comment's).
static PLAIN_BYTES: [bool; 256] = {
    let mut set = byte_set(&[
        records::WORD_START_CHARS,
        records::TEXT_SPACE_CHARS,
        records::PUNCT_CHARS,
    ]);
    set[b'#' as usize] = false;
    set[b'\'' as usize] = false;
    let mut i = 0;
    while i < records::TEXT_NEVER_JOINT.len() {
        set[records::TEXT_NEVER_JOINT[i] as usize] = false;
        i += 1;
    }
    set
};

const fn byte_set(lists: &[&[u8]]) -> [bool; 256] {
    let mut set = [false; 256];
    let mut list = 0;
    while list < lists.len() {
        let bytes = lists[list];
        let mut i = 0;
        while i < bytes.len() {
            set[bytes[i] as usize] = true;
            i += 1;
        }
        list += 1;
    }
    set
}

static WORD_START_BYTES: [bool; 256] = byte_set(&[records::WORD_START_CHARS]);
static DIGIT_BYTES: [bool; 256] = byte_set(&[records::DIGIT_CHARS]);
static NEVER_JOINT_BYTES: [bool; 256] = byte_set(&[records::TEXT_NEVER_JOINT]);
static IS_CLOSER_BYTES: [bool; 256] = {
    let mut set = byte_set(&[&records::CLOSE_CHARS]);
    // The invisible delimiter has no characters.
    set[0] = false;
    set
};

/// Per opening delimiter, its closing one; 0 for any other byte.
static CLOSER_BYTES: [u8; 256] = {
    let mut closers = [0; 256];
    let mut i = 0;
    while i < records::OPEN_CHARS.len() {
        closers[records::OPEN_CHARS[i] as usize] = records::CLOSE_CHARS[i];
        i += 1;
    }
    // The invisible delimiter has no characters.
    closers[0] = 0;
    closers
};

/// Whether `text` starts as call-site text never does: as a front matter
/// block or a shebang line would.
fn refused_start(text: &[u8]) -> bool {
    let Some((&first, rest)) = text.split_first() else {
        return true;
    };
    let mut i = 0;
    while i < rest.len() && rest[i] == b' ' {
        i += 1;
    }
    let second = if i < rest.len() { rest[i] } else { 0 };
    let mut k = 0;
    while k < records::TEXT_REFUSED_STARTS.len() {
        let (refused_first, refused_second) = records::TEXT_REFUSED_STARTS[k];
        if first == refused_first && (refused_second == 0 || second == refused_second) {
            return true;
        }
        k += 1;
    }
    false
}

/// Whether `text` is a run of call-site tokens as the engine writes them:
/// ASCII words, lifetimes, punctuation and balanced groups, which lex
/// cleanly, into the same tokens.
fn valid_fragment(text: &str) -> bool {
    let mut rest = text.as_bytes();
    if refused_start(rest) {
        return false;
    }
    // The closing delimiters expected, innermost last: the first few in
    // `near`, any more in `far`, which then allocates.
    let mut near = [0u8; 16];
    let mut far: Vec<u8> = Vec::new();
    let mut depth = 0;
    // The byte before `rest`.
    let mut before = b' ';
    loop {
        // Most bytes are plain; four at a time cost less than one by one.
        while let [a, b, c, d, ref after @ ..] = *rest {
            let plain = PLAIN_BYTES[a as usize]
                & PLAIN_BYTES[b as usize]
                & PLAIN_BYTES[c as usize]
                & PLAIN_BYTES[d as usize];
            if !plain {
                break;
            }
            before = d;
            rest = after;
        }
        let [c, ref after @ ..] = *rest else {
            break;
        };
        rest = after;
        if !PLAIN_BYTES[c as usize] {
            let in_word = WORD_BYTES[before as usize];
            let closer = CLOSER_BYTES[c as usize];
            if DIGIT_BYTES[c as usize] {
                // A digit starts a number unless it continues a word.
                if !in_word {
                    return false;
                }
            } else if c == b'#' {
                // A word right before `#` or a quote is a reserved prefix.
                if in_word {
                    return false;
                }
            } else if c == b'\'' {
                // A quote starts a lifetime, not a character literal that
                // could be left unterminated.
                if in_word || !matches!(*rest, [next, ..] if WORD_START_BYTES[next as usize]) {
                    return false;
                }
            } else if NEVER_JOINT_BYTES[c as usize] {
                if matches!(*rest, [next, ..] if PUNCT_BYTES[next as usize]) {
                    return false;
                }
            } else if closer != 0 {
                if depth < near.len() {
                    near[depth] = closer;
                } else {
                    far.push(closer);
                }
                depth += 1;
            } else if IS_CLOSER_BYTES[c as usize] {
                if depth == 0 {
                    return false;
                }
                depth -= 1;
                let expected = if depth < near.len() {
                    near[depth]
                } else {
                    far.pop().unwrap_or(0)
                };
                if expected != c {
                    return false;
                }
            } else {
                return false;
            }
        }
        before = c;
    }
    depth == 0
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

    /// What the decoder hands over, as the builder would get it.
    #[derive(Debug, PartialEq)]
    enum Record {
        Ident {
            span: RecordSpan,
            raw: bool,
            text: String,
        },
        Punct {
            span: RecordSpan,
            ch: u8,
            joint: bool,
        },
        Literal {
            span: RecordSpan,
            text: String,
        },
        Open {
            span: RecordSpan,
            delimiter: Delimiter,
        },
        Close,
        Input {
            span: RecordSpan,
            index: usize,
        },
        Same {
            index: usize,
        },
        InputRun {
            first: usize,
            count: usize,
        },
        Text {
            text: String,
        },
        Fragment {
            id: usize,
        },
    }

    /// Four input tokens.
    #[derive(Default)]
    struct Recorder {
        records: Vec<Record>,
    }

    impl Build for Recorder {
        fn span_count(&self) -> usize {
            4
        }
        fn ident(&mut self, span: RecordSpan, raw: bool, text: &str) {
            let text = text.to_owned();
            self.records.push(Record::Ident { span, raw, text });
        }
        fn punct(&mut self, span: RecordSpan, ch: u8, joint: bool) {
            self.records.push(Record::Punct { span, ch, joint });
        }
        fn literal(&mut self, span: RecordSpan, text: &str) -> Result<(), String> {
            let text = text.to_owned();
            self.records.push(Record::Literal { span, text });
            Ok(())
        }
        fn open(&mut self, span: RecordSpan, delimiter: Delimiter) {
            self.records.push(Record::Open { span, delimiter });
        }
        fn close(&mut self) {
            self.records.push(Record::Close);
        }
        fn input(&mut self, span: RecordSpan, index: usize) {
            self.records.push(Record::Input { span, index });
        }
        fn same(&mut self, index: usize) {
            self.records.push(Record::Same { index });
        }
        fn input_run(&mut self, first: usize, count: usize) {
            self.records.push(Record::InputRun { first, count });
        }
        fn text(&mut self, text: &str) -> Result<(), String> {
            let text = text.to_owned();
            self.records.push(Record::Text { text });
            Ok(())
        }
        fn fragment(&mut self, id: usize) {
            self.records.push(Record::Fragment { id });
        }
    }

    fn decode(buffer: &[u8]) -> Result<Vec<Record>, String> {
        let mut recorder = Recorder::default();
        decode_output(buffer, &mut recorder).map(|()| recorder.records)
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
    fn fragments() {
        let cases: &[(&str, bool)] = &[
            ("# [allow (a , b :: c)] fn f ()", true),
            ("x < 'a , 'pinfut >", true),
            ("__arg1 : & 'life0 T", true),
            ("x 1", false),
            ("x# y", false),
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
        // Nested deeper than the closers kept without allocating.
        let nested = |inner: &str| format!("{}{inner}{}", "( [".repeat(20), "] )".repeat(20));
        assert!(valid_fragment(&nested("a")));
        assert!(!valid_fragment(&nested("a )")));
        assert!(!valid_fragment(&nested("a ] ]")));
    }

    #[test]
    fn output_records() {
        // Ident `x` at call site; group (mixed site) holding input token 2
        // at a join located at the call site, and a literal; close.
        let buffer = [
            &[tag::IDENT, 0x00, 0, 1, 0, 0, 0, b'x'][..],
            &[tag::OPEN, 0x01, 3],
            &[tag::INPUT, 0x13, 0, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0],
            &[tag::LITERAL, 0x02, 3, 0, 0, 0, 3, 0, 0, 0, b'1', b'u', b'8'],
            &[tag::CLOSE],
        ]
        .concat();
        let call_site = RecordSpan {
            location: Location::CallSite,
            resolution: Resolution::Own,
        };
        assert_eq!(
            decode(&buffer).unwrap(),
            [
                Record::Ident {
                    span: call_site,
                    raw: false,
                    text: "x".to_owned()
                },
                Record::Open {
                    span: RecordSpan {
                        location: Location::MixedSite,
                        resolution: Resolution::Own
                    },
                    delimiter: Delimiter::None
                },
                Record::Input {
                    span: RecordSpan {
                        location: Location::Join(0, 3),
                        resolution: Resolution::CallSite
                    },
                    index: 2
                },
                Record::Literal {
                    span: RecordSpan {
                        location: Location::Input(3),
                        resolution: Resolution::Own
                    },
                    text: "1u8".to_owned()
                },
                Record::Close,
            ]
        );
        // Every cut inside a record, or inside the group, is refused.
        for cut in 0..buffer.len() {
            let balanced = matches!(cut, 0 | 8);
            assert_eq!(decode(&buffer[..cut]).is_ok(), balanced, "cut at {cut}");
        }
    }

    #[test]
    fn records_without_a_span() {
        // A text record is the next fragment; a fragment record repeats it.
        let buffer = [
            &[tag::TEXT, 5, 0, 0, 0][..],
            b"a b c",
            &[tag::FRAGMENT, 0, 0, 0, 0],
            &[tag::SAME, 1, 0, 0, 0],
            &[tag::INPUT_RUN, 2, 0, 0, 0, 2, 0, 0, 0],
        ]
        .concat();
        assert_eq!(
            decode(&buffer).unwrap(),
            [
                Record::Text {
                    text: "a b c".to_owned()
                },
                Record::Fragment { id: 0 },
                Record::Same { index: 1 },
                Record::InputRun { first: 2, count: 2 }
            ]
        );
    }

    #[test]
    fn bad_output_records() {
        let cases: &[(&str, &[u8])] = &[
            ("unknown tag", &[0x0b]),
            ("truncated same", &[tag::SAME, 1, 0]),
            ("fragment before its text", &[tag::FRAGMENT, 0, 0, 0, 0]),
            ("same out of range", &[tag::SAME, 9, 0, 0, 0]),
            ("empty run", &[tag::INPUT_RUN, 0, 0, 0, 0, 0, 0, 0, 0]),
            (
                "run past the end",
                &[tag::INPUT_RUN, 2, 0, 0, 0, 3, 0, 0, 0],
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
            ("spacing", &[tag::PUNCT, 0x00, b'+', 2]),
            ("raw flag", &[tag::IDENT, 0x00, 2, 1, 0, 0, 0, b'x']),
            ("not UTF-8", &[tag::IDENT, 0x00, 0, 1, 0, 0, 0, 0xff]),
            ("bad literal", &[tag::LITERAL, 0x00, 2, 0, 0, 0, b'"', b'a']),
            ("delimiter", &[tag::OPEN, 0x00, 4, tag::CLOSE]),
            ("input index", &[tag::INPUT, 0x00, 4, 0, 0, 0]),
            ("unclosed", &[tag::OPEN, 0x00, 0]),
        ];
        for &(name, buffer) in cases {
            assert!(decode(buffer).is_err(), "{name}");
        }
    }
}
