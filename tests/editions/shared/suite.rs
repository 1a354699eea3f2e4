//! What every edition must accept: a trait used as `dyn Trait` with required
//! and default methods, the receivers that change the inferred bounds,
//! patterns, `self` inside local macros, `?` and `return`, raw identifiers
//! that every edition from 2018 reserves, and `?Send`.

use std::cell::RefCell;
use std::collections::BTreeMap;
use std::rc::Rc;
use std::sync::{Arc, Mutex};

use pinfut::pinfut;

use crate::block_on::{block_on, yield_now};

#[pinfut]
pub trait Store: Send + Sync {
    async fn get(&self, key: &str) -> Option<String>;
    async fn set(&self, key: &str, value: String);

    async fn get_or(&self, key: &str, default: &str) -> String {
        match self.get(key).await {
            Some(value) => return value,
            None => default.to_owned(),
        }
    }

    async fn shared_len(self: Arc<Self>, key: String) -> usize {
        self.get(&key).await.map_or(0, |v| v.len())
    }

    async fn parse(&self, key: &str) -> Result<u32, String> {
        let text = self.get(key).await.ok_or("missing")?;
        text.parse::<u32>().map_err(|e| e.to_string())
    }
}

#[derive(Default)]
pub struct Memory {
    map: Mutex<BTreeMap<String, String>>,
}

#[pinfut]
impl Store for Memory {
    async fn get(&self, key: &str) -> Option<String> {
        yield_now().await;
        macro_rules! map {
            () => {
                self.map.lock().unwrap()
            };
        }
        let value = map!().get(key).cloned();
        value
    }

    async fn set(&self, key: &str, value: String) {
        yield_now().await;
        self.map.lock().unwrap().insert(key.to_owned(), value);
    }
}

#[pinfut]
pub trait Keywords {
    async fn r#async(&self, r#await: u8, (r#dyn, r#try): (u8, u8)) -> u8;
}

pub struct Sum;

#[pinfut]
impl Keywords for Sum {
    async fn r#async(&self, r#await: u8, (r#dyn, r#try): (u8, u8)) -> u8 {
        yield_now().await;
        r#await + r#dyn + r#try
    }
}

#[pinfut(?Send)]
pub trait Journal {
    async fn note(&self, line: &str) -> usize;
}

pub struct Lines(pub Rc<RefCell<Vec<String>>>);

#[pinfut(?Send)]
impl Journal for Lines {
    async fn note(&self, line: &str) -> usize {
        let lines = Rc::clone(&self.0);
        yield_now().await;
        lines.borrow_mut().push(line.to_owned());
        let count = lines.borrow().len();
        count
    }
}

#[test]
fn store_as_trait_object() {
    let store: Arc<dyn Store> = Arc::new(Memory::default());
    block_on(store.set("n", "42".to_owned()));
    assert_eq!(block_on(store.get("n")), Some("42".to_owned()));
    assert_eq!(block_on(store.get_or("x", "none")), "none");
    assert_eq!(block_on(store.get_or("n", "none")), "42");
    assert_eq!(block_on(Arc::clone(&store).shared_len("n".to_owned())), 2);
    assert_eq!(block_on(store.parse("n")), Ok(42));
    assert_eq!(block_on(store.parse("x")), Err("missing".to_owned()));
}

#[test]
fn futures_cross_threads() {
    let store: Arc<dyn Store> = Arc::new(Memory::default());
    let writers: Vec<_> = (0..4)
        .map(|i| {
            let store = Arc::clone(&store);
            std::thread::spawn(move || block_on(store.set(&i.to_string(), i.to_string())))
        })
        .collect();
    for writer in writers {
        writer.join().unwrap();
    }
    assert_eq!(block_on(store.get("3")), Some("3".to_owned()));
}

#[test]
fn raw_identifiers_pass_through() {
    let keywords: &dyn Keywords = &Sum;
    assert_eq!(block_on(keywords.r#async(1, (2, 3))), 6);
}

#[test]
fn local_futures() {
    let lines = Rc::new(RefCell::new(Vec::new()));
    let journal: Box<dyn Journal> = Box::new(Lines(Rc::clone(&lines)));
    assert_eq!(block_on(journal.note("a")), 1);
    assert_eq!(block_on(journal.note("b")), 2);
    assert_eq!(*lines.borrow(), ["a", "b"]);
}
