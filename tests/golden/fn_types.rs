// Function-pointer types and parenthesised `Fn(..)` arguments elide on their
// own: their references and `'_` stay as written and are not bounded, a
// reference around them is named as usual, and an explicit lifetime in them
// still ties its trait or impl lifetime to the future. Parenthesised
// arguments count whatever the trait's name.
#[pinfut]
impl<'a> Callbacks<'a> for S {
    async fn measure(&self, fp: fn(&str) -> usize, pick: &(dyn Fn(&str) -> bool + Sync)) -> usize {
        let local = String::from("abc");
        if pick(&local) { fp(&local) } else { 0 }
    }
    async fn map(&self, f: impl Fn(&u8) -> &u8 + Send, hook: Box<dyn hooks::Hook(Token<'_>) + Send>, keys: Vec<&str>) {}
    async fn outer(cb: for<'b> fn(&'a u8, &'b u8) -> &'b u8, table: &[fn(&u8) -> u8]) {}
}
