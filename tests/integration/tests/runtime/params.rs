//! Parameter patterns: destructured, wildcard, `mut` and `ref` bindings,
//! references, and parameters that exist only under a `#[cfg]`.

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
