//! The C ABI's byte format as `src/bridge/records.def` declares it: the
//! constants build.rs writes from it, and byte tables made of them.

// Not every constant is used here; the character lists are written element
// by element, as C writes them.
#![allow(dead_code, clippy::byte_char_slices)]

include!(concat!(env!("OUT_DIR"), "/records.rs"));

/// The punctuation characters, by byte.
pub static PUNCT_BYTES: [bool; 256] = byte_set(&[PUNCT_CHARS]);

/// A table of the bytes in `lists`, for the loops that test a byte a step.
pub const fn byte_set(lists: &[&[u8]]) -> [bool; 256] {
    let mut set = [false; 256];
    let mut list = 0;
    while list < lists.len() {
        let bytes = lists[list];
        let mut i = 0;
        while i < bytes.len() {
            set[bytes[i] as usize] = true;
            i += 1;
        }
        list += 1;
    }
    set
}
