//! A trait with an async method behind `#[pinfut]`, driven by a minimal
//! executor so that the example needs nothing but the standard library.
//!
//! Run with `cargo run --example greet`.

use std::future::Future;
use std::pin::pin;
use std::sync::Arc;
use std::task::{Context, Poll, Wake, Waker};
use std::thread::{self, Thread};

use pinfut::pinfut;

#[pinfut]
trait Greeter {
    async fn greet(&self, name: &str) -> String;
}

struct English;

#[pinfut]
impl Greeter for English {
    async fn greet(&self, name: &str) -> String {
        format!("Hello, {name}!")
    }
}

fn main() {
    println!("{}", block_on(English.greet("world")));
}

/// Polls `future` on this thread, sleeping until its waker is called.
fn block_on<F: Future>(future: F) -> F::Output {
    struct Unpark(Thread);
    impl Wake for Unpark {
        fn wake(self: Arc<Self>) {
            self.0.unpark();
        }
    }
    let waker = Waker::from(Arc::new(Unpark(thread::current())));
    let mut context = Context::from_waker(&waker);
    let mut future = pin!(future);
    loop {
        match future.as_mut().poll(&mut context) {
            Poll::Ready(output) => return output,
            Poll::Pending => thread::park(),
        }
    }
}
