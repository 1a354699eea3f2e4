// The lint on mixed lifetime syntax is allowed only where the rewrite makes
// the mix: an output lifetime elided like the input lifetime it stands for,
// which the rewrite names.
#[pinfut]
trait Borrowed {
    async fn elided(&self) -> &u8;
    async fn anonymous(&self, n: u8) -> Chars<'_>;
    async fn only_input(text: &str) -> &str;
    async fn pinned(self: Pin<&mut Self>) -> &u8;
    async fn hidden(&self) -> Chars;
    async fn named(&'a self) -> &u8;
    async fn two_inputs(x: &u8, y: &'static u8) -> &'static u8;
    async fn own_elision(&self) -> fn(&u8) -> &u8;
}
