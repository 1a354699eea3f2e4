//! Every receiver form, as required methods implemented in an impl block and
//! as default bodies, called on the concrete type and through trait objects.

use std::pin::Pin;
use std::sync::Arc;

use pinfut::pinfut;

#[pinfut]
trait Counter: Send {
    async fn get(&self) -> u32;
    async fn bump(&mut self) -> u32;
    async fn total(self) -> u32
    where
        Self: Sized;
    async fn add(mut self, n: u32) -> u32
    where
        Self: Sized;
    async fn boxed(self: Box<Self>) -> u32;
    async fn shared(self: Arc<Self>) -> u32;
    async fn pinned(self: Pin<&mut Self>) -> u32;
}

#[derive(Clone)]
struct Hits {
    n: u32,
}

#[pinfut]
impl Counter for Hits {
    async fn get(&self) -> u32 {
        self.n
    }

    async fn bump(&mut self) -> u32 {
        self.n += 1;
        self.n
    }

    async fn total(self) -> u32 {
        self.n * 10
    }

    async fn add(mut self, n: u32) -> u32 {
        self.n += n;
        self.get().await
    }

    async fn boxed(self: Box<Self>) -> u32 {
        self.total().await
    }

    async fn shared(self: Arc<Self>) -> u32 {
        u32::try_from(Arc::strong_count(&self)).unwrap() * 100 + self.n
    }

    async fn pinned(mut self: Pin<&mut Self>) -> u32 {
        self.n += 2;
        self.as_mut().get_mut().bump().await
    }
}

#[tokio::test(flavor = "multi_thread", worker_threads = 2)]
async fn impl_receivers() {
    let mut hits = Hits { n: 1 };
    assert_eq!(hits.get().await, 1);
    assert_eq!(hits.bump().await, 2);
    assert_eq!(Pin::new(&mut hits).pinned().await, 5);
    assert_eq!(hits.clone().add(3).await, 8);
    assert_eq!(hits.clone().total().await, 50);
    assert_eq!(Box::new(hits.clone()).boxed().await, 50);
    let shared = Arc::new(hits);
    let other = Arc::clone(&shared);
    assert_eq!(shared.shared().await, 205);
    assert_eq!(other.shared().await, 105);
}

#[tokio::test(flavor = "multi_thread", worker_threads = 2)]
async fn dyn_receivers_in_spawned_tasks() {
    let task = tokio::spawn(async {
        let mut boxed: Box<dyn Counter> = Box::new(Hits { n: 0 });
        boxed.bump().await;
        let mut pinned: Pin<Box<dyn Counter>> = Box::pin(Hits { n: 0 });
        let from_pin = pinned.as_mut().pinned().await;
        (boxed.get().await, from_pin, boxed.boxed().await)
    });
    assert_eq!(task.await.unwrap(), (1, 3, 10));

    let shared: Arc<dyn Counter + Sync> = Arc::new(Hits { n: 7 });
    assert_eq!(tokio::spawn(shared.shared()).await.unwrap(), 107);
}

/// Default bodies for each receiver; the bounds they need on `Self` are
/// inferred from the receiver, since the trait names no auto traits.
#[pinfut]
trait Tally {
    fn count(&self) -> u32;
    fn count_mut(&mut self) -> &mut u32;

    async fn read(&self) -> u32 {
        self.count()
    }

    async fn incr(&mut self) -> u32 {
        *self.count_mut() += 1;
        self.count()
    }

    async fn consume(self) -> u32
    where
        Self: Sized,
    {
        self.count() * 10
    }

    async fn consume_mut(mut self) -> u32
    where
        Self: Sized,
    {
        self.incr().await;
        self.count()
    }

    async fn boxed(mut self: Box<Self>) -> u32 {
        *self.count_mut() += 100;
        self.count()
    }

    async fn shared(self: Arc<Self>) -> u32 {
        self.read().await + 1000
    }

    async fn pinned(self: Pin<&mut Self>) -> u32
    where
        Self: Unpin,
    {
        self.get_mut().incr().await
    }
}

struct Clicks(u32);

impl Tally for Clicks {
    fn count(&self) -> u32 {
        self.0
    }

    fn count_mut(&mut self) -> &mut u32 {
        &mut self.0
    }
}

#[tokio::test(flavor = "multi_thread", worker_threads = 2)]
async fn default_receivers() {
    let mut clicks = Clicks(0);
    assert_eq!(clicks.incr().await, 1);
    assert_eq!(clicks.read().await, 1);
    assert_eq!(Pin::new(&mut clicks).pinned().await, 2);
    assert_eq!(Clicks(4).consume().await, 40);
    assert_eq!(Clicks(4).consume_mut().await, 5);
    assert_eq!(Box::new(Clicks(1)).boxed().await, 101);
    assert_eq!(
        tokio::spawn(Arc::new(Clicks(2)).shared()).await.unwrap(),
        1002
    );

    // The inferred bounds surface as `Send + Sync` on the trait object.
    let mut boxed: Box<dyn Tally + Send + Sync> = Box::new(Clicks(0));
    let task = tokio::spawn(async move {
        boxed.incr().await;
        let read = boxed.read().await;
        (read, boxed.boxed().await)
    });
    assert_eq!(task.await.unwrap(), (1, 101));
}
