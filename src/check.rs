//! The texts of output records that the compiler's lexer would answer with
//! diagnostics of its own (`str::parse` reports them to the user instead of
//! returning them): a text record's call-site tokens and a literal.

use crate::records::{self, byte_set, PUNCT_BYTES};

/// The bytes that continue an ASCII word.
static WORD_BYTES: [bool; 256] = byte_set(&[records::WORD_START_CHARS, records::DIGIT_CHARS]);

/// The bytes a text record may hold anywhere, whatever is around them: the
/// ASCII letters, `_`, the space and the punctuation characters but those
/// with a rule of their own, `#` (a word's reserved prefix, a shebang's
/// start), `'` (a lifetime's) and any that is never joint (a comment's).
static PLAIN_BYTES: [bool; 256] = {
    let mut set = byte_set(&[
        records::WORD_START_CHARS,
        records::TEXT_SPACE_CHARS,
        records::PUNCT_CHARS,
    ]);
    set[b'#' as usize] = false;
    set[b'\'' as usize] = false;
    let mut i = 0;
    while i < records::TEXT_NEVER_JOINT.len() {
        set[records::TEXT_NEVER_JOINT[i] as usize] = false;
        i += 1;
    }
    set
};

static WORD_START_BYTES: [bool; 256] = byte_set(&[records::WORD_START_CHARS]);
static DIGIT_BYTES: [bool; 256] = byte_set(&[records::DIGIT_CHARS]);
static NEVER_JOINT_BYTES: [bool; 256] = byte_set(&[records::TEXT_NEVER_JOINT]);
static IS_CLOSER_BYTES: [bool; 256] = {
    let mut set = byte_set(&[&records::CLOSE_CHARS]);
    // The invisible delimiter has no characters.
    set[0] = false;
    set
};

/// Per opening delimiter, its closing one; 0 for any other byte.
static CLOSER_BYTES: [u8; 256] = {
    let mut closers = [0; 256];
    let mut i = 0;
    while i < records::OPEN_CHARS.len() {
        closers[records::OPEN_CHARS[i] as usize] = records::CLOSE_CHARS[i];
        i += 1;
    }
    // The invisible delimiter has no characters.
    closers[0] = 0;
    closers
};

/// Whether `text` starts as call-site text never does: as a front matter
/// block or a shebang line would.
fn refused_start(text: &[u8]) -> bool {
    let Some((&first, rest)) = text.split_first() else {
        return true;
    };
    let mut i = 0;
    while i < rest.len() && rest[i] == b' ' {
        i += 1;
    }
    let second = if i < rest.len() { rest[i] } else { 0 };
    let mut k = 0;
    while k < records::TEXT_REFUSED_STARTS.len() {
        let (refused_first, refused_second) = records::TEXT_REFUSED_STARTS[k];
        if first == refused_first && (refused_second == 0 || second == refused_second) {
            return true;
        }
        k += 1;
    }
    false
}

