//! An impl whose associated type is an `impl Trait` type, defined by the
//! methods that return it. The feature is unstable, so this target is empty
//! unless a nightly compiler builds it (`cargo +nightly test --test nightly`).
#![cfg(pinfut_nightly)]
#![cfg_attr(pinfut_nightly, feature(impl_trait_in_assoc_type))]
#![deny(warnings)]

use std::future::Future;

use pinfut::pinfut;

#[pinfut]
trait Source {
    type Fut: Future<Output = u8> + Send;

    async fn start() -> Self::Fut;
    async fn start_at(&self, at: &u8) -> Self::Fut;
    async fn maybe(&self, wanted: bool) -> Option<Self::Fut>;
    async fn checked(&self) -> Result<u8, String>;
}

async fn count(from: u8) -> u8 {
    tokio::task::yield_now().await;
    from + 1
}

struct Counter;

#[pinfut]
impl Source for Counter {
    // The methods name the type before the impl defines it.
    async fn start() -> Self::Fut {
        count(0)
    }

    async fn start_at(&self, at: &u8) -> Self::Fut {
        count(*at)
    }

    async fn maybe(&self, wanted: bool) -> Option<Self::Fut> {
        wanted.then(|| count(10))
    }

    async fn checked(&self) -> Result<u8, String> {
        let first = self.start_at(&1).await.await;
        u8::try_from(u16::from(first) * 200).map_err(|e| e.to_string())
    }

    type Fut = impl Future<Output = u8> + Send;
}

#[tokio::test(flavor = "multi_thread", worker_threads = 2)]
async fn futures_of_an_impl_trait_associated_type() {
    let task = tokio::spawn(async {
        let first = Counter::start().await.await;
        let second = Counter.start_at(&first).await.await;
        (first, second)
    });
    assert_eq!(task.await.unwrap(), (1, 2));
    assert_eq!(Counter.maybe(true).await.unwrap().await, 11);
    assert!(Counter.maybe(false).await.is_none());
    assert_eq!(
        Counter.checked().await,
        Err("out of range integral type conversion attempted".to_owned())
    );
}
