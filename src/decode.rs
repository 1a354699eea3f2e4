//! The engine's output buffer decoded record by record, each checked before
//! its token is built.

use proc_macro::Delimiter;

use crate::check::{valid_fragment, valid_literal};
use crate::records::{self, location, resolution, spacing, tag};

/// The span byte of an input token's own span, as most records have it.
const INPUT_OWN: u8 = resolution::OWN << records::SPAN_RESOLUTION_SHIFT | location::INPUT;

#[derive(Clone, Copy, Debug, PartialEq)]
pub enum Location {
    CallSite,
    MixedSite,
    Input(u32),
    Join(u32, u32),
}

#[derive(Clone, Copy, Debug, PartialEq)]
pub enum Resolution {
    Own,
    CallSite,
    MixedSite,
}

#[derive(Clone, Copy, Debug, PartialEq)]
pub struct RecordSpan {
    pub location: Location,
    pub resolution: Resolution,
}

/// What the output decoder hands each record to, and asks about the input.
/// Indices it passes are below `span_count`; texts are checked as the
/// records' descriptions in `src/bridge/records.def` ask.
pub trait Build {
    fn span_count(&self) -> usize;
    fn ident(&mut self, span: RecordSpan, raw: bool, text: &str);
    fn punct(&mut self, span: RecordSpan, ch: u8, joint: bool);
    fn literal(&mut self, span: RecordSpan, text: &str) -> Result<(), String>;
    fn open(&mut self, span: RecordSpan, delimiter: Delimiter);
    fn close(&mut self);
    /// The input leaf `index`, given `span`.
    fn input(&mut self, span: RecordSpan, index: usize);
    /// Input group `index`, back exactly as it came in: handing the compiler
    /// its own group keeps what a rebuilt one loses (the parser treats an
    /// invisible group it got back from a macro as transparent, but one
    /// inside an original group as the fragment it was), and costs one call
    /// instead of one per token.
    fn same(&mut self, index: usize);
    /// Input leaves `first` to `first + count - 1`, each at its own span.
    fn input_run(&mut self, first: usize, count: usize);
    /// Call-site tokens as source text, also the next fragment.
    fn text(&mut self, text: &str) -> Result<(), String>;
    fn fragment(&mut self, id: usize);
}

