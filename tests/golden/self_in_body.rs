// `self` in bodies: closures, macros (also `macro_rules!` defined in the
// body) and paths are rewritten; nested items and macros that define
// functions are left as written.
#[pinfut]
impl Body for S {
    async fn all(&self) -> u8 {
        println!("{}", self.x);
        macro_rules! get {
            () => { self.x };
        }
        macro_rules! def {
            () => { fn f(&self) {} };
        }
        let f = |v: u8| v + self.y;
        fn nested(&self) -> u8 { self.z }
        m!(fn g(&self) {} self.x);
        match self.k { Self::A => 1, _ => self::other(self) }
    }
}
