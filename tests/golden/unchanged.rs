// Nothing async: the items come back as written (inner attributes at the
// start of the body aside).
#[pinfut]
#[doc = "x"]
trait Unchanged {
    #![allow(unused)]
    fn f(&self);
    const C: u8;
    type T: Clone;
    m!();
}

#[pinfut]
impl Unchanged for S {
    fn f(&self) {}
    const C: u8 = 1;
    type T = u8;
}