/// Why a record is refused; formatted only then.
enum Problem {
    Truncated,
    Tag(u8),
    Code(&'static str, u8),
    Index(usize),
    Fragment(usize),
    Run(usize, usize),
    Utf8,
    Unbalanced,
    NotFragment(String),
    NotLiteral(String),
    Refused(String),
}

impl Problem {
    #[cold]
    fn message(self) -> String {
        match self {
            Problem::Truncated => "truncated".to_owned(),
            Problem::Tag(tag) => format!("unknown tag {tag}"),
            Problem::Code(what, code) => format!("{what} {code}"),
            Problem::Index(index) => format!("input index {index} out of range"),
            Problem::Fragment(id) => format!("fragment {id} not yet defined"),
            Problem::Run(first, count) => format!("input run {first} + {count} out of range"),
            Problem::Utf8 => "text is not UTF-8".to_owned(),
            Problem::Unbalanced => "close without a matching open".to_owned(),
            Problem::NotFragment(text) => format!("`{text}` is not a run of call-site tokens"),
            Problem::NotLiteral(text) => format!("`{text}` is not a literal"),
            Problem::Refused(message) => message,
        }
    }
}

#[inline(always)]
fn le32(b0: u8, b1: u8, b2: u8, b3: u8) -> usize {
    b0 as usize | (b1 as usize) << 8 | (b2 as usize) << 16 | (b3 as usize) << 24
}

/// Decodes the output buffer record by record, handing each to `out` once
/// it is checked: its layout, codes and indices, and the texts that the
/// compiler's lexer would otherwise answer with diagnostics of its own
/// (`str::parse` reports lexer errors to the user, and unbalanced or
/// unterminated input as a fatal error, instead of returning them). What
/// only a token constructor refuses (an identifier's text, a punctuation
/// character) is left to it: the engine's encoder never writes such a token
/// (its fuzz targets hold it to that), and a refusal panics, which the
/// attribute turns into the internal error like any bad record.
pub fn decode_output(buffer: &[u8], out: &mut impl Build) -> Result<(), String> {
    let span_count = out.span_count();
    let mut depth = 0usize;
    let mut fragments = 0usize;
    let mut rest = buffer;
    let problem = loop {
        let [tag, ref b @ ..] = *rest else {
            if depth != 0 {
                return Err("bad output: a group is not closed".to_owned());
            }
            return Ok(());
        };
        // Records without a span.
        match tag {
            tag::CLOSE => {
                if depth == 0 {
                    break Problem::Unbalanced;
                }
                depth -= 1;
                out.close();
                rest = b;
                continue;
            }
            tag::TEXT => {
                let [l0, l1, l2, l3, ref b @ ..] = *b else {
                    break Problem::Truncated;
                };
                let len = le32(l0, l1, l2, l3);
                if b.len() < len {
                    break Problem::Truncated;
                }
                let Ok(text) = std::str::from_utf8(&b[..len]) else {
                    break Problem::Utf8;
                };
                if !valid_fragment(text) {
                    break Problem::NotFragment(text.to_owned());
                }
                fragments += 1;
                if let Err(message) = out.text(text) {
                    break Problem::Refused(message);
                }
                rest = &b[len..];
                continue;
            }
            tag::FRAGMENT => {
                let [i0, i1, i2, i3, ref b @ ..] = *b else {
                    break Problem::Truncated;
                };
                let id = le32(i0, i1, i2, i3);
                if id >= fragments {
                    break Problem::Fragment(id);
                }
                out.fragment(id);
                rest = b;
                continue;
            }
            tag::SAME => {
                let [i0, i1, i2, i3, ref b @ ..] = *b else {
                    break Problem::Truncated;
                };
                let index = le32(i0, i1, i2, i3);
                if index >= span_count {
                    break Problem::Index(index);
                }
                out.same(index);
                rest = b;
                continue;
            }
            tag::INPUT_RUN => {
                let [f0, f1, f2, f3, c0, c1, c2, c3, ref b @ ..] = *b else {
                    break Problem::Truncated;
                };
                let first = le32(f0, f1, f2, f3);
                let count = le32(c0, c1, c2, c3);
                if count == 0 || first >= span_count || count > span_count - first {
                    break Problem::Run(first, count);
                }
                out.input_run(first, count);
                rest = b;
                continue;
            }
            tag::INPUT | tag::IDENT | tag::PUNCT | tag::LITERAL | tag::OPEN => {}
            other => break Problem::Tag(other),
        }
        // The span: most are an input token's own, read first.
        let [code, ref b @ ..] = *b else {
            break Problem::Truncated;
        };
        let (span, b) = if code == INPUT_OWN {
            let [i0, i1, i2, i3, ref b @ ..] = *b else {
                break Problem::Truncated;
            };
            let index = le32(i0, i1, i2, i3);
            if index >= span_count {
                break Problem::Index(index);
            }
            let location = Location::Input(index as u32);
            let resolution = Resolution::Own;
            (
                RecordSpan {
                    location,
                    resolution,
                },
                b,
            )
        } else {
            let resolution = match code >> records::SPAN_RESOLUTION_SHIFT {
                resolution::OWN => Resolution::Own,
                resolution::CALL_SITE => Resolution::CallSite,
                resolution::MIXED_SITE => Resolution::MixedSite,
                other => break Problem::Code("unknown span resolution", other),
            };
            let (location, b) = match code & ((1 << records::SPAN_RESOLUTION_SHIFT) - 1) {
                location::CALL_SITE => (Location::CallSite, b),
                location::MIXED_SITE => (Location::MixedSite, b),
                location::INPUT => {
                    let [i0, i1, i2, i3, ref b @ ..] = *b else {
                        break Problem::Truncated;
                    };
                    let index = le32(i0, i1, i2, i3);
                    if index >= span_count {
                        break Problem::Index(index);
                    }
                    (Location::Input(index as u32), b)
                }
                location::JOIN => {
                    let [i0, i1, i2, i3, j0, j1, j2, j3, ref b @ ..] = *b else {
                        break Problem::Truncated;
                    };
                    let first = le32(i0, i1, i2, i3);
                    let last = le32(j0, j1, j2, j3);
                    if first >= span_count {
                        break Problem::Index(first);
                    }
                    if last >= span_count {
                        break Problem::Index(last);
                    }
                    (Location::Join(first as u32, last as u32), b)
                }
                other => break Problem::Code("unknown span location", other),
            };
            (
                RecordSpan {
                    location,
                    resolution,
                },
                b,
            )
        };
        match tag {
            tag::PUNCT => {
                let [ch, spacing, ref b @ ..] = *b else {
                    break Problem::Truncated;
                };
                let joint = match spacing {
                    spacing::ALONE => false,
                    spacing::JOINT => true,
                    other => break Problem::Code("spacing", other),
                };
                out.punct(span, ch, joint);
                rest = b;
            }
            tag::IDENT => {
                let [raw, l0, l1, l2, l3, ref b @ ..] = *b else {
                    break Problem::Truncated;
                };
                let raw = match raw {
                    0 => false,
                    1 => true,
                    other => break Problem::Code("raw flag", other),
                };
                let len = le32(l0, l1, l2, l3);
                if b.len() < len {
                    break Problem::Truncated;
                }
                let Ok(text) = std::str::from_utf8(&b[..len]) else {
                    break Problem::Utf8;
                };
                out.ident(span, raw, text);
                rest = &b[len..];
            }
            tag::INPUT => {
                let [i0, i1, i2, i3, ref b @ ..] = *b else {
                    break Problem::Truncated;
                };
                let index = le32(i0, i1, i2, i3);
                if index >= span_count {
                    break Problem::Index(index);
                }
                out.input(span, index);
                rest = b;
            }
            tag::LITERAL => {
                let [l0, l1, l2, l3, ref b @ ..] = *b else {
                    break Problem::Truncated;
                };
                let len = le32(l0, l1, l2, l3);
                if b.len() < len {
                    break Problem::Truncated;
                }
                let Ok(text) = std::str::from_utf8(&b[..len]) else {
                    break Problem::Utf8;
                };
                if !valid_literal(text) {
                    break Problem::NotLiteral(text.to_owned());
                }
                if let Err(message) = out.literal(span, text) {
                    break Problem::Refused(message);
                }
                rest = &b[len..];
            }
            _ => {
                let [code, ref b @ ..] = *b else {
                    break Problem::Truncated;
                };
                let Some(&delimiter) = records::DELIMITERS.get(code as usize) else {
                    break Problem::Code("delimiter", code);
                };
                depth += 1;
                out.open(span, delimiter);
                rest = b;
            }
        }
    };
    let at = buffer.len() - rest.len();
    Err(format!(
        "bad output record at byte {at}: {}",
        problem.message()
    ))
}

#[cfg(test)]
mod tests {
    use super::*;

