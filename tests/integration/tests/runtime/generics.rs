//! Generic traits and impls, generic methods with lifetimes and `where`
//! clauses, elided and `'_` lifetimes, and `impl Trait` parameters.

use std::fmt::Display;
use std::str::FromStr;

use pinfut::pinfut;

#[pinfut]
trait Codec<T>: Send + Sync
where
    T: Send + Sync,
{
    async fn encode(&self, value: &T) -> Vec<u8>;
    async fn decode(&self, bytes: &[u8]) -> Option<T>;

    async fn roundtrip(&self, value: &T) -> Option<T> {
        let bytes = self.encode(value).await;
        self.decode(&bytes).await
    }
}

struct Text;

#[pinfut]
impl<T> Codec<T> for Text
where
    T: Display + FromStr + Send + Sync,
{
    async fn encode(&self, value: &T) -> Vec<u8> {
        value.to_string().into_bytes()
    }

    async fn decode(&self, bytes: &[u8]) -> Option<T> {
        std::str::from_utf8(bytes).ok()?.parse().ok()
    }
}

#[tokio::test(flavor = "multi_thread", worker_threads = 2)]
async fn generic_trait_through_dyn() {
    let codec: Box<dyn Codec<i32>> = Box::new(Text);
    let task = tokio::spawn(async move { codec.roundtrip(&-17).await });
    assert_eq!(task.await.unwrap(), Some(-17));
    assert_eq!(Codec::<f64>::decode(&Text, b"2.5").await, Some(2.5));
    assert_eq!(Codec::<u8>::decode(&Text, b"300").await, None);
}

/// A trait over a lifetime of its own, implemented for a type that borrows.
#[pinfut]
trait Tokenizer<'src> {
    async fn next_token(&mut self) -> Option<&'src str>;
    async fn skip(&mut self, input: &'src str) -> usize;
}

struct Words<'src> {
    rest: &'src str,
}

#[pinfut]
impl<'src> Tokenizer<'src> for Words<'src> {
    async fn next_token(&mut self) -> Option<&'src str> {
        let trimmed = self.rest.trim_start();
        if trimmed.is_empty() {
            return None;
        }
        let end = trimmed.find(' ').unwrap_or(trimmed.len());
        let (word, rest) = trimmed.split_at(end);
        self.rest = rest;
        Some(word)
    }

    async fn skip(&mut self, input: &'src str) -> usize {
        self.rest = self.rest.strip_prefix(input).unwrap_or(self.rest);
        input.len()
    }
}

#[tokio::test]
async fn lifetimes_of_the_trait_and_impl() {
    let source = String::from("let x = 1");
    // The tokens borrow from `source` and outlive the tokenizer.
    let seen = {
        let mut words = Words { rest: &source };
        assert_eq!(words.skip("let").await, 3);
        let mut seen = Vec::new();
        while let Some(word) = words.next_token().await {
            seen.push(word);
        }
        seen
    };
    assert_eq!(seen, ["x", "=", "1"]);
}

#[pinfut]
trait Query: Sync {
    fn name(&self) -> &str;

    /// The output borrows from the argument's lifetime, not from `self`.
    async fn find<'a, K>(&self, keys: &'a [K], wanted: &K) -> Option<&'a K>
    where
        K: PartialEq + Sync,
    {
        keys.iter().find(|key| *key == wanted)
    }

    async fn largest<T: PartialOrd + Copy + Send + Sync>(&self, values: &[T]) -> Option<T> {
        let mut best = *values.first()?;
        for &value in values {
            if value > best {
                best = value;
            }
        }
        Some(best)
    }

    async fn pair<A, B>(&self, a: A, b: B) -> (A, B, String)
    where
        A: Clone + Send,
        B: Default + Send,
    {
        (a.clone(), b, self.name().to_owned())
    }

    /// Elided and anonymous lifetimes each get a name of their own; the
    /// elided output lifetime follows `self`, as it does in any method.
    async fn sum(&self, first: &u32, rest: std::slice::Iter<'_, u32>) -> &str {
        let total: u32 = rest.sum::<u32>() + first;
        if total > 10 {
            self.name()
        } else {
            "small"
        }
    }

    async fn collect(&self, items: impl IntoIterator<Item = u32> + Send) -> Vec<u32> {
        items.into_iter().map(|i| i * 2).collect()
    }

    async fn describe(
        &self,
        item: &(impl Display + Sync),
        mut lines: Vec<String>,
    ) -> impl Iterator<Item = String> + Send {
        lines.push(format!("{}: {item}", self.name()));
        lines.into_iter()
    }
}

struct Named<'a>(&'a str);

impl Query for Named<'_> {
    fn name(&self) -> &str {
        self.0
    }
}

#[tokio::test(flavor = "multi_thread", worker_threads = 2)]
async fn generic_methods() {
    let owner = String::from("q");
    let query = Named(&owner);
    let keys = vec![String::from("a"), String::from("b")];
    let found = query.find(&keys, &String::from("b")).await;
    assert_eq!(found.map(String::as_str), Some("b"));
    assert_eq!(query.largest(&[3.5, -1.0, 9.25]).await, Some(9.25));
    assert_eq!(query.largest::<u8>(&[]).await, None);
    assert_eq!(query.pair(7u8, ()).await, (7, (), "q".to_owned()));
    assert_eq!(query.sum(&5, [4, 3].iter()).await, "q");
    assert_eq!(query.sum(&1, [].iter()).await, "small");
    assert_eq!(query.collect(vec![1, 2]).await, [2, 4]);
    assert_eq!(query.collect(0..3).await, [0, 2, 4]);

    let lines: Vec<String> = query.describe(&3.5, vec!["first".into()]).await.collect();
    assert_eq!(lines, ["first", "q: 3.5"]);

    let spawned = tokio::spawn(async {
        let static_query = Named("s");
        static_query.collect([5]).await
    });
    assert_eq!(spawned.await.unwrap(), [10]);
}
