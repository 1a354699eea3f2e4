// Inner attributes at the top of a body apply to the method: they become its
// outer attributes, after its own and before the generated ones, in trait
// default bodies and impl bodies alike. Those deeper in the body stay.
#[pinfut]
trait Settings {
    /// Sets.
    async fn set(&self, v: String) -> usize {
        #![allow(unused_variables)]
        //! From inside.
        let unused = 1;
        v.len()
    }
    async fn nested(&self) {
        #![allow(unused)]
        { #![allow(unused_variables)] let x = 1; }
    }
}

#[pinfut]
impl Settings for S {
    #[inline]
    async fn set(&self, v: String) -> usize {
        #![allow(unused_variables)]
        #![cfg_attr(test, allow(dead_code))]
        let unused = 1;
        v.len()
    }
}
