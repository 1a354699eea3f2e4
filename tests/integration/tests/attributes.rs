//! The attributes users put on async methods reach the rewritten method:
//! `#[tracing::instrument]` instruments the future, not only the call that
//! builds it; doc comments, `cfg`, `cfg_attr`, `deprecated` and `inline`
//! stay where the compiler looks for them. The crate denies warnings and
//! missing docs, so an attribute lost or misplaced fails the build.
#![deny(warnings, missing_docs)]

use std::future::Future;
use std::pin::Pin;
use std::sync::{Arc, Mutex};
use std::task::{Context, Poll, Wake, Waker};

use pinfut::pinfut;
use tracing::field::{Field, Visit};
use tracing::span::{Attributes, Id, Record};
use tracing::{Event, Metadata, Subscriber};

/// A store whose methods carry the attributes under test.
#[pinfut]
pub trait Store: Send + Sync {
    /// Looks a key up.
    async fn get(&self, key: &str) -> Option<u32>;

    #[cfg_attr(all(), doc = "Looks a key up, or gives `default`.")]
    #[inline]
    async fn get_or(&self, key: &str, default: u32) -> u32 {
        self.get(key).await.unwrap_or(default)
    }

    /// Not deprecated: the condition is false.
    #[cfg_attr(any(), deprecated)]
    async fn len(&self) -> usize;

    /// Gone with its (wrong) signature: the condition is false.
    #[cfg(any())]
    async fn gone(&self) -> NoSuchType;
}

/// Remembers one value.
pub struct One(pub u32);

#[pinfut]
impl Store for One {
    #[tracing::instrument(skip(self))]
    async fn get(&self, key: &str) -> Option<u32> {
        Yield(false).await;
        tracing::info!("looking");
        (key == "one").then_some(self.0)
    }

    #[inline]
    #[allow(clippy::len_without_is_empty)]
    async fn len(&self) -> usize {
        1
    }
}

/// Held by every test that runs an instrumented method. tracing caches
/// whether a callsite is wanted when the callsite is first hit; a first hit
/// on one test's thread (no subscriber) while another test installs its
/// scoped subscriber can leave the span disabled for both.
static ONE_TRACING_TEST_AT_A_TIME: Mutex<()> = Mutex::new(());

#[test]
fn attributes_pass_through() {
    let _serial = ONE_TRACING_TEST_AT_A_TIME.lock();
    let store: Arc<dyn Store> = Arc::new(One(1));
    assert_eq!(block_on(store.get_or("two", 7)), 7);
    assert_eq!(block_on(store.len()), 1);
}

#[test]
fn instrumented_span_is_entered_while_the_future_runs() {
    let _serial = ONE_TRACING_TEST_AT_A_TIME.lock();
    let log = Arc::new(Mutex::new(Vec::new()));
    let subscriber = Recorder {
        log: Arc::clone(&log),
        current: Mutex::new(None),
    };
    let store = One(1);
    let found = tracing::subscriber::with_default(subscriber, || {
        let future = store.get("one");
        log.lock().unwrap().push("built".to_owned());
        block_on(future)
    });
    assert_eq!(found, Some(1));
    // As for an instrumented `async fn`, the span is made when the future is
    // first polled, with the arguments; it is entered on each poll and left
    // between them, and the event inside the body happens within it.
    assert_eq!(
        *log.lock().unwrap(),
        [
            "built",
            "new get key=\"one\"",
            "enter get",
            "exit get",
            "enter get",
            "event in get: message=looking",
            "exit get",
        ]
    );
}

/// Writes what happens to spans into `log`, one line each.
struct Recorder {
    log: Arc<Mutex<Vec<String>>>,
    current: Mutex<Option<&'static str>>,
}

/// Collects `name=value` pairs of the recorded fields.
struct Fields(String);

impl Visit for Fields {
    fn record_debug(&mut self, field: &Field, value: &dyn std::fmt::Debug) {
        if !self.0.is_empty() {
            self.0.push(' ');
        }
        self.0.push_str(&format!("{}={:?}", field.name(), value));
    }
    fn record_str(&mut self, field: &Field, value: &str) {
        self.record_debug(field, &value);
    }
}

impl Subscriber for Recorder {
    fn enabled(&self, _: &Metadata<'_>) -> bool {
        true
    }
    fn new_span(&self, span: &Attributes<'_>) -> Id {
        let mut fields = Fields(String::new());
        span.record(&mut fields);
        let name = span.metadata().name();
        self.log
            .lock()
            .unwrap()
            .push(format!("new {name} {}", fields.0));
        Id::from_u64(1)
    }
    fn record(&self, _: &Id, _: &Record<'_>) {}
    fn record_follows_from(&self, _: &Id, _: &Id) {}
    fn event(&self, event: &Event<'_>) {
        let mut fields = Fields(String::new());
        event.record(&mut fields);
        let within = self.current.lock().unwrap().unwrap_or("no span");
        let line = format!("event in {within}: {}", fields.0);
        self.log.lock().unwrap().push(line);
    }
    fn enter(&self, _: &Id) {
        *self.current.lock().unwrap() = Some("get");
        self.log.lock().unwrap().push("enter get".to_owned());
    }
    fn exit(&self, _: &Id) {
        *self.current.lock().unwrap() = None;
        self.log.lock().unwrap().push("exit get".to_owned());
    }
}

/// Pending once (waking itself), then ready.
struct Yield(bool);

impl Future for Yield {
    type Output = ();
    fn poll(mut self: Pin<&mut Self>, context: &mut Context<'_>) -> Poll<()> {
        if self.0 {
            return Poll::Ready(());
        }
        self.0 = true;
        context.waker().wake_by_ref();
        Poll::Pending
    }
}

fn block_on<F: Future>(future: F) -> F::Output {
    struct Unpark(std::thread::Thread);
    impl Wake for Unpark {
        fn wake(self: Arc<Self>) {
            self.0.unpark();
        }
    }
    let waker = Waker::from(Arc::new(Unpark(std::thread::current())));
    let mut context = Context::from_waker(&waker);
    let mut future = Box::pin(future);
    loop {
        match future.as_mut().poll(&mut context) {
            Poll::Ready(output) => return output,
            Poll::Pending => std::thread::park(),
        }
    }
}
