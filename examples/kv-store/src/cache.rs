//! A per-thread read cache in front of a shared store: the `?Send` variant.

use std::cell::{Cell, RefCell};
use std::collections::HashMap;
use std::io;
use std::sync::Arc;

use pinfut::pinfut;

use crate::store::{LocalStore, Store};

/// Remembers what it read from `shared`. Neither the map nor the counters
/// are thread-safe, which `#[pinfut(?Send)]` allows.
pub struct Cached {
    shared: Arc<dyn Store>,
    values: RefCell<HashMap<String, Option<String>>>,
    hits: Cell<u32>,
    misses: Cell<u32>,
}

impl Cached {
    pub fn new(shared: Arc<dyn Store>) -> Self {
        Cached {
            shared,
            values: RefCell::new(HashMap::new()),
            hits: Cell::new(0),
            misses: Cell::new(0),
        }
    }

    /// Reads answered from the cache and reads passed on to the store.
    pub fn counts(&self) -> (u32, u32) {
        (self.hits.get(), self.misses.get())
    }
}

#[pinfut(?Send)]
impl LocalStore for Cached {
    async fn get(&self, key: &str) -> io::Result<Option<String>> {
        if let Some(value) = self.values.borrow().get(key) {
            self.hits.set(self.hits.get() + 1);
            return Ok(value.clone());
        }
        self.misses.set(self.misses.get() + 1);
        let value = self.shared.get(key).await?;
        self.values
            .borrow_mut()
            .insert(key.to_owned(), value.clone());
        Ok(value)
    }
}
