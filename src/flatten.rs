//! The compiler's token streams flattened into the engine's input buffers
//! (`src/bridge/records.def`), every token and group kept in a table by its
//! index.

use std::mem::ManuallyDrop;

use proc_macro::{Delimiter, Spacing, Span, TokenStream, TokenTree};

use crate::records::{self, spacing, tag, PUNCT_BYTES};

/// A punctuation token that is none of the compiler's: rustc never makes
/// one, but an IDE's proc-macro server passes a delimiter that opens or
/// closes nothing in code being typed as punctuation. It is the user's
/// syntax error, reported at the token in the words of the compiler's lexer.
pub struct Stray {
    ch: char,
    pub span: Span,
}

impl Stray {
    pub fn message(&self) -> String {
        let ch = self.ch;
        match ch {
            ')' | ']' | '}' => format!("unexpected closing delimiter: `{ch}`"),
            '(' | '[' | '{' => format!("unclosed delimiter: `{ch}`"),
            _ => format!("unknown start of token: {}", ch.escape_debug()),
        }
    }
}

/// What the input buffers referred to, by index: every token and group, for
/// the engine to name, to take the span of, or to hand back.
///
/// The trees are never dropped, only their vector: dropping a group (or a
/// stream) is a call into the compiler, one per group, and the compiler
/// releases every handle of this call when the call returns. Dropping them
/// costs 0.9% of the compiler's whole expansion of the 100x8 benchmark
/// crate (5.1 M of 577 M instructions, docs/PERFORMANCE.md).
#[derive(Default)]
pub struct InputTable {
    trees: Vec<ManuallyDrop<TokenTree>>,
}

/// Room kept free after every input record: more than the largest record
/// takes before its text.
const RECORD_ROOM: usize = 16;
const _: () = assert!(RECORD_ROOM > records::MAX_INPUT_RECORD_HEADER);

impl InputTable {
    /// Every input token and group, by index.
    pub fn trees(&self) -> &[ManuallyDrop<TokenTree>] {
        &self.trees
    }

    /// Appends `stream`'s records to `buffer` in pre-order, without recursion:
    /// nesting is as deep as the compiler allows, not as the stack does.
    /// Stops at the first punctuation token the engine cannot take.
    pub fn flatten(&mut self, stream: TokenStream, buffer: &mut Vec<u8>) -> Result<(), Stray> {
        // Written through a slice of zeroed bytes: `len` of them used, the
        // rest still zero, which `put_len` relies on; grown by doubling
        // (`Vec::resize` fills byte by byte when unoptimised).
        let mut len = buffer.len();
        grow(buffer, len, len + 1024);
        self.trees.reserve(512);
        let mut out: &mut [u8] = buffer.as_mut_slice();
        // The streams around the one being read, innermost last.
        let mut outer: Vec<proc_macro::token_stream::IntoIter> = Vec::with_capacity(16);
        let mut level = stream.into_iter();
        loop {
            if out.len() - len < RECORD_ROOM {
                let size = 2 * out.len();
                grow(buffer, len, size);
                out = buffer.as_mut_slice();
            }
            let Some(token) = level.next() else {
                let Some(parent) = outer.pop() else {
                    break;
                };
                level = parent;
                out[len] = tag::CLOSE;
                len += 1;
                continue;
            };
            match &token {
                TokenTree::Group(group) => {
                    out[len] = tag::OPEN;
                    out[len + 1] = delimiter_code(group.delimiter());
                    len += 2;
                    outer.push(std::mem::replace(&mut level, group.stream().into_iter()));
                }
                TokenTree::Punct(punct) => {
                    let ch = punct.as_char();
                    if !is_punct_char(ch) {
                        return Err(Stray {
                            ch,
                            span: punct.span(),
                        });
                    }
                    out[len] = tag::PUNCT;
                    out[len + 1] = ch as u8;
                    out[len + 2] = match punct.spacing() {
                        Spacing::Joint => spacing::JOINT,
                        _ => spacing::ALONE,
                    };
                    len += 3;
                }
                TokenTree::Ident(ident) => {
                    // Tag, raw flag, length, then the text as the compiler
                    // prints it, which starts with `r#` exactly when the
                    // identifier is raw (`#` is in no identifier).
                    let start = len + 6;
                    let mut end = loop {
                        let mut text = TextWriter {
                            out: &mut *out,
                            len: start,
                        };
                        if let Ok(()) = std::fmt::write(&mut text, format_args!("{ident}")) {
                            break text.len;
                        }
                        let size = 2 * out.len();
                        grow(buffer, len, size);
                        out = buffer.as_mut_slice();
                    };
                    let raw = end - start > 2 && out[start] == b'r' && out[start + 1] == b'#';
                    if raw {
                        out.copy_within(start + 2..end, start);
                        end -= 2;
                        out[end] = 0;
                        out[end + 1] = 0;
                    }
                    out[len] = tag::IDENT;
                    out[len + 1] = u8::from(raw);
                    put_len(out, len + 2, end - start);
                    len = end;
                }
                TokenTree::Literal(literal) => {
                    let start = len + 5;
                    let end = loop {
                        let mut text = TextWriter {
                            out: &mut *out,
                            len: start,
                        };
                        if let Ok(()) = std::fmt::write(&mut text, format_args!("{literal}")) {
                            break text.len;
                        }
                        let size = 2 * out.len();
                        grow(buffer, len, size);
                        out = buffer.as_mut_slice();
                    };
                    out[len] = tag::LITERAL;
                    put_len(out, len + 1, end - start);
                    len = end;
                }
            }
            self.trees.push(ManuallyDrop::new(token));
        }
        buffer.truncate(len);
        Ok(())
    }
}