/// Whether `text` is a run of call-site tokens as the engine writes them:
/// ASCII words, lifetimes, punctuation and balanced groups, which lex
/// cleanly, into the same tokens.
pub fn valid_fragment(text: &str) -> bool {
    let mut rest = text.as_bytes();
    if refused_start(rest) {
        return false;
    }
    // The closing delimiters expected, innermost last: the first few in
    // `near`, any more in `far`, which then allocates.
    let mut near = [0u8; 16];
    let mut far: Vec<u8> = Vec::new();
    let mut depth = 0;
    // The byte before `rest`.
    let mut before = b' ';
    loop {
        // Most bytes are plain; four at a time cost less than one by one.
        while let [a, b, c, d, ref after @ ..] = *rest {
            let plain = PLAIN_BYTES[a as usize]
                & PLAIN_BYTES[b as usize]
                & PLAIN_BYTES[c as usize]
                & PLAIN_BYTES[d as usize];
            if !plain {
                break;
            }
            before = d;
            rest = after;
        }
        let [c, ref after @ ..] = *rest else {
            break;
        };
        rest = after;
        if !PLAIN_BYTES[c as usize] {
            let in_word = WORD_BYTES[before as usize];
            let closer = CLOSER_BYTES[c as usize];
            if DIGIT_BYTES[c as usize] {
                // A digit starts a number unless it continues a word.
                if !in_word {
                    return false;
                }
            } else if c == b'#' {
                // A word right before `#` or a quote is a reserved prefix.
                if in_word {
                    return false;
                }
            } else if c == b'\'' {
                // A quote starts a lifetime, not a character literal that
                // could be left unterminated.
                if in_word || !matches!(*rest, [next, ..] if WORD_START_BYTES[next as usize]) {
                    return false;
                }
            } else if NEVER_JOINT_BYTES[c as usize] {
                if matches!(*rest, [next, ..] if PUNCT_BYTES[next as usize]) {
                    return false;
                }
            } else if closer != 0 {
                if depth < near.len() {
                    near[depth] = closer;
                } else {
                    far.push(closer);
                }
                depth += 1;
            } else if IS_CLOSER_BYTES[c as usize] {
                if depth == 0 {
                    return false;
                }
                depth -= 1;
                let expected = if depth < near.len() {
                    near[depth]
                } else {
                    far.pop().unwrap_or(0)
                };
                if expected != c {
                    return false;
                }
            } else {
                return false;
            }
        }
        before = c;
    }
    depth == 0
}

/// Whether `text` lexes as exactly one literal token without any diagnostic:
/// `str::parse::<Literal>` reports lexer errors to the user, and unterminated
/// input as a fatal error, instead of returning them.
pub fn valid_literal(text: &str) -> bool {
    let b = text.as_bytes();
    match b {
        [b'-', rest @ ..] => matches!(rest.first(), Some(b'0'..=b'9')) && valid_number(&text[1..]),
        [b'0'..=b'9', ..] => valid_number(text),
        [b'\'', ..] => quoted(&text[1..], b'\'', Quoted::Char),
        [b'"', ..] => quoted(&text[1..], b'"', Quoted::Str),
        [b'b', b'\'', ..] => quoted(&text[2..], b'\'', Quoted::Byte),
        [b'b', b'"', ..] => quoted(&text[2..], b'"', Quoted::ByteStr),
        [b'c', b'"', ..] => quoted(&text[2..], b'"', Quoted::CStr),
        [b'r', ..] => raw(&text[1..], Quoted::Str),
        [b'b', b'r', ..] => raw(&text[2..], Quoted::ByteStr),
        [b'c', b'r', ..] => raw(&text[2..], Quoted::CStr),
        _ => false,
    }
}

#[derive(Clone, Copy, PartialEq)]
enum Quoted {
    Char,
    Str,
    Byte,
    ByteStr,
    CStr,
}

/// An optional literal suffix: an ASCII identifier or nothing.
fn suffix(text: &str) -> bool {
    let mut bytes = text.bytes();
    match bytes.next() {
        None => true,
        Some(b'a'..=b'z' | b'A'..=b'Z' | b'_') => {
            bytes.all(|b| b.is_ascii_alphanumeric() || b == b'_')
        }
        Some(_) => false,
    }
}

