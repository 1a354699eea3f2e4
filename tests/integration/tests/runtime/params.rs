//! Parameter patterns: destructured, wildcard, `mut` and `ref` bindings,
//! references, and parameters that exist only under a `#[cfg]`; callbacks
//! whose own signatures elide lifetimes.

use core::ops::Fn as Callback;
use pinfut::pinfut;

#[derive(Clone, Copy)]
struct Point {
    x: i32,
    y: i32,
}

struct Meters(f64);

#[pinfut]
trait Shapes {
    async fn area(&self, corner: (i32, i32), far: Point) -> i32;
    async fn words(&self, pair: (String, String), ignored: u8, meters: Meters) -> String;
}

struct Plane;

#[pinfut]
impl Shapes for Plane {
    // The impl destructures where the trait names its parameters.
    async fn area(&self, (x0, y0): (i32, i32), Point { x, y }: Point) -> i32 {
        (x - x0) * (y - y0)
    }

    async fn words(
        &self,
        (mut first, second): (String, String),
        _: u8,
        Meters(m): Meters,
    ) -> String {
        first.push(' ');
        first += &second;
        format!("{first} {m}")
    }
}

#[pinfut]
trait Patterns {
    /// Destructuring in a default body, the receiver counted in the positions.
    async fn sum(
        &self,
        [a, .., z]: [u32; 4],
        _: &str,
        mut total: u64,
        ref label: String,
    ) -> String {
        total += u64::from(a + z);
        format!("{label}={total}")
    }

    /// A reference keeps its pattern, destructuring or `mut` alike.
    async fn swap(&self, &(a, b): &(u8, u8), mut slot: &mut u8, other: &mut u8) -> (u8, u8) {
        *slot = b;
        slot = other;
        *slot = a;
        (*slot, b)
    }

    async fn gated(
        &self,
        #[cfg(not(test))] absent: std::convert::Infallible,
        #[cfg(test)] present: u8,
        #[cfg(test)] borrowed: &str,
    ) -> String {
        format!("{present} {borrowed}")
    }
}

impl Patterns for Plane {}

#[tokio::test(flavor = "multi_thread", worker_threads = 2)]
async fn destructured_parameters() {
    let task = tokio::spawn(async {
        let plane = Plane;
        let area = plane.area((1, 1), Point { x: 4, y: 3 }).await;
        let words = plane
            .words(("by".into(), "value".into()), 0, Meters(1.5))
            .await;
        (area, words)
    });
    assert_eq!(task.await.unwrap(), (6, "by value 1.5".to_owned()));
    assert_eq!(Plane.sum([1, 2, 3, 4], "", 10, "n".into()).await, "n=15");
}

#[tokio::test]
async fn reference_and_cfg_parameters() {
    let (mut left, mut right) = (0, 0);
    assert_eq!(Plane.swap(&(1, 2), &mut left, &mut right).await, (1, 2));
    assert_eq!((left, right), (2, 1));
    assert_eq!(Plane.gated(7, "kept").await, "7 kept");
}

/// Function pointers and `Fn(..)` types take their references for one call:
/// the bodies hand them borrows of their own locals.
#[pinfut]
trait Callbacks<'a>: Sync {
    async fn measure(&self, fp: fn(&str) -> usize) -> usize {
        let local = String::from("abcd");
        fp(&local)
    }

    async fn pick(&self, f: &(dyn Fn(&str) -> bool + Sync)) -> bool;
    async fn first(&self, f: impl Fn(&[u8]) -> &u8 + Send) -> u8;
    async fn renamed(&self, f: Box<dyn Callback(&str) -> usize + Send>) -> usize;
    /// The trait's own lifetime inside a function pointer still binds the future.
    async fn outer(&self, cb: fn(&'a u8, &u8) -> u8) -> u8;
}

struct Held<'a>(&'a u8);

#[pinfut]
impl<'a> Callbacks<'a> for Held<'a> {
    async fn pick(&self, f: &(dyn Fn(&str) -> bool + Sync)) -> bool {
        let local = String::from("yes");
        f(&local)
    }

    async fn first(&self, f: impl Fn(&[u8]) -> &u8 + Send) -> u8 {
        let local = vec![7, 8];
        *f(&local)
    }

    async fn renamed(&self, f: Box<dyn Callback(&str) -> usize + Send>) -> usize {
        let local = "four".to_owned();
        f(&local)
    }

    async fn outer(&self, cb: fn(&'a u8, &u8) -> u8) -> u8 {
        let local = 2;
        cb(self.0, &local)
    }
}

#[tokio::test(flavor = "multi_thread", worker_threads = 2)]
async fn callbacks_borrow_locals_of_the_body() {
    fn add(a: &u8, b: &u8) -> u8 {
        a + b
    }
    let task = tokio::spawn(async {
        let held = Held(&40);
        (
            held.measure(str::len).await,
            held.pick(&|s| s == "yes").await,
            held.first(|bytes| &bytes[0]).await,
            held.renamed(Box::new(str::len)).await,
            held.outer(add).await,
        )
    });
    assert_eq!(task.await.unwrap(), (4, true, 7, 4, 42));
}
