//! The compiler's lint on lifetimes written in mixed syntax reports through
//! the macro exactly what it reports on a native `async fn`: nothing where
//! the elided lifetimes of the output match those of the inputs (which the
//! rewrite names), and the user's own mismatch where there is one. Each
//! method is written natively and through the macro, with
//! `#[expect(mismatched_lifetime_syntaxes)]` where the native one warns:
//! the crate denies warnings, so a lint too many fails the build, and so
//! does an expectation the lint leaves unfulfilled.

use std::str::Chars;

use pinfut::pinfut;

struct Text(String, u8);

/// What the bodies read, default bodies included.
trait Fields: Sync {
    fn text(&self) -> &str;
    fn byte(&self) -> &u8;
}

impl Fields for Text {
    fn text(&self) -> &str {
        &self.0
    }
    fn byte(&self) -> &u8 {
        &self.1
    }
}

macro_rules! lifetime_lint_cases {
    ($($(#[$attr:meta])* fn $name:ident($($params:tt)*) -> $ret:ty { $($body:tt)* })*) => {
        trait NativeLints<'a>: Fields {$(
            $(#[$attr])*
            async fn $name($($params)*) -> $ret;
        )*}

        impl<'a> NativeLints<'a> for Text {$(
            $(#[$attr])*
            async fn $name($($params)*) -> $ret { $($body)* }
        )*}

        #[pinfut]
        trait Lints<'a>: Fields {$(
            $(#[$attr])*
            async fn $name($($params)*) -> $ret;
        )*}

        #[pinfut]
        impl<'a> Lints<'a> for Text {$(
            $(#[$attr])*
            async fn $name($($params)*) -> $ret { $($body)* }
        )*}

        #[pinfut]
        trait DefaultLints<'a>: Fields {$(
            $(#[$attr])*
            async fn $name($($params)*) -> $ret { $($body)* }
        )*}

        impl<'a> DefaultLints<'a> for Text {}
    };
}

lifetime_lint_cases! {
    // Elided in, elided out: the rewrite names the receiver's lifetime and
    // must not make the user's `&u8` a mismatch.
    fn elided(&self) -> &u8 { self.byte() }
    fn in_option(&self) -> Option<&u8> { Some(self.byte()) }
    fn anonymous(&self) -> Chars<'_> { self.text().chars() }
    fn borrowing_parameter(&self, text: &str) -> &u8 { let _ = text; self.byte() }
    fn only_parameter(text: &'a str, n: u8) -> &'a str { &text[usize::from(n)..] }

    // The user's own mismatches.
    #[expect(mismatched_lifetime_syntaxes)]
    fn hidden(&self) -> Chars { self.text().chars() }
    #[expect(mismatched_lifetime_syntaxes)]
    fn named_in_elided_out(&'a self) -> &u8 { self.byte() }
}

macro_rules! run_lifetime_lint_cases {
    ($($trait:ident)*) => {$({
        let text = Text("ab".into(), 7);
        assert_eq!(*$trait::elided(&text).await, 7);
        assert_eq!($trait::in_option(&text).await, Some(&7));
        assert_eq!($trait::anonymous(&text).await.count(), 2);
        assert_eq!(*$trait::borrowing_parameter(&text, "x").await, 7);
        assert_eq!(<Text as $trait>::only_parameter("abc", 1).await, "bc");
        assert_eq!($trait::hidden(&text).await.count(), 2);
        assert_eq!(*$trait::named_in_elided_out(&text).await, 7);
    })*};
}

#[tokio::test]
async fn lifetime_lint_cases_run() {
    run_lifetime_lint_cases!(NativeLints Lints DefaultLints);
}