/// The body of a quoted literal after its opening quote: contents, the
/// closing quote, a suffix.
fn quoted(body: &str, quote: u8, kind: Quoted) -> bool {
    let single = matches!(kind, Quoted::Char | Quoted::Byte);
    let bytes_only = matches!(kind, Quoted::Byte | Quoted::ByteStr);
    let mut chars = body.char_indices().peekable();
    let mut count = 0;
    while let Some((i, c)) = chars.next() {
        if c == char::from(quote) {
            return (!single || count == 1) && suffix(&body[i + 1..]);
        }
        count += 1;
        match c {
            '\\' => {
                let Some((_, escape)) = chars.next() else {
                    return false;
                };
                let value = match escape {
                    'n' | 'r' | 't' | '\\' | '\'' | '"' => 1,
                    '0' => 0,
                    'x' => {
                        let hex: String = (0..2)
                            .filter_map(|_| chars.next().map(|(_, c)| c))
                            .collect();
                        match u32::from_str_radix(&hex, 16) {
                            Ok(v)
                                if hex.len() == 2
                                    && (v < 0x80
                                        || matches!(
                                            kind,
                                            Quoted::Byte | Quoted::ByteStr | Quoted::CStr
                                        )) =>
                            {
                                v
                            }
                            _ => return false,
                        }
                    }
                    'u' if !bytes_only => {
                        if chars.next().map(|(_, c)| c) != Some('{') {
                            return false;
                        }
                        let mut digits = String::new();
                        loop {
                            match chars.next() {
                                Some((_, '}')) => break,
                                Some((_, '_')) if !digits.is_empty() => {}
                                Some((_, c)) if c.is_ascii_hexdigit() && digits.len() < 6 => {
                                    digits.push(c)
                                }
                                _ => return false,
                            }
                        }
                        match u32::from_str_radix(&digits, 16)
                            .ok()
                            .and_then(char::from_u32)
                        {
                            Some(c) => u32::from(c),
                            None => return false,
                        }
                    }
                    '\n' if !single => {
                        // A line continuation: the newline and the
                        // whitespace after it are not part of the string.
                        while chars.next_if(|(_, c)| c.is_whitespace()).is_some() {}
                        count -= 1;
                        continue;
                    }
                    _ => return false,
                };
                if value == 0 && kind == Quoted::CStr {
                    return false;
                }
            }
            '\r' => return false,
            '\n' | '\t' if single => return false,
            '\0' if kind == Quoted::CStr => return false,
            c if bytes_only && !c.is_ascii() => return false,
            _ => {}
        }
    }
    false
}

/// The body of a raw literal after its `r`: hashes, a quoted body without
/// escapes, as many hashes, a suffix.
fn raw(body: &str, kind: Quoted) -> bool {
    let hashes = body.bytes().take_while(|&b| b == b'#').count();
    if hashes > 255 || body.as_bytes().get(hashes) != Some(&b'"') {
        return false;
    }
    let content = &body[hashes + 1..];
    let terminator = format!("\"{}", "#".repeat(hashes));
    let Some(end) = content.find(&terminator) else {
        return false;
    };
    let inner = &content[..end];
    let clean = match kind {
        Quoted::ByteStr => inner.is_ascii(),
        Quoted::CStr => !inner.contains('\0'),
        _ => true,
    };
    clean && !inner.contains('\r') && suffix(&content[end + terminator.len()..])
}

/// An integer or float literal, suffix included.
fn valid_number(text: &str) -> bool {
    let b = text.as_bytes();
    let radix = match b {
        [b'0', b'x', ..] => 16,
        [b'0', b'o', ..] => 8,
        [b'0', b'b', ..] => 2,
        _ => 10,
    };
    if radix != 10 {
        let rest = &text[2..];
        let end = rest
            .find(|c: char| !(c.is_digit(radix) || c == '_'))
            .unwrap_or(rest.len());
        // Digits of a larger base would be lexed into the number and refused.
        let next_is_digit = rest[end..].starts_with(|c: char| c.is_ascii_digit());
        return rest[..end].bytes().any(|b| b != b'_') && !next_is_digit && suffix(&rest[end..]);
    }
    let digits = |s: &str| {
        s.find(|c: char| !(c.is_ascii_digit() || c == '_'))
            .unwrap_or(s.len())
    };
    let mut pos = digits(text);
    if text[pos..].starts_with('.') {
        let after = &text[pos + 1..];
        match after.bytes().next() {
            // `1.` is a float; `1..2` and `1.foo` are not one literal.
            None => return true,
            Some(b'0'..=b'9') => pos += 1 + digits(after),
            _ => return false,
        }
    }
    if text[pos..].starts_with(['e', 'E']) {
        let mut exp = pos + 1;
        if text[exp..].starts_with(['+', '-']) {
            exp += 1;
        }
        let len = digits(&text[exp..]);
        if !text[exp..exp + len].bytes().any(|b| b.is_ascii_digit()) {
            return false;
        }
        pos = exp + len;
    }
    suffix(&text[pos..])
}

