// Inputs the other fixtures leave out, as the IDE sends them: doc comments,
// raw identifiers, labels, every literal kind, macro fragments, both forms of
// the argument, a path to the attribute, and items refused with an error.

/// Outer doc, with "quotes" and a \ backslash.
#[pinfut(?Send)]
pub unsafe trait Docs<'a, T: Clone + 'a, const N: usize>: Sync
where
    T: Send,
{
    /** Block doc on a method. */
    async fn get(&'a self, r#type: &str, r#gen: [T; N]) -> Option<&'a T>;

    async fn label(&self) -> u8 {
        'outer: loop {
            break 'outer 1;
        }
    }
}

#[pinfut::pinfut()]
impl<T> Literals for Vec<T> {
    //! Inner doc of the impl.
    async fn literals(&self, _: u8) -> usize {
        let ints = (0, 1_000, 0xff_u8, 0o777, 0b1010_1010, 1u128, 7isize, 0x1F);
        let floats = (1.0, 1., 1e10, 1.5E-3, 2.5f32, 1_0.0_1f64, 3e+7);
        let chars = ('a', '\n', '\'', '\\', '\u{1F600}', '\x7f', 'é', '"');
        let strings = ("plain", "esc \" \\ \n \t \0", "multi
line", "ünïcödé ☃");
        let raw = (r"raw \n", r#"with "quotes""#, r##"two "# hashes"##);
        let bytes = (b'a', b'\xff', b"bytes\x00", br"raw bytes", br#"raw "#);
        let cstrings = (c"c string", cr"raw c", cr#"raw "c""#);
        let neg = -1 - -2;
        let fields = (ints.0, floats.1, (chars, strings).1 .0, raw.2, bytes.0, cstrings.1, neg);
        macro_rules! twice {
            ($e:expr) => {
                $e + $e + self.len()
            };
        }
        twice!(fields.0)
    }

    async fn closures(self: Box<Self>, f: impl Fn(&T) -> bool + Send) -> Vec<T> {
        self.into_iter().filter(|x| f(x)).collect::<Vec<_>>()
    }
}

#[pinfut]
impl Inherent {
    async fn f(&self) {}
}

#[pinfut(Send)]
trait Refused {}
