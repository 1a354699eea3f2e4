//! The typical use: a `Send + Sync` trait with two backends, shared as
//! `Arc<dyn Store>` between spawned tasks, with default methods built on the
//! required ones and errors passed on with `?`.

use std::collections::HashMap;
use std::fmt;
use std::sync::Arc;

use pinfut::pinfut;
use tokio::sync::{Mutex, RwLock};

#[derive(Debug, PartialEq, Eq)]
pub enum StoreError {
    Missing(String),
    ReadOnly,
}

impl fmt::Display for StoreError {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        match self {
            Self::Missing(key) => write!(f, "no value for {key}"),
            Self::ReadOnly => f.write_str("store is read-only"),
        }
    }
}

impl std::error::Error for StoreError {}

#[pinfut]
pub trait Store: Send + Sync {
    async fn get(&self, key: &str) -> Option<String>;
    async fn put(&self, key: String, value: String) -> Result<(), StoreError>;

    /// A default body that calls a required method and converts its answer.
    async fn fetch(&self, key: &str) -> Result<String, StoreError> {
        self.get(key)
            .await
            .ok_or_else(|| StoreError::Missing(key.to_owned()))
    }

    /// A default body that chains required and default methods with `?`.
    async fn append(&self, key: &str, suffix: &str) -> Result<String, StoreError> {
        let mut value = self.fetch(key).await?;
        value.push_str(suffix);
        self.put(key.to_owned(), value.clone()).await?;
        Ok(value)
    }

    /// The future borrows an `impl Trait` argument; being a `Store`, it is
    /// `Sync`, so the future stays `Send`.
    async fn copy_to(&self, other: &impl Store, key: &str) -> Result<(), StoreError>
    where
        Self: Sized,
    {
        let value = self.fetch(key).await?;
        other.put(key.to_owned(), value).await
    }

    /// Owning its receiver and arguments, the future is `'static` and can
    /// be spawned as it is.
    async fn fetch_owned(self: Arc<Self>, key: String) -> Result<String, StoreError> {
        self.fetch(&key).await
    }
}

#[derive(Default)]
struct Memory {
    map: RwLock<HashMap<String, String>>,
}

#[pinfut]
impl Store for Memory {
    async fn get(&self, key: &str) -> Option<String> {
        // Yields to the scheduler while borrowing `key` and `self`, so the
        // future really is suspended and resumed on some worker thread.
        tokio::task::yield_now().await;
        self.map.read().await.get(key).cloned()
    }

    async fn put(&self, key: String, value: String) -> Result<(), StoreError> {
        self.map.write().await.insert(key, value);
        Ok(())
    }
}

/// Answers from a fixed table, records every lookup and refuses writes.
struct Fixed {
    table: &'static [(&'static str, &'static str)],
    lookups: Mutex<Vec<String>>,
}

#[pinfut]
impl Store for Fixed {
    async fn get(&self, key: &str) -> Option<String> {
        self.lookups.lock().await.push(key.to_owned());
        self.table
            .iter()
            .find(|(k, _)| *k == key)
            .map(|(_, v)| (*v).to_owned())
    }

    async fn put(&self, _key: String, _value: String) -> Result<(), StoreError> {
        Err(StoreError::ReadOnly)
    }
}

fn fixed() -> Fixed {
    Fixed {
        table: &[("lang", "rust"), ("year", "2015")],
        lookups: Mutex::new(Vec::new()),
    }
}

#[tokio::test(flavor = "multi_thread", worker_threads = 4)]
async fn arc_dyn_store_is_shared_by_spawned_tasks() {
    let store: Arc<dyn Store> = Arc::new(Memory::default());
    let writers: Vec<_> = (0..16)
        .map(|i| {
            let store = Arc::clone(&store);
            tokio::spawn(async move { store.put(format!("k{i}"), format!("v{i}")).await })
        })
        .collect();
    for writer in writers {
        writer.await.unwrap().unwrap();
    }
    let readers: Vec<_> = (0..16)
        .map(|i| {
            // The method's future itself is spawned, not a wrapper around it.
            tokio::spawn(Arc::clone(&store).fetch_owned(format!("k{i}")))
        })
        .collect();
    for (i, reader) in readers.into_iter().enumerate() {
        assert_eq!(reader.await.unwrap(), Ok(format!("v{i}")));
    }
}

#[tokio::test(flavor = "multi_thread", worker_threads = 2)]
async fn both_backends_behind_one_type() {
    let backends: [(Arc<dyn Store>, _, _); 2] = [
        (Arc::new(Memory::default()), Ok(()), Ok("rust!".to_owned())),
        (
            Arc::new(fixed()),
            Err(StoreError::ReadOnly),
            Err(StoreError::ReadOnly),
        ),
    ];
    for (store, wrote, appended) in backends {
        let task = tokio::spawn(async move {
            let wrote = store.put("lang".into(), "rust".into()).await;
            let appended = store.append("lang", "!").await;
            let missing = store.fetch("nothing").await;
            (wrote, appended, missing)
        });
        let missing = Err(StoreError::Missing("nothing".into()));
        assert_eq!(task.await.unwrap(), (wrote, appended, missing));
    }
}

#[tokio::test]
async fn box_dyn_store_and_the_calls_it_saw() {
    let boxed: Box<dyn Store> = Box::new(fixed());
    assert_eq!(boxed.fetch("year").await, Ok("2015".to_owned()));
    assert_eq!(
        boxed.append("year", "!").await,
        Err(StoreError::ReadOnly),
        "the default method stops at the failing put"
    );
    let error: Box<dyn std::error::Error> = Box::new(boxed.fetch("x").await.unwrap_err());
    assert_eq!(error.to_string(), "no value for x");

    let direct = fixed();
    let memory = Memory::default();
    direct.copy_to(&memory, "lang").await.unwrap();
    direct.get("year").await;
    assert_eq!(*direct.lookups.lock().await, ["lang", "year"]);
    assert_eq!(memory.fetch("lang").await, Ok("rust".to_owned()));
    assert_eq!(
        memory.copy_to(&direct, "lang").await,
        Err(StoreError::ReadOnly)
    );
}

/// `?` converts errors inside a body exactly as in an ordinary function.
#[tokio::test]
async fn question_mark_converts_errors() {
    #[pinfut]
    trait Parse {
        async fn number(&self, text: &str)
            -> Result<i64, Box<dyn std::error::Error + Send + Sync>>;
    }
    struct Decimal;
    #[pinfut]
    impl Parse for Decimal {
        async fn number(
            &self,
            text: &str,
        ) -> Result<i64, Box<dyn std::error::Error + Send + Sync>> {
            let value: i64 = text.trim().parse()?;
            if value < 0 {
                return Err("negative".into());
            }
            Ok(value)
        }
    }
    assert_eq!(Decimal.number(" 42 ").await.unwrap(), 42);
    assert_eq!(
        Decimal.number("-1").await.unwrap_err().to_string(),
        "negative"
    );
    assert!(Decimal.number("x").await.is_err());
}
