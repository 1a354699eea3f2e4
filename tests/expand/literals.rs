// Every literal kind, and the places where literals and punctuation meet.
fn literals() {
    let ints = (0, 1_000, 0xff_u8, 0o777, 0b1010_1010, 1u128, 7isize, 0x1F);
    let floats = (1.0, 1., 1e10, 1.5E-3, 2.5f32, 1_0.0_1f64, 3e+7);
    let ranges = (1..2, 1..=3, ..4, 5.., 0.0..1.0);
    let tuple = ((1, (2, 3)), 4);
    let fields = (tuple.0.1.0, tuple.1, 1.max(2), 1 .max(2));
    let chars = ('a', '\n', '\'', '\\', '\u{1F600}', '\x7f', 'é', '"');
    let strings = ("plain", "esc \" \\ \n \t \0", "multi
line", "cont\
        inued", "ünïcödé ☃");
    let raw = (r"raw \n", r#"with "quotes""#, r##"two "# hashes"##);
    let bytes = (b'a', b'\xff', b"bytes\x00", br"raw bytes", br#"raw "#);
    let cstrings = (c"c string", cr"raw c", cr#"raw "c""#);
    let suffixed = ("str"suffix, 'c'suffix, 1suffix);
    let lifetimes_and_chars: (&'static str, char) = ("x", 'x');
    let neg = -1 - -2;
}
