// Every argument list other than none or `?Send` is refused at the
// attribute, before the item is looked at.
use pinfut::pinfut;

#[pinfut(?Sync)]
trait NotSync {
    async fn f(&self);
}

#[pinfut(Send)]
trait MissingQuestionMark {
    async fn f(&self);
}

#[pinfut(?Send,)]
trait TrailingComma {
    async fn f(&self);
}

#[pinfut((?Send))]
trait Parenthesized {
    async fn f(&self);
}

// The item would be refused too; only the arguments are reported.
#[pinfut(Send)]
fn not_an_item() {}

fn main() {}
