#[doc = "x"]
trait Unchanged {
    fn f(&self);
    const C: u8;
    type T: Clone;
    m!();
}

impl Unchanged for S {
    fn f(&self) {}
    const C: u8 = 1;
    type T = u8;
}
