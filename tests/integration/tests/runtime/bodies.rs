//! What bodies may contain: `self` and `Self` in closures, macros, a
//! `macro_rules!` of their own and nested items, inner attributes, and
//! recursion, which boxed futures allow where plain async functions cannot.

use pinfut::pinfut;

#[pinfut]
trait Report {
    const KIND: &'static str;

    fn new(owner: &str) -> Self
    where
        Self: Sized;

    async fn render(&self, verbose: bool) -> String;

    /// `Self` only in the body: the bound on `Self` is inferred from it.
    async fn kind() -> String {
        format!("<{}>", Self::KIND)
    }

    /// `Self` only in the signature.
    async fn open(owner: String) -> Self
    where
        Self: Sized,
    {
        Self::new(&owner)
    }
}

struct Account {
    owner: String,
    cents: i64,
}

fn shout(text: &str) -> String {
    text.to_uppercase()
}

#[pinfut]
impl Report for Account {
    const KIND: &'static str = "account";

    fn new(owner: &str) -> Self {
        Self {
            owner: owner.to_owned(),
            cents: 0,
        }
    }

    async fn render(&self, verbose: bool) -> String {
        macro_rules! field {
            ($name:ident) => {
                self.$name
            };
        }
        // Items nested in the body keep their own `self` and `Self`, also
        // when a macro defined in the body writes them.
        struct Line {
            text: String,
        }
        impl Line {
            fn new(text: String) -> Self {
                Self { text }
            }
        }
        macro_rules! define_len {
            () => {
                impl Line {
                    fn len(&self) -> usize {
                        self.text.len()
                    }
                }
            };
        }
        define_len!();

        let amount = |cents: i64| format!("{}.{:02}", cents / 100, cents % 100);
        let owner = || self.owner.clone();
        let Self { cents, .. } = self;
        println!("rendering {} for {}", cents, owner());
        let line = Line::new(format!("{}: {}", owner(), amount(field!(cents))));
        let later = async { self.owner.len() + line.len() };
        let width = later.await;
        let text = format!("{} ({width}, {})", line.text, Self::KIND);
        if verbose {
            self::shout(&text)
        } else {
            text
        }
    }
}

#[tokio::test(flavor = "multi_thread", worker_threads = 2)]
async fn self_in_bodies() {
    let mut account = Account::open("ann".into()).await;
    account.cents = 1205;
    assert_eq!(account.render(false).await, "ann: 12.05 (13, account)");
    assert_eq!(account.render(true).await, "ANN: 12.05 (13, ACCOUNT)");
    assert_eq!(Account::kind().await, "<account>");
    let spawned = tokio::spawn(async move { account.render(false).await.len() });
    assert_eq!(spawned.await.unwrap(), 24);
}

#[pinfut]
trait Tree: Send + Sync {
    fn value(&self) -> u64;
    fn children(&self) -> &[Box<dyn Tree>];

    async fn sum(&self) -> u64 {
        let mut total = self.value();
        for child in self.children() {
            total += child.sum().await;
        }
        total
    }

    async fn depth(&self) -> usize {
        let mut deepest = 0;
        for child in self.children() {
            deepest = deepest.max(child.depth().await);
        }
        deepest + 1
    }
}

struct Leaf(u64);
struct Branch(Vec<Box<dyn Tree>>);

impl Tree for Leaf {
    fn value(&self) -> u64 {
        self.0
    }
    fn children(&self) -> &[Box<dyn Tree>] {
        &[]
    }
}

impl Tree for Branch {
    fn value(&self) -> u64 {
        0
    }
    fn children(&self) -> &[Box<dyn Tree>] {
        &self.0
    }
}

#[pinfut]
trait Fib {
    async fn fib(&self, n: u64) -> u64;
}

#[pinfut]
impl Fib for () {
    async fn fib(&self, n: u64) -> u64 {
        if n < 2 {
            n
        } else {
            self.fib(n - 1).await + self.fib(n - 2).await
        }
    }
}

#[tokio::test(flavor = "multi_thread", worker_threads = 2)]
async fn recursion() {
    let tree: Box<dyn Tree> = Box::new(Branch(vec![
        Box::new(Leaf(1)),
        Box::new(Branch(vec![Box::new(Leaf(2)), Box::new(Leaf(3))])),
        Box::new(Branch(vec![Box::new(Branch(vec![Box::new(Leaf(4))]))])),
    ]));
    let task = tokio::spawn(async move { (tree.sum().await, tree.depth().await) });
    assert_eq!(task.await.unwrap(), (10, 4));
    assert_eq!(().fib(15).await, 610);
}

/// Inner attributes at the top of a body apply to the whole method, as they
/// do without the attribute (this target denies warnings).
#[pinfut]
trait Settings: Sync {
    async fn set(&self, value: String) -> usize {
        //! Documented from inside.
        #![allow(unused_variables)]
        let unused = 1;
        value.len()
    }

    async fn reset(&self) -> bool;
}

#[pinfut]
impl Settings for Leaf {
    async fn reset(&self) -> bool {
        #![allow(clippy::bool_comparison)]
        #![cfg_attr(all(), allow(unused_variables))]
        let unused = ();
        {
            #![allow(unused_mut)]
            let mut kept = self.0;
            (kept == 0) == false
        }
    }
}

#[tokio::test]
async fn inner_attributes_apply_to_the_method() {
    assert_eq!(Leaf(0).set("four".into()).await, 4);
    assert!(Leaf(1).reset().await);
}
