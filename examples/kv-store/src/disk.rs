//! The backend that keeps one file per key in a directory.

use std::io;
use std::path::{Path, PathBuf};
use std::sync::atomic::{AtomicU64, Ordering};

use pinfut::pinfut;
use tokio::fs;

use crate::store::Store;

/// Each value in `DIR/HEX.value`, HEX being the key's bytes in hexadecimal,
/// so that any key makes a valid file name. A write goes to a temporary file
/// first and is renamed over the old value, so readers never see half of it.
pub struct Disk {
    dir: PathBuf,
    next_temporary: AtomicU64,
}

const SUFFIX: &str = ".value";

impl Disk {
    /// Opens the store in `dir`, creating the directory if needed.
    pub async fn open(dir: impl Into<PathBuf>) -> io::Result<Self> {
        let dir = dir.into();
        fs::create_dir_all(&dir).await?;
        Ok(Disk {
            dir,
            next_temporary: AtomicU64::new(0),
        })
    }

    /// The directory holding the values.
    pub fn dir(&self) -> &Path {
        &self.dir
    }

    fn path(&self, key: &str) -> PathBuf {
        let mut name: String = key.bytes().map(|b| format!("{b:02x}")).collect();
        name.push_str(SUFFIX);
        self.dir.join(name)
    }
}

fn key_of(file_name: &str) -> Option<String> {
    let hex = file_name.strip_suffix(SUFFIX)?;
    if hex.len() % 2 != 0 {
        return None;
    }
    let bytes: Option<Vec<u8>> = (0..hex.len())
        .step_by(2)
        .map(|i| u8::from_str_radix(hex.get(i..i + 2)?, 16).ok())
        .collect();
    String::from_utf8(bytes?).ok()
}

fn absent_is_none<T>(result: io::Result<T>) -> io::Result<Option<T>> {
    match result {
        Ok(value) => Ok(Some(value)),
        Err(e) if e.kind() == io::ErrorKind::NotFound => Ok(None),
        Err(e) => Err(e),
    }
}

#[pinfut]
impl Store for Disk {
    async fn get(&self, key: &str) -> io::Result<Option<String>> {
        absent_is_none(fs::read_to_string(self.path(key)).await)
    }

    async fn set(&self, key: &str, value: String) -> io::Result<()> {
        let path = self.path(key);
        let n = self.next_temporary.fetch_add(1, Ordering::Relaxed);
        let temporary = path.with_extension(format!("tmp{n}"));
        fs::write(&temporary, value).await?;
        fs::rename(&temporary, &path).await
    }

    async fn remove(&self, key: &str) -> io::Result<bool> {
        Ok(absent_is_none(fs::remove_file(self.path(key)).await)?.is_some())
    }

    async fn keys(&self) -> io::Result<Vec<String>> {
        let mut entries = fs::read_dir(&self.dir).await?;
        let mut keys = Vec::new();
        while let Some(entry) = entries.next_entry().await? {
            if let Some(key) = entry.file_name().to_str().and_then(key_of) {
                keys.push(key);
            }
        }
        keys.sort();
        Ok(keys)
    }
}
