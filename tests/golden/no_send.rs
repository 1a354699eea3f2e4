// `?Send`: no Send bound on the future and none inferred for `Self`.
#[pinfut(?Send)]
trait Local {
    async fn get(&self) -> u8 {
        1
    }
    async fn put(&mut self, v: u8);
}