    /// What the decoder hands over, as the builder would get it.
    #[derive(Debug, PartialEq)]
    enum Record {
        Ident {
            span: RecordSpan,
            raw: bool,
            text: String,
        },
        Punct {
            span: RecordSpan,
            ch: u8,
            joint: bool,
        },
        Literal {
            span: RecordSpan,
            text: String,
        },
        Open {
            span: RecordSpan,
            delimiter: Delimiter,
        },
        Close,
        Input {
            span: RecordSpan,
            index: usize,
        },
        Same {
            index: usize,
        },
        InputRun {
            first: usize,
            count: usize,
        },
        Text {
            text: String,
        },
        Fragment {
            id: usize,
        },
    }

    /// Four input tokens.
    #[derive(Default)]
    struct Recorder {
        records: Vec<Record>,
    }

    impl Build for Recorder {
        fn span_count(&self) -> usize {
            4
        }
        fn ident(&mut self, span: RecordSpan, raw: bool, text: &str) {
            let text = text.to_owned();
            self.records.push(Record::Ident { span, raw, text });
        }
        fn punct(&mut self, span: RecordSpan, ch: u8, joint: bool) {
            self.records.push(Record::Punct { span, ch, joint });
        }
        fn literal(&mut self, span: RecordSpan, text: &str) -> Result<(), String> {
            let text = text.to_owned();
            self.records.push(Record::Literal { span, text });
            Ok(())
        }
        fn open(&mut self, span: RecordSpan, delimiter: Delimiter) {
            self.records.push(Record::Open { span, delimiter });
        }
        fn close(&mut self) {
            self.records.push(Record::Close);
        }
        fn input(&mut self, span: RecordSpan, index: usize) {
            self.records.push(Record::Input { span, index });
        }
        fn same(&mut self, index: usize) {
            self.records.push(Record::Same { index });
        }
        fn input_run(&mut self, first: usize, count: usize) {
            self.records.push(Record::InputRun { first, count });
        }
        fn text(&mut self, text: &str) -> Result<(), String> {
            let text = text.to_owned();
            self.records.push(Record::Text { text });
            Ok(())
        }
        fn fragment(&mut self, id: usize) {
            self.records.push(Record::Fragment { id });
        }
    }

    fn decode(buffer: &[u8]) -> Result<Vec<Record>, String> {
        let mut recorder = Recorder::default();
        decode_output(buffer, &mut recorder).map(|()| recorder.records)
    }

