//! Items that reach `#[pinfut]` with every kind of token the compiler hands
//! to a macro; they must come back intact, spans included, to compile and run
//! as written.

use pinfut::pinfut;

/// Doc comments arrive as `#[doc = r"..."]` attributes. The methods are
/// async so that their bodies are rebuilt token by token once rewritten.
#[pinfut]
trait Tokens {
    /// Integers in every base, with separators and suffixes.
    async fn ints(&self) -> (u8, i64, u128, usize, i32, u32) {
        (
            0xffu8,
            -0o17i64,
            0b1010_1010u128,
            1_000usize,
            42,
            0x_dead_u32,
        )
    }

    async fn floats(&self) -> (f32, f64, f64, f64) {
        (1.5f32, 2.5e-3, 1., 1e3_f64)
    }

    async fn chars(&self) -> [char; 4] {
        ['a', '\'', '\u{1F600}', '\n']
    }

    #[doc = "An attribute written out."]
    async fn strings(&self) -> [&'static str; 3] {
        [
            "tab\tquote\"",
            r#"raw "quoted""#,
            "line \
          continued",
        ]
    }

    async fn bytes(&self) -> (u8, &'static [u8], &'static [u8]) {
        (b'\xff', b"nul\0", br"raw\n")
    }

    async fn c_strings(&self) -> [&'static core::ffi::CStr; 2] {
        [c"c string", cr"raw c"]
    }

    async fn r#match(&self, r#type: u32) -> u32 {
        r#type + 1
    }

    async fn unicode(&self) -> u32 {
        let größe = 3;
        größe
    }

    async fn lifetimes<'a, 'b: 'a>(&self, first: &'a str, _second: &'b str) -> &'a str {
        'outer: loop {
            break 'outer first;
        }
    }
}

struct Plain;

#[pinfut]
impl Tokens for Plain {}

#[test]
fn literals_and_identifiers_survive() {
    futures::executor::block_on(async {
        let p = Plain;
        assert_eq!(p.ints().await, (255, -15, 170, 1000, 42, 0xdead));
        assert_eq!(p.floats().await, (1.5, 0.0025, 1.0, 1000.0));
        assert_eq!(p.chars().await, ['a', '\'', '😀', '\n']);
        assert_eq!(
            p.strings().await,
            ["tab\tquote\"", "raw \"quoted\"", "line continued"]
        );
        assert_eq!(p.bytes().await, (255, &b"nul\x00"[..], &b"raw\\n"[..]));
        let [c, raw_c] = p.c_strings().await;
        assert_eq!(
            (c.to_bytes(), raw_c.to_bytes()),
            (&b"c string"[..], &b"raw c"[..])
        );
        assert_eq!(p.r#match(1).await, 2);
        assert_eq!(p.unicode().await, 3);
        assert_eq!(p.lifetimes("a", "b").await, "a");
    });
}

const ATTRIBUTE_LINE: u32 = line!() + 1;
#[pinfut]
trait Located {
    fn line(&self) -> u32 {
        line!()
    }
    fn column(&self) -> u32 {
        column!()
    }
}

#[pinfut]
impl Located for Plain {}

#[test]
fn tokens_keep_their_spans() {
    // With the call-site span instead, both would name the attribute.
    assert_eq!(Plain.line(), ATTRIBUTE_LINE + 3);
    assert_eq!(Plain.column(), 9);
}

// `$t` and `$e` reach the attribute inside invisible groups; `$e` must stay
// one operand, or `2 * $e` would become `2 * 1 + 2`. The compiler keeps that
// only for a fragment inside a group it gets back unchanged: a method the
// macro does not rewrite.
macro_rules! invisible {
    ($t:ty, $e:expr) => {
        #[pinfut::pinfut]
        trait Invisible {
            fn value(&self) -> $t {
                2 * $e
            }
        }

        #[pinfut::pinfut]
        impl Invisible for Plain {}
    };
}

invisible!(u32, 1 + 2);

#[test]
fn invisible_groups_keep_their_tokens_together() {
    assert_eq!(Plain.value(), 6);
}

#[pinfut]
trait Store {
    async fn get(&self, key: &str) -> Option<String>;
    async fn put(&mut self, key: String, value: String);
}

struct Memory(std::collections::HashMap<String, String>);

#[pinfut]
impl Store for Memory {
    async fn get(&self, key: &str) -> Option<String> {
        self.0.get(key).cloned()
    }

    async fn put(&mut self, key: String, value: String) {
        tokio::task::yield_now().await;
        self.0.insert(key, value);
    }
}

#[tokio::test]
async fn async_methods_run() {
    let mut store = Memory(Default::default());
    store.put("k".to_owned(), "v".to_owned()).await;
    assert_eq!(store.get("k").await.as_deref(), Some("v"));
    assert_eq!(futures::executor::block_on(store.get("missing")), None);
}
