//! The backend that keeps everything in memory.

use std::collections::BTreeMap;
use std::io;

use pinfut::pinfut;
use tokio::sync::RwLock;

use crate::store::Store;

/// Values in a map behind an async lock; gone when the process ends.
#[derive(Default)]
pub struct Memory {
    map: RwLock<BTreeMap<String, String>>,
}

#[pinfut]
impl Store for Memory {
    async fn get(&self, key: &str) -> io::Result<Option<String>> {
        Ok(self.map.read().await.get(key).cloned())
    }

    async fn set(&self, key: &str, value: String) -> io::Result<()> {
        self.map.write().await.insert(key.to_owned(), value);
        Ok(())
    }

    async fn remove(&self, key: &str) -> io::Result<bool> {
        Ok(self.map.write().await.remove(key).is_some())
    }

    async fn keys(&self) -> io::Result<Vec<String>> {
        Ok(self.map.read().await.keys().cloned().collect())
    }
}
