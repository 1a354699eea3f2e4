//! Edition 2024: `gen` is reserved, so the names are raw identifiers, and the
//! user's blocks follow the 2024 rules for temporaries, which they only do if
//! they keep their own spans inside the generated future.

#[path = "../../shared/block_on.rs"]
mod block_on;
#[path = "../../shared/since2021.rs"]
mod since2021;
#[path = "../../shared/suite.rs"]
mod suite;

use std::cell::RefCell;
use std::collections::BTreeMap;
use std::sync::Mutex;

use pinfut::pinfut;

use crate::block_on::{block_on, yield_now};

#[pinfut]
trait Generator: Sync {
    async fn r#gen(&self, r#gen: u32) -> u32;

    async fn twice(&self, r#gen: u32) -> u32 {
        let r#gen = self.r#gen(r#gen).await;
        r#gen * 2
    }
}

struct Counter {
    r#gen: u32,
}

#[pinfut]
impl Generator for Counter {
    async fn r#gen(&self, r#gen: u32) -> u32 {
        yield_now().await;
        self.r#gen + r#gen
    }
}

#[test]
fn raw_gen_passes_through() {
    let counter: &dyn Generator = &Counter { r#gen: 1 };
    assert_eq!(block_on(counter.r#gen(2)), 3);
    assert_eq!(block_on(counter.twice(2)), 6);
}

#[pinfut]
trait Words {
    async fn longest(&self) -> usize;
    async fn count_or_insert(&self, word: &str) -> u32;
    async fn add_then(&self, n: u32) -> u32;
}

struct Dictionary {
    words: Vec<String>,
    counts: Mutex<BTreeMap<String, u32>>,
}

#[pinfut]
impl Words for Dictionary {
    // Before 2024 the tail expression's `Ref` outlived `cell`: E0597.
    async fn longest(&self) -> usize {
        let cell = RefCell::new(self.words.clone());
        yield_now().await;
        cell.borrow().iter().map(|w| w.len()).max().unwrap_or(0)
    }

    // Before 2024 the scrutinee's guard was held through the `else` block.
    async fn count_or_insert(&self, word: &str) -> u32 {
        yield_now().await;
        if let Some(count) = self.counts.lock().unwrap().get(word).copied() {
            count
        } else {
            let mut counts = self
                .counts
                .try_lock()
                .expect("the guard of the `if let` is gone");
            counts.insert(word.to_owned(), 0);
            0
        }
    }

    async fn add_then(&self, n: u32) -> u32 {
        let add = async |m: u32| {
            yield_now().await;
            m + self.words.len() as u32
        };
        add(n).await
    }
}

#[test]
fn blocks_follow_the_2024_rules() {
    let dictionary = Dictionary {
        words: vec!["a".to_owned(), "abc".to_owned()],
        counts: Mutex::new(BTreeMap::new()),
    };
    let words: &dyn Words = &dictionary;
    assert_eq!(block_on(words.longest()), 3);
    assert_eq!(block_on(words.count_or_insert("x")), 0);
    assert_eq!(block_on(words.add_then(1)), 3);
}