/// Replaces `buffer` by `size` zeroed bytes that start with its first
/// `len`.
fn grow(buffer: &mut Vec<u8>, len: usize, size: usize) {
    let mut grown = vec![0; size];
    grown[..len].copy_from_slice(&buffer[..len]);
    *buffer = grown;
}

/// Writes a token's text into a flattened buffer at `len`; fails, having
/// written part of it, when the text does not fit.
struct TextWriter<'a> {
    out: &'a mut [u8],
    len: usize,
}

impl std::fmt::Write for TextWriter<'_> {
    fn write_str(&mut self, text: &str) -> std::fmt::Result {
        let bytes = text.as_bytes();
        let end = self.len + bytes.len();
        if end > self.out.len() {
            return Err(std::fmt::Error);
        }
        // Less than half what a loop over the bytes costs unoptimised.
        self.out[self.len..end].copy_from_slice(bytes);
        self.len = end;
        Ok(())
    }
}

/// Writes a text's length, little-endian, at `at`, where the buffer holds
/// zeros. A token's text is far below 4 GiB; saturating keeps the buffer
/// well formed even so, and the engine then reports it truncated.
#[inline(always)]
fn put_len(out: &mut [u8], at: usize, len: usize) {
    if len < 0x100 {
        out[at] = len as u8;
        return;
    }
    let len = if len > u32::MAX as usize {
        u32::MAX
    } else {
        len as u32
    };
    out[at] = len as u8;
    out[at + 1] = (len >> 8) as u8;
    out[at + 2] = (len >> 16) as u8;
    out[at + 3] = (len >> 24) as u8;
}

fn delimiter_code(delimiter: Delimiter) -> u8 {
    match delimiter {
        Delimiter::Parenthesis => records::delimiter::PARENTHESIS,
        Delimiter::Brace => records::delimiter::BRACE,
        Delimiter::Bracket => records::delimiter::BRACKET,
        Delimiter::None => records::delimiter::NONE,
    }
}

/// The characters `Punct::new` accepts.
#[inline(always)]
fn is_punct_char(ch: char) -> bool {
    // A table rather than `str::contains`, whose pattern machinery costs
    // dozens of calls per token in an unoptimised build.
    (ch as u32) < 0x80 && PUNCT_BYTES[ch as usize]
}