#[cfg(test)]
mod tests {
    use super::*;

    #[test]
    fn literals() {
        let cases: &[(&str, bool)] = &[
            ("0", true),
            ("1_000u64", true),
            ("-7i8", true),
            ("0xffu8", true),
            ("0o17", true),
            ("0b1010_1010u128", true),
            ("0x", false),
            ("0b12", false),
            ("0o8", false),
            ("1.", true),
            ("1.5f32", true),
            ("2.5e-3", true),
            ("1e10_f64", true),
            ("1E+3", true),
            ("1e", false),
            ("1e_", false),
            ("1..2", false),
            ("1.foo", false),
            ("-", false),
            ("-x", false),
            ("'a'", true),
            ("'\\''", true),
            ("'\\u{1F600}'", true),
            ("'\\u{D800}'", false),
            ("'\\u{110000}'", false),
            ("'ab'", false),
            ("''", false),
            ("'\n'", false),
            ("'\\x7f'", true),
            ("'\\x80'", false),
            ("\"\"", true),
            ("\"a\\nb\\t\\\\\\\"\"", true),
            ("\"a\\q\"", false),
            ("\"abc", false),
            ("\"line\\\n   continued\"", true),
            ("\"bare\rcr\"", false),
            ("\"tab\tand\nnewline\"", true),
            ("\"x\"suffix", true),
            ("\"x\"1", false),
            ("b'a'", true),
            ("b'\\xff'", true),
            ("b'é'", false),
            ("b\"\\xff\\0\"", true),
            ("b\"\\u{41}\"", false),
            ("c\"hi\\u{e9}\\xff\"", true),
            ("c\"nul\\0\"", false),
            ("c\"nul\\x00\"", false),
            ("c\"nul\\u{0}\"", false),
            ("r\"raw \\ \"", true),
            ("r#\"with \" quote\"#", true),
            ("r##\"a\"#b\"##", true),
            ("r#\"unterminated\"", false),
            ("r#\"x\"##", false),
            ("br\"bytes\"", true),
            ("br\"é\"", false),
            ("cr\"c\"", true),
            ("r", false),
            ("true", false),
            ("", false),
        ];
        for &(text, expected) in cases {
            assert_eq!(valid_literal(text), expected, "{text:?}");
        }
    }

    #[test]
    fn fragments() {
        let cases: &[(&str, bool)] = &[
            ("# [allow (a , b :: c)] fn f ()", true),
            ("x < 'a , 'pinfut >", true),
            ("__arg1 : & 'life0 T", true),
            ("x 1", false),
            ("x# y", false),
            ("a -> b => c >> d > > e", true),
            ("a / b", true),
            ("", false),
            ("#! x", false),
            ("- a", false),
            ("(a", false),
            ("a)", false),
            ("(a]", false),
            ("a // b", false),
            ("a /* b */", false),
            ("'a'", false),
            ("' a", false),
            ("'1", false),
            ("r#type", false),
            ("b'x", false),
            ("1 a", false),
            ("\"s\"", false),
            ("a \\ b", false),
            ("a\nb", false),
            ("größe", false),
        ];
        for &(text, expected) in cases {
            assert_eq!(valid_fragment(text), expected, "{text:?}");
        }
        // Nested deeper than the closers kept without allocating.
        let nested = |inner: &str| format!("{}{inner}{}", "( [".repeat(20), "] )".repeat(20));
        assert!(valid_fragment(&nested("a")));
        assert!(!valid_fragment(&nested("a )")));
        assert!(!valid_fragment(&nested("a ] ]")));
    }
}
