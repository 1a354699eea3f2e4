//! `#[pinfut(?Send)]`: futures that hold `Rc` state across `.await` and
//! run on one thread, spawned on a `LocalSet`.

use std::cell::RefCell;
use std::rc::Rc;

use pinfut::pinfut;

#[pinfut(?Send)]
trait Journal {
    async fn record(&self, entry: &str) -> usize;
    async fn entries(&self) -> Vec<String>;

    /// A default body of a `?Send` trait gets no `Sync` bound on `Self`.
    async fn record_all(&self, entries: Vec<Rc<str>>) -> usize {
        let mut last = 0;
        for entry in entries {
            last = self.record(&entry).await;
        }
        last
    }

    /// Borrowed `impl Trait` arguments need no `Sync` here.
    async fn record_each(
        &self,
        prefix: &impl std::fmt::Display,
        numbers: &mut impl Iterator<Item = u32>,
    ) -> usize
    where
        Self: Sized,
    {
        let mut last = 0;
        for n in numbers {
            last = self.record(&format!("{prefix}{n}")).await;
        }
        last
    }
}

#[derive(Default, Clone)]
struct Shared {
    lines: Rc<RefCell<Vec<String>>>,
}

#[pinfut(?Send)]
impl Journal for Shared {
    async fn record(&self, entry: &str) -> usize {
        let lines = Rc::clone(&self.lines);
        tokio::task::yield_now().await;
        let mut lines = lines.borrow_mut();
        lines.push(entry.to_owned());
        lines.len()
    }

    async fn entries(&self) -> Vec<String> {
        self.lines.borrow().clone()
    }
}

#[tokio::test(flavor = "current_thread")]
async fn rc_state_on_a_local_set() {
    let journal = Shared::default();
    let local = tokio::task::LocalSet::new();
    let writers: Vec<_> = ["a", "b", "c"]
        .into_iter()
        .map(|entry| {
            let journal: Rc<dyn Journal> = Rc::new(journal.clone());
            local.spawn_local(async move { journal.record(entry).await })
        })
        .collect();
    local.await;
    let mut positions = Vec::new();
    for writer in writers {
        positions.push(writer.await.unwrap());
    }
    positions.sort_unstable();
    assert_eq!(positions, [1, 2, 3]);

    let boxed: Box<dyn Journal> = Box::new(journal.clone());
    assert_eq!(boxed.record_all(vec!["d".into(), "e".into()]).await, 5);
    let prefix = Rc::new("n");
    assert_eq!(journal.record_each(&prefix, &mut (1..=2)).await, 7);
    assert_eq!(journal.entries().await[5..], ["n1", "n2"]);
}
