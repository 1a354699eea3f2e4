//! A key-value store behind one `#[pinfut]` trait, with a backend in memory
//! and one on disk, chosen at run time and shared by concurrent tasks as an
//! `Arc<dyn Store>`; a `?Send` cache in front of it serves one thread.
//!
//! ```text
//! kv-store                 both backends, the disk one in a temporary directory
//! kv-store memory
//! kv-store disk [DIR]
//! ```

mod cache;
mod disk;
mod memory;
mod store;

use std::io;
use std::path::PathBuf;
use std::rc::Rc;
use std::sync::Arc;

use cache::Cached;
use disk::Disk;
use memory::Memory;
use store::{LocalStore, Store};

/// Writer tasks started at once, each counting visits under its own key.
const WRITERS: usize = 8;

#[tokio::main]
async fn main() {
    if let Err(message) = run(std::env::args().skip(1).collect()).await {
        eprintln!("kv-store: {message}");
        std::process::exit(1);
    }
}

async fn run(args: Vec<String>) -> Result<(), String> {
    let args: Vec<&str> = args.iter().map(String::as_str).collect();
    let temporary = std::env::temp_dir().join(format!("kv-store-{}", std::process::id()));
    let backends = match args.as_slice() {
        [] => vec![Backend::Memory, Backend::Disk(temporary.clone())],
        ["memory"] => vec![Backend::Memory],
        ["disk"] => vec![Backend::Disk(temporary.clone())],
        ["disk", dir] => vec![Backend::Disk(PathBuf::from(dir))],
        _ => return Err("usage: kv-store [memory | disk [DIR]]".to_owned()),
    };
    for backend in backends {
        let (name, store) = backend.open().await.map_err(|e| e.to_string())?;
        println!("{name}");
        demo(store).await.map_err(|e| format!("{name}: {e}"))?;
    }
    match std::fs::remove_dir_all(&temporary) {
        Err(e) if e.kind() != io::ErrorKind::NotFound => {
            Err(format!("{}: {e}", temporary.display()))
        }
        _ => Ok(()),
    }
}

enum Backend {
    Memory,
    Disk(PathBuf),
}

impl Backend {
    /// The store, chosen here at run time; the rest of the program only sees
    /// `dyn Store`.
    async fn open(self) -> io::Result<(String, Arc<dyn Store>)> {
        Ok(match self {
            Backend::Memory => ("in memory".to_owned(), Arc::new(Memory::default())),
            Backend::Disk(dir) => {
                let disk = Disk::open(dir).await?;
                (
                    format!("on disk in {}", disk.dir().display()),
                    Arc::new(disk),
                )
            }
        })
    }
}

async fn demo(store: Arc<dyn Store>) -> io::Result<()> {
    // Writer i records i + 1 visits, one `set` at a time, while the others do
    // the same; every future is `Send`, so the tasks run on any thread.
    let writers: Vec<_> = (0..WRITERS)
        .map(|i| {
            let store = Arc::clone(&store);
            tokio::spawn(async move {
                for visits in 1..=i + 1 {
                    store
                        .set(&format!("visits:{i}"), visits.to_string())
                        .await?;
                }
                Ok::<_, io::Error>(())
            })
        })
        .collect();
    for writer in writers {
        writer.await.map_err(io::Error::other)??;
    }

    let keys = store.keys().await?;
    let values = Arc::clone(&store).get_many(keys.clone()).await?;
    let listed: Vec<String> = keys
        .iter()
        .zip(&values)
        .map(|(key, value)| format!("{key}={}", value.as_deref().unwrap_or("?")))
        .collect();
    println!("  {WRITERS} tasks wrote: {}", listed.join(" "));
    println!(
        "  visits:99 (default method): {}",
        store.get_or("visits:99", "none").await?
    );
    println!("  removed visits:0: {}", store.remove("visits:0").await?);

    // Tasks on one thread share a cache that is neither `Send` nor `Sync`.
    let cached = Rc::new(Cached::new(Arc::clone(&store)));
    let local = tokio::task::LocalSet::new();
    let read = local
        .run_until(async {
            let readers: Vec<_> = (1..4)
                .map(|i| {
                    let cached = Rc::clone(&cached);
                    tokio::task::spawn_local(async move {
                        let key = format!("visits:{i}");
                        let first = cached.get(&key).await?;
                        let again = cached.get(&key).await?;
                        Ok::<_, io::Error>(first == again)
                    })
                })
                .collect();
            let mut same = true;
            for reader in readers {
                same &= reader.await.map_err(io::Error::other)??;
            }
            Ok::<_, io::Error>(same)
        })
        .await?;
    let (hits, misses) = cached.counts();
    println!(
        "  local cache: {misses} reads from the store, {hits} from the cache, same values: {read}"
    );
    Ok(())
}

#[cfg(test)]
mod tests {
    use std::path::Path;

    use super::*;

    /// Both backends, the one on disk in `dir`, emptied first.
    async fn backends(dir: &Path) -> Vec<(String, Arc<dyn Store>)> {
        let _ = std::fs::remove_dir_all(dir);
        vec![
            Backend::Memory.open().await.unwrap(),
            Backend::Disk(dir.to_owned()).open().await.unwrap(),
        ]
    }

    fn scratch(test: &str) -> PathBuf {
        std::env::temp_dir().join(format!("kv-store-{test}-{}", std::process::id()))
    }

    #[tokio::test]
    async fn backends_keep_the_same_contract() {
        let dir = scratch("contract");
        for (name, store) in backends(&dir).await {
            assert_eq!(store.get("a b/c").await.unwrap(), None, "{name}");
            store.set("a b/c", "1".to_owned()).await.unwrap();
            store.set("a b/c", "2".to_owned()).await.unwrap();
            store.set("ü", String::new()).await.unwrap();
            assert_eq!(
                store.get("a b/c").await.unwrap().as_deref(),
                Some("2"),
                "{name}"
            );
            assert_eq!(store.keys().await.unwrap(), ["a b/c", "ü"], "{name}");
            assert_eq!(store.get_or("ü", "none").await.unwrap(), "", "{name}");
            assert_eq!(store.get_or("x", "none").await.unwrap(), "none", "{name}");
            let many = Arc::clone(&store).get_many(vec!["x".to_owned(), "ü".to_owned()]);
            assert_eq!(many.await.unwrap(), [None, Some(String::new())], "{name}");
            assert!(store.remove("ü").await.unwrap(), "{name}");
            assert!(!store.remove("ü").await.unwrap(), "{name}");
            assert_eq!(store.keys().await.unwrap(), ["a b/c"], "{name}");
        }
        std::fs::remove_dir_all(dir).unwrap();
    }

    #[tokio::test]
    async fn demo_runs_on_both_backends() {
        let dir = scratch("demo");
        for (name, store) in backends(&dir).await {
            demo(Arc::clone(&store)).await.unwrap();
            let last = format!("visits:{}", WRITERS - 1);
            assert_eq!(
                store.get(&last).await.unwrap(),
                Some(WRITERS.to_string()),
                "{name}"
            );
            assert_eq!(store.get("visits:0").await.unwrap(), None, "{name}");
        }
        std::fs::remove_dir_all(dir).unwrap();
    }
}