    #[test]
    fn output_records() {
        // Ident `x` at call site; group (mixed site) holding input token 2
        // at a join located at the call site, and a literal; close.
        let buffer = [
            &[tag::IDENT, 0x00, 0, 1, 0, 0, 0, b'x'][..],
            &[tag::OPEN, 0x01, 3],
            &[tag::INPUT, 0x13, 0, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0],
            &[tag::LITERAL, 0x02, 3, 0, 0, 0, 3, 0, 0, 0, b'1', b'u', b'8'],
            &[tag::CLOSE],
        ]
        .concat();
        let call_site = RecordSpan {
            location: Location::CallSite,
            resolution: Resolution::Own,
        };
        assert_eq!(
            decode(&buffer).unwrap(),
            [
                Record::Ident {
                    span: call_site,
                    raw: false,
                    text: "x".to_owned()
                },
                Record::Open {
                    span: RecordSpan {
                        location: Location::MixedSite,
                        resolution: Resolution::Own
                    },
                    delimiter: Delimiter::None
                },
                Record::Input {
                    span: RecordSpan {
                        location: Location::Join(0, 3),
                        resolution: Resolution::CallSite
                    },
                    index: 2
                },
                Record::Literal {
                    span: RecordSpan {
                        location: Location::Input(3),
                        resolution: Resolution::Own
                    },
                    text: "1u8".to_owned()
                },
                Record::Close,
            ]
        );
        // Every cut inside a record, or inside the group, is refused.
        for cut in 0..buffer.len() {
            let balanced = matches!(cut, 0 | 8);
            assert_eq!(decode(&buffer[..cut]).is_ok(), balanced, "cut at {cut}");
        }
    }

    #[test]
    fn records_without_a_span() {
        // A text record is the next fragment; a fragment record repeats it.
        let buffer = [
            &[tag::TEXT, 5, 0, 0, 0][..],
            b"a b c",
            &[tag::FRAGMENT, 0, 0, 0, 0],
            &[tag::SAME, 1, 0, 0, 0],
            &[tag::INPUT_RUN, 2, 0, 0, 0, 2, 0, 0, 0],
        ]
        .concat();
        assert_eq!(
            decode(&buffer).unwrap(),
            [
                Record::Text {
                    text: "a b c".to_owned()
                },
                Record::Fragment { id: 0 },
                Record::Same { index: 1 },
                Record::InputRun { first: 2, count: 2 }
            ]
        );
    }

    #[test]
    fn bad_output_records() {
        let cases: &[(&str, &[u8])] = &[
            ("unknown tag", &[0x0b]),
            ("truncated same", &[tag::SAME, 1, 0]),
            ("fragment before its text", &[tag::FRAGMENT, 0, 0, 0, 0]),
            ("same out of range", &[tag::SAME, 9, 0, 0, 0]),
            ("empty run", &[tag::INPUT_RUN, 0, 0, 0, 0, 0, 0, 0, 0]),
            (
                "run past the end",
                &[tag::INPUT_RUN, 2, 0, 0, 0, 3, 0, 0, 0],
            ),
            ("unbalanced text", &[tag::TEXT, 1, 0, 0, 0, b'(']),
            ("truncated text", &[tag::TEXT, 4, 0, 0, 0, b'a']),
            ("close first", &[tag::CLOSE]),
            ("span location", &[tag::PUNCT, 0x04, b'+', 0]),
            ("span resolution", &[tag::PUNCT, 0x30, b'+', 0]),
            ("span index", &[tag::PUNCT, 0x02, 4, 0, 0, 0, b'+', 0]),
            (
                "join end",
                &[tag::PUNCT, 0x03, 0, 0, 0, 0, 9, 0, 0, 0, b'+', 0],
            ),
            ("spacing", &[tag::PUNCT, 0x00, b'+', 2]),
            ("raw flag", &[tag::IDENT, 0x00, 2, 1, 0, 0, 0, b'x']),
            ("not UTF-8", &[tag::IDENT, 0x00, 0, 1, 0, 0, 0, 0xff]),
            ("bad literal", &[tag::LITERAL, 0x00, 2, 0, 0, 0, b'"', b'a']),
            ("delimiter", &[tag::OPEN, 0x00, 4, tag::CLOSE]),
            ("input index", &[tag::INPUT, 0x00, 4, 0, 0, 0]),
            ("unclosed", &[tag::OPEN, 0x00, 0]),
        ];
        for &(name, buffer) in cases {
            assert!(decode(buffer).is_err(), "{name}");
        }
    }
}
