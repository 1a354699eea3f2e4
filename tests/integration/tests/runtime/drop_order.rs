//! Parameters mean what they mean in a native `async fn`: each case below is
//! compiled as a native inherent `async fn` and through the macro (a default
//! body and an impl body, `Send` and `?Send`), and every variant must drop
//! its arguments in the native order, whether the future runs to completion,
//! is dropped after its first poll or before it. The crate denies warnings,
//! so no variant may warn where the native one does not.

// Clippy asks for `&` instead of `ref` on a whole parameter of a native
// `async fn` as much as of the same method through the macro.
#![allow(clippy::toplevel_ref_arg)]

use std::future::Future;
use std::pin::Pin;
use std::sync::{Arc, Mutex};
use std::task::{Context, Poll};

use pinfut::pinfut;

type Log = Arc<Mutex<Vec<&'static str>>>;

fn note(log: &Log, what: &'static str) {
    log.lock().unwrap().push(what);
}

/// Logs its name when dropped.
struct D(&'static str, Log);

impl D {
    fn note(&self, what: &'static str) {
        note(&self.1, what);
    }
}

impl Drop for D {
    fn drop(&mut self) {
        note(&self.1, self.0);
    }
}

fn d(log: &Log, name: &'static str) -> D {
    D(name, log.clone())
}

struct Pair(D, D);

struct Named {
    #[allow(dead_code)] // only ever dropped
    a: D,
    b: D,
}

/// Pending once, then ready: a body that awaits it can be cancelled after
/// its first poll.
struct Pause(bool);

impl Future for Pause {
    type Output = ();
    fn poll(mut self: Pin<&mut Self>, cx: &mut Context<'_>) -> Poll<()> {
        if self.0 {
            return Poll::Ready(());
        }
        self.0 = true;
        cx.waker().wake_by_ref();
        Poll::Pending
    }
}

fn pause() -> Pause {
    Pause(false)
}

async fn hold(_: &D) {}

/// What the bodies ask of their receiver, for default bodies to use too.
trait Receiver {
    fn note(&self, what: &'static str);
    fn d(&self, name: &'static str) -> D;
    fn rename(&mut self, name: &'static str);
}

/// A receiver that logs its drop, `"self"` or what a body renamed it to.
macro_rules! receiver_types {
    ($($name:ident)*) => {$(
        struct $name {
            name: &'static str,
            log: Log,
        }

        impl $name {
            fn new(log: &Log) -> Self {
                Self { name: "self", log: log.clone() }
            }
        }

        impl Receiver for $name {
            fn note(&self, what: &'static str) {
                note(&self.log, what);
            }
            fn d(&self, name: &'static str) -> D {
                d(&self.log, name)
            }
            fn rename(&mut self, name: &'static str) {
                self.name = name;
            }
        }

        impl Drop for $name {
            fn drop(&mut self) {
                note(&self.log, self.name);
            }
        }
    )*};
}

receiver_types!(Native Defaults Required LocalDefaults LocalRequired);

fn leak<T>(value: T) -> &'static T {
    Box::leak(Box::new(value))
}

fn leak_mut<T>(value: T) -> &'static mut T {
    Box::leak(Box::new(value))
}

/// What one variant logs: run to completion, dropped after its first poll,
/// dropped before it.
fn scenarios<F: Future>(make: impl Fn(&Log) -> F) -> [Vec<&'static str>; 3] {
    let waker = futures::task::noop_waker();
    let run = |polls: Option<usize>| {
        let mut cx = Context::from_waker(&waker);
        let log = Log::default();
        let mut future = Box::pin(make(&log));
        match polls {
            None => {
                while future.as_mut().poll(&mut cx).is_pending() {}
                note(&log, "ready");
            }
            Some(polls) => {
                for _ in 0..polls {
                    assert!(future.as_mut().poll(&mut cx).is_pending(), "a case's body must pause");
                }
                note(&log, "cancel");
            }
        }
        drop(future);
        note(&log, "dropped");
        let entries = log.lock().unwrap().clone();
        entries
    };
    [run(None), run(Some(1)), run(Some(0))]
}

/// Each case: a method (receiver, parameters, body) and how to call it,
/// `$o` the receiver object and `$l` the log.
macro_rules! drop_order_cases {
    ($(
        $(#[$doc:meta])*
        fn $name:ident($($params:tt)*) $(-> $ret:ty)? { $($body:tt)* }
        call |$o:ident, $l:ident| $call:expr;
    )*) => {
        impl Native {$(
            async fn $name($($params)*) $(-> $ret)? { $($body)* }
        )*}

        #[pinfut]
        trait DefaultBodies: Receiver + Sized {$(
            async fn $name($($params)*) $(-> $ret)? { $($body)* }
        )*}
        impl DefaultBodies for Defaults {}

        // Declared with the same bodies: a declaration without one takes no
        // patterns. The impl's own bodies are the ones that run.
        #[pinfut]
        trait ImplBodies: Receiver + Sized {$(
            async fn $name($($params)*) $(-> $ret)? { $($body)* }
        )*}
        #[pinfut]
        impl ImplBodies for Required {$(
            async fn $name($($params)*) $(-> $ret)? { $($body)* }
        )*}

        #[pinfut(?Send)]
        trait LocalDefaultBodies: Receiver + Sized {$(
            async fn $name($($params)*) $(-> $ret)? { $($body)* }
        )*}
        impl LocalDefaultBodies for LocalDefaults {}

        #[pinfut(?Send)]
        trait LocalImplBodies: Receiver + Sized {$(
            async fn $name($($params)*) $(-> $ret)? { $($body)* }
        )*}
        #[pinfut(?Send)]
        impl LocalImplBodies for LocalRequired {$(
            async fn $name($($params)*) $(-> $ret)? { $($body)* }
        )*}

        $(
            $(#[$doc])*
            #[test]
            fn $name() {
                let native = scenarios(|$l: &Log| { let $o = Native::new($l); $call });
                let variants = [
                    ("default body", scenarios(|$l: &Log| { let $o = Defaults::new($l); $call })),
                    ("impl body", scenarios(|$l: &Log| { let $o = Required::new($l); $call })),
                    ("?Send default body", scenarios(|$l: &Log| { let $o = LocalDefaults::new($l); $call })),
                    ("?Send impl body", scenarios(|$l: &Log| { let $o = LocalRequired::new($l); $call })),
                ];
                for (variant, logs) in variants {
                    for (scenario, (got, want)) in ["completion", "cancel after first poll", "cancel before poll"]
                        .into_iter()
                        .zip(logs.iter().zip(&native))
                    {
                        assert_eq!(got, want, "{}, {variant}, {scenario}", stringify!($name));
                    }
                }
            }
        )*
    };
}

drop_order_cases! {
    fn unused_binding(&self, x: D, _y: D) {
        x.note("body");
        pause().await;
    }
    call |o, l| leak(o).unused_binding(d(l, "x"), d(l, "_y"));

    fn wildcard(&self, x: D, _: D) {
        x.note("body");
        pause().await;
    }
    call |o, l| leak(o).wildcard(d(l, "x"), d(l, "_"));

    /// The part a pattern leaves unbound lives until the body ends.
    fn tuple_wildcard(&self, (x, _): (D, D)) {
        x.note("body");
        pause().await;
    }
    call |o, l| leak(o).tuple_wildcard((d(l, "x"), d(l, "_")));

    fn mixed(&self, x: D, (a, _, _c): (D, D, D), _: D, _y: D) {
        x.note("body");
        a.note("a");
        pause().await;
    }
    call |o, l| leak(o).mixed(d(l, "x"), (d(l, "a"), d(l, "_"), d(l, "_c")), d(l, "_"), d(l, "_y"));

    fn ref_mut_bindings(&self, ref mut x: D, ref mut _y: D) {
        x.note("body");
        pause().await;
    }
    call |o, l| leak(o).ref_mut_bindings(d(l, "x"), d(l, "_y"));

    fn ref_mut_and_wildcard(&self, ref mut x: D, _: D) {
        x.0 = "x renamed";
        pause().await;
    }
    call |o, l| leak(o).ref_mut_and_wildcard(d(l, "x"), d(l, "_"));

    fn tuple_ref_mut(&self, (ref mut x, _): (D, D)) {
        x.0 = "x renamed";
        pause().await;
    }
    call |o, l| leak(o).tuple_ref_mut((d(l, "x"), d(l, "_")));

    fn mixed_ref_mut(&self, ref mut x: D, (ref mut a, _, ref mut _c): (D, D, D), _: D, ref mut _y: D) {
        x.note("body");
        a.0 = "a renamed";
        pause().await;
    }
    call |o, l| leak(o).mixed_ref_mut(d(l, "x"), (d(l, "a"), d(l, "_"), d(l, "_c")), d(l, "_"), d(l, "_y"));

    fn mut_binding(&self, mut x: D, y: D) {
        x.0 = "x renamed";
        y.note("body");
        pause().await;
    }
    call |o, l| leak(o).mut_binding(d(l, "x"), d(l, "y"));

    /// `ref x` is a reference to the moved argument.
    fn ref_binding(&self, ref x: D, y: D) {
        let borrowed: &D = x;
        borrowed.note("body");
        y.note("y");
        pause().await;
    }
    call |o, l| leak(o).ref_binding(d(l, "x"), d(l, "y"));

    fn bound_whole(&self, whole @ Pair(_, _): Pair) {
        whole.0.note("body");
        pause().await;
    }
    call |o, l| leak(o).bound_whole(Pair(d(l, "first"), d(l, "second")));

    fn bound_by_reference(&self, ref whole @ Pair(ref first, _): Pair) {
        first.note("body");
        whole.1.note("second seen");
        pause().await;
    }
    call |o, l| leak(o).bound_by_reference(Pair(d(l, "first"), d(l, "second")));

    fn struct_rest(&self, Named { b, .. }: Named) {
        b.note("body");
        pause().await;
    }
    call |o, l| leak(o).struct_rest(Named { a: d(l, "a"), b: d(l, "b") });

    fn slice(&self, [first, .., last]: [D; 4]) {
        first.note("body");
        last.note("last");
        pause().await;
    }
    call |o, l| leak(o).slice([d(l, "first"), d(l, "second"), d(l, "third"), d(l, "last")]);

    fn tuple_struct(&self, Pair(_, second): Pair) {
        second.note("body");
        pause().await;
    }
    call |o, l| leak(o).tuple_struct(Pair(d(l, "first"), d(l, "second")));

    fn nested_ref(&self, (a, (ref b, _)): (D, (D, D))) {
        a.note("body");
        b.note("b");
        pause().await;
    }
    call |o, l| leak(o).nested_ref((d(l, "a"), (d(l, "b"), d(l, "c"))));

    /// References are copied into the future; `ref` on one borrows the
    /// future's own copy.
    fn references(&self, r: &D, &(ref a, n): &(D, u8), ref rr: &D, x: D) {
        r.note("body");
        a.note(if n == 1 { "a" } else { "a?" });
        let twice: &&D = rr;
        twice.note("rr");
        x.note("x");
        pause().await;
    }
    call |o, l| leak(o).references(leak(d(l, "r")), leak((d(l, "a"), 1)), leak(d(l, "rr")), d(l, "x"));

    fn cfg_parameters(
        &self,
        #[cfg(all())] x: D,
        #[cfg(any())] gone: D,
        #[cfg(all())] (a, _): (D, D),
        #[cfg(all())] ref mut y: D,
    ) {
        x.note("body");
        a.note("a");
        y.0 = "y renamed";
        pause().await;
    }
    call |o, l| leak(o).cfg_parameters(d(l, "x"), (d(l, "a"), d(l, "_")), d(l, "y"));

    fn by_value(self, x: D, (a, _): (D, D)) {
        self.note("body");
        x.note("x");
        a.note("a");
        pause().await;
    }
    call |o, l| o.by_value(d(l, "x"), (d(l, "a"), d(l, "_")));

    fn mut_by_value(mut self, _: D) {
        self.rename("self renamed");
        pause().await;
    }
    call |o, l| o.mut_by_value(d(l, "_"));

    fn boxed(self: Box<Self>, (x, _): (D, D)) {
        x.note("body");
        pause().await;
    }
    call |o, l| Box::new(o).boxed((d(l, "x"), d(l, "_")));

    fn by_mut(&mut self, ref mut x: D, _: D) {
        self.rename("self renamed");
        x.note("body");
        pause().await;
    }
    call |o, l| leak_mut(o).by_mut(d(l, "x"), d(l, "_"));

    /// A temporary of the body's last expression outlives its locals and
    /// dies before the parameters.
    fn tail_temporary(&self, x: D, _y: D) {
        let _z = self.d("z");
        x.note("body");
        pause().await;
        hold(&self.d("temp")).await
    }
    call |o, l| leak(o).tail_temporary(d(l, "x"), d(l, "_y"));

    fn with_result(&self, (x, _): (D, D), y: D) -> &'static str {
        x.note("body");
        pause().await;
        y.0
    }
    call |o, l| leak(o).with_result((d(l, "x"), d(l, "_")), d(l, "y"));
}

/// The order itself, for the case that shows the difference best.
#[test]
fn unbound_parts_are_dropped_after_the_body() {
    let [completed, after_poll, before_poll] = scenarios(|l| leak(Required::new(l)).tuple_wildcard((d(l, "x"), d(l, "_"))));
    assert_eq!(completed, ["body", "x", "_", "ready", "dropped"]);
    assert_eq!(after_poll, ["body", "cancel", "x", "_", "dropped"]);
    assert_eq!(before_poll, ["cancel", "x", "_", "dropped"]);
}
