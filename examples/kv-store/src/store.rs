//! The interface every backend implements, and its single-thread variant.

use std::io;
use std::sync::Arc;

use pinfut::pinfut;

/// An async key-value store, shared between tasks as `Arc<dyn Store>`.
///
/// `Send + Sync` lets the futures and the store itself move between the
/// runtime's threads; `'static` lets a method hand the store to spawned tasks.
#[pinfut]
pub trait Store: Send + Sync + 'static {
    /// The value stored under `key`, if any.
    async fn get(&self, key: &str) -> io::Result<Option<String>>;

    /// Stores `value` under `key`, replacing what was there.
    async fn set(&self, key: &str, value: String) -> io::Result<()>;

    /// Removes `key`; tells whether it was there.
    async fn remove(&self, key: &str) -> io::Result<bool>;

    /// Every key, sorted.
    async fn keys(&self) -> io::Result<Vec<String>>;

    /// The value under `key`, or `default` when there is none.
    async fn get_or(&self, key: &str, default: &str) -> io::Result<String> {
        Ok(self.get(key).await?.unwrap_or_else(|| default.to_owned()))
    }

    /// Looks all `keys` up at once, one task each. The tasks share the store,
    /// hence the `Arc` receiver.
    async fn get_many(self: Arc<Self>, keys: Vec<String>) -> io::Result<Vec<Option<String>>> {
        let lookups: Vec<_> = keys
            .into_iter()
            .map(|key| {
                let store = Arc::clone(&self);
                tokio::spawn(async move { store.get(&key).await })
            })
            .collect();
        let mut values = Vec::with_capacity(lookups.len());
        for lookup in lookups {
            values.push(lookup.await.map_err(io::Error::other)??);
        }
        Ok(values)
    }
}

/// A store used from one thread only. Its futures need not be `Send`, so an
/// implementation may hold `Rc` and `RefCell` state across an `.await`.
#[pinfut(?Send)]
pub trait LocalStore {
    /// The value stored under `key`, if any.
    async fn get(&self, key: &str) -> io::Result<Option<String>>;
}
