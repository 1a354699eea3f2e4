// Spans users see in diagnostics: `fn` and the future wrapper at `async`,
// `'lifeN` at `&`, `__argN` at its pattern (mixed-site resolution), `__self`
// at `self`, and the supplied `<` and `>` at the name and the parameters.
#[pinfut]
impl Spans for S {
    async fn f(&self, (a, b): (u8, u8)) {
        self.g(a, b)
    }
}
