//! The fragment matrix of `tests/fragments.rs`: for each kind of
//! `macro_rules!` fragment and each place of an async method it can stand
//! in, a macro that builds a trait and an impl around it, invoked with a few
//! arguments chosen to read differently as bare tokens (operators of lower
//! precedence, block-like expressions, alternatives, `+` in types, `let`
//! statements, items, generic paths). Every invocation is made twice: with
//! native `async fn` in traits and through `#[pinfut]`; the test runs both
//! and wants the same result.

use std::fmt::Write as _;

/// Where the fragment stands, and how the case is run.
enum Shape {
    /// `f` declared by the trait and defined by the impl, and `g` with the
    /// same body as the trait's default. `head` follows the method's name,
    /// `call` calls it with `@` for the name.
    Method { head: &'static str, body: &'static str, call: &'static str, declared: Option<&'static str> },
    /// The trait's items, the impl's items and the expression whose value
    /// is the result.
    Items { decl: &'static str, imp: &'static str, run: &'static str },
}

struct Case {
    name: &'static str,
    /// The fragments' matchers, `$x` first.
    matcher: &'static str,
    shape: Shape,
    /// The arguments, one invocation each.
    values: &'static [&'static str],
    /// The attribute for the boxed variant: `?Send` where a value makes the
    /// future `!Send`.
    attr: &'static str,
    /// What stands before the trait's and the impl's braces.
    trait_head: &'static str,
    impl_head: &'static str,
}

fn method(name: &'static str, matcher: &'static str, head: &'static str, body: &'static str, call: &'static str,
          values: &'static [&'static str]) -> Case {
    Case { name, matcher, shape: Shape::Method { head, body, call, declared: None }, values, attr: "#[pinfut]", trait_head: TRAIT, impl_head: IMPL }
}

fn items(name: &'static str, matcher: &'static str, decl: &'static str, imp: &'static str, run: &'static str,
         values: &'static [&'static str]) -> Case {
    Case { name, matcher, shape: Shape::Items { decl, imp, run }, values, attr: "#[pinfut]", trait_head: TRAIT, impl_head: IMPL }
}

const TRAIT: &str = "pub trait T: K";
const IMPL: &str = "impl T for S";

impl Case {
    fn heads(mut self, trait_head: &'static str, impl_head: &'static str) -> Case {
        self.trait_head = trait_head;
        self.impl_head = impl_head;
        self
    }

    /// The head of `f` in the trait, where a declaration without a body
    /// does not take the pattern of the definition.
    fn declared(mut self, head: &'static str) -> Case {
        if let Shape::Method { declared, .. } = &mut self.shape {
            *declared = Some(head);
        }
        self
    }

    fn not_send(mut self) -> Case {
        self.attr = "#[pinfut(?Send)]";
        self
    }
}

// ---- Argument values ------------------------------------------------------

/// `i64` expressions: binary, unary, cast, block-like, a struct literal
/// (which a condition does not take bare), a method chain.
const EXPR: &[&str] = &[
    "1i64 + 2",
    "-5i64",
    "!5i64",
    "C as i64",
    "if C > 1 { 3i64 } else { 4 }",
    "match C { 0 => 5i64, _ => 6 }",
    "loop { break 7i64 }",
    "P { a: 8 }.a",
    "{ 9i64 }",
    "C.pow(2) - 1",
];
/// A block-like fragment at the start of a statement is that statement,
/// natively too: these are the others.
const EXPR_NOT_BLOCK_LIKE: &[&str] = &["1i64 + 2", "-5i64", "!5i64", "C as i64", "P { a: 8 }.a", "C.pow(2) - 1"];
/// The same without the struct literal, for closures and macros, where it
/// needs no care.
const EXPR_SHORT: &[&str] =
    &["1i64 + 2", "-5i64", "C as i64", "if C > 1 { 3i64 } else { 4 }", "match C { 0 => 5i64, _ => 6 }"];
/// `()` expressions, block-like or not, for statement places.
const EXPR_UNIT: &[&str] = &[
    "drop(1 + 2)",
    "if C > 1 { drop(3) } else { drop(4) }",
    "match C { 0 => (), _ => drop(5) }",
    "{ drop(6) }",
    "loop { break }",
    "for _ in 0..C {}",
    "while C < 0 {}",
    "unsafe { drop(7) }",
];
/// The block-like ones, which stand as statements without a `;`.
const EXPR_BLOCK_LIKE: &[&str] = &[
    "if C > 1 { drop(3) } else { drop(4) }",
    "match C { 0 => (), _ => drop(5) }",
    "{ drop(6) }",
    "loop { break }",
    "for _ in 0..C {}",
    "unsafe { drop(7) }",
];

/// Sized `Debug + Send + Sync` types, each with a value.
const TY: &[&str] = &[
    "u8, 5u8",
    "Vec<u8>, vec![1, 2]",
    "(u8, &'static str), (1, \"a\")",
    "[u8; 2], [3, 4]",
    "Box<dyn Debug + Send + Sync>, Box::new(6)",
    "Option<&'static (dyn Debug + Sync)>, Some(&7)",
    "&'static str, \"s\"",
    "<S as Named>::Out, 8",
];
/// Those whose value has exactly the type, with nothing to coerce.
const TY_EXACT: &[&str] =
    &["u8, 5u8", "Vec<u8>, vec![1, 2]", "(u8, &'static str), (1, \"a\")", "[u8; 2], [3, 4]", "&'static str, \"s\""];
/// Types under a reference: a trait object with `+`, unsized and sized.
const TY_REF: &[&str] = &[
    "dyn Debug + Send + Sync, &5",
    "dyn Debug + Sync + 'static, &6",
    "str, \"s\"",
    "[u8], &[1u8, 2][..]",
    "Vec<u8>, &vec![4]",
    "u8, &9",
];
/// The same where the value must live for `'static`.
const TY_STATIC_REF: &[&str] =
    &["dyn Debug + Send + Sync, &5", "dyn Debug + Sync + 'static, &6", "str, \"s\"", "[u8], &[1u8, 2]", "u8, &9"];
/// Callable types under a reference or in a box.
const TY_FN: &[&str] = &[
    "dyn Fn() -> u8 + Send + Sync, &seven",
    "dyn Fn() -> u8 + Sync + Send + 'static, &seven",
    "fn() -> u8, &(seven as fn() -> u8)",
];
/// Receiver types.
const TY_SELF: &[&str] = &[
    "&Self, &S",
    "&'static Self, &S",
    "Box<Self>, Box::new(S)",
    "std::sync::Arc<Self>, std::sync::Arc::new(S)",
    "std::pin::Pin<&mut Self>, std::pin::Pin::new(&mut S)",
];
/// Irrefutable patterns of `(i64, E)` and an expression of their
/// bindings: alternatives at the top and inside, binding modes, `@`.
const PAT: &[&str] = &[
    "(a, e), a + e.n()",
    "(a, E::A(b) | E::B(b)), a + b",
    "(a, E::A(b)) | (a, E::B(b)), a * b",
    "(mut a, _), { a += 1; a }",
    "(ref a, ref e), *a + e.n()",
    "t @ (_, E::A(_) | E::B(_)), t.0",
    "_, 0",
];
const PAT_BY_VALUE: &[&str] = &[
    "(a, e), a + e.n()",
    "(a, E::A(b) | E::B(b)), a + b",
    "(a, E::A(b)) | (a, E::B(b)), a * b",
    "(mut a, _), { a += 1; a }",
    "_, 0",
];
/// Those `let` takes: no alternatives at the top (natively not even from a
/// fragment), as for function and closure parameters.
const PAT_PARAM: &[&str] = &[
    "(a, e), a + e.n()",
    "(a, E::A(b) | E::B(b)), a + b",
    "(mut a, _), { a += 1; a }",
    "(ref a, ref e), *a + e.n()",
    "t @ (_, E::A(_) | E::B(_)), t.0",
];

/// Statements; not an expression of a type other than `()`, which as a
/// statement fragment stands without its `;` and so must be `()`.
const STMT: &[&str] = &[
    "let _unused = 1",
    "let _v: i64 = C + 1",
    "let (_a, _b) = (1, 2)",
    "let Some(_q) = Some(1) else { return 0 }",
    "drop(1 + 2)",
    "_ = C",
    "if C > 1 { drop(1) } else { drop(2) }",
    "fn helper() -> i64 { 3 }",
    "struct Local;",
    "assert!(C > 0)",
];

const META: &[&str] = &[
    "allow(unused)",
    "allow(unused_variables, dead_code)",
    "cfg(all())",
    "cfg_attr(all(), allow(unused))",
    "doc = \"text\"",
];
/// What a parameter or a statement takes.
const META_PARAM: &[&str] = &["allow(unused)", "cfg(all())", "cfg_attr(all(), allow(unused))"];

/// With the `,` that follows in the matcher: a `vis` fragment that matches
/// nothing cannot end the input.
const VIS: &[&str] = &[",", "pub,", "pub(crate),", "pub(super),", "pub(in crate),"];

/// An item and an expression that uses it.
const ITEM: &[&str] = &[
    "fn h() -> i64 { 3 }, h()",
    "const H: i64 = 4;, H",
    "struct H(i64);, H(5).0",
    "#[derive(Clone)] struct H { a: i64 }, H { a: 6 }.clone().a",
    "use core::cmp::max as h;, h(1, 7)",
    "macro_rules! h { () => { 8 } }, h!()",
    "enum H { V = 9 }, H::V as i64",
    "thread_local! { static H: i64 = 10; }, H.with(|h| *h)",
    "std::thread_local!(static H: i64 = 11;);, H.with(|h| *h)",
];

const IDENT: &[&str] = &["n", "r#match", "_n"];
const LIFETIME: &[&str] = &["'a", "'z"];
/// Signed literals read differently bare as a method's receiver.
const LITERAL: &[&str] = &["-1i64", "7i64", "-0x10i64", "1_000i64"];
const LITERAL_STR: &[&str] = &["\"text\"", "r\"raw\"", "\"\""];

/// Type paths with generic arguments (a plain path is opened before
/// parsing), each with a value.
const PATH_TY: &[&str] = &[
    "std::vec::Vec<u8>, vec![1]",
    "Option<u8>, Some(2)",
    "core::primitive::u8, 3",
    "GP<u8>, GP { a: 4 }",
    "self::GP::<u8>, GP { a: 5 }",
];
/// Paths of functions.
const PATH_FN: &[&str] = &["core::cmp::max::<i64>", "i64::max", "Ord::max", "crate::max_of"];
/// Paths of structs, for literals and patterns.
const PATH_STRUCT: &[&str] = &["GP::<i64>", "GP", "self::GP::<i64>", "crate::GP"];
/// Bounds.
const PATH_BOUND: &[&str] = &["Into<i64>", "std::convert::Into<i64>", "core::convert::Into::<i64>"];

const BLOCK: &[&str] = &["{ 1i64 + 2 }", "{ let a = C; a * 2 }", "{ if C > 1 { 4i64 } else { 5 } }", "{ C }"];

/// Single token trees used as operands.
const TT: &[&str] = &["(1i64 + 2)", "7i64", "C", "{ 8i64 }"];
const TT_OP: &[&str] = &["+", "-", "*", "%"];
const TT_TY: &[&str] = &["i64", "(i64)"];

fn cases() -> Vec<Case> {
    vec![
        // ---- expr ----------------------------------------------------------
        method("expr_right_operand", "$x:expr", "(&self) -> i64", "self.k() * $x", "S.@()", EXPR),
        method("expr_left_operand", "$x:expr", "(&self) -> i64", "$x * self.k()", "S.@()", EXPR_NOT_BLOCK_LIKE),
        method("expr_receiver", "$x:expr", "(&self) -> i64", "$x.pow(2)", "S.@()", EXPR),
        method("expr_negated", "$x:expr", "(&self) -> i64", "-$x", "S.@()", EXPR),
        method("expr_cast", "$x:expr", "(&self) -> u8", "$x as u8", "S.@()", EXPR_NOT_BLOCK_LIKE),
        method("expr_let", "$x:expr", "(&self) -> i64", "let y = $x; y * self.k()", "S.@()", EXPR),
        method("expr_tail", "$x:expr", "(&self) -> i64", "$x", "S.@()", EXPR),
        method("expr_return", "$x:expr", "(&self) -> i64", "return $x;", "S.@()", EXPR),
        method("expr_condition", "$x:expr", "(&self) -> i64", "if $x > 2 { 1 } else { 0 }", "S.@()", EXPR),
        method("expr_scrutinee", "$x:expr", "(&self) -> i64", "match $x { 3 => 1, _ => 0 }", "S.@()", EXPR),
        method("expr_array", "$x:expr", "(&self) -> i64", "[$x; 2][1] + [self.k(), $x][1]", "S.@()", EXPR),
        method("expr_argument", "$x:expr", "(&self) -> i64", "i64::max(self.k(), $x)", "S.@()", EXPR),
        method("expr_nested_group", "$x:expr", "(&self) -> i64", "(self.k() * $x) + { self.k() - $x }", "S.@()", EXPR),
        method("expr_closure", "$x:expr", "(&self) -> i64", "(move || self.k() * $x)()", "S.@()", EXPR_SHORT),
        method("expr_closure_body", "$x:expr", "(&self) -> i64", "(|| $x)()", "S.@()", EXPR_SHORT),
        method("expr_async_block", "$x:expr", "(&self) -> i64", "async move { self.k() * $x }.await", "S.@()", EXPR_SHORT),
        method("expr_in_macro", "$x:expr", "(&self) -> i64", "vec![self.k() * $x][0]", "S.@()", EXPR_SHORT),
        method("expr_in_format", "$x:expr", "(&self) -> String", "format!(\"{} {}\", self.k(), $x * 2)", "S.@()",
               EXPR_SHORT),
        method("expr_in_local_macro", "$x:expr", "(&self) -> i64",
               "macro_rules! twice { ($y:expr) => { $y * 2 }; } twice!($x) + twice!(self.k() + $x)", "S.@()",
               EXPR_SHORT),
        method("expr_in_local_rules", "$x:expr", "(&self) -> i64",
               "macro_rules! local { () => { self.k() * $x }; } local!()", "S.@()", EXPR_SHORT),
        method("expr_statement", "$x:expr", "(&self) -> i64", "$x; self.k()", "S.@()", EXPR_UNIT),
        method("expr_block_like_statement", "$x:expr", "(&self) -> i64", "$x let y = self.k(); y", "S.@()",
               EXPR_BLOCK_LIKE),
        method("expr_last_statement", "$x:expr", "(&self)", "let _ = self.k(); $x", "S.@()", EXPR_UNIT),
        method("expr_closure_statement", "$x:expr", "(&self) -> i64", "(|| { $x 1 })() + self.k()", "S.@()",
               EXPR_BLOCK_LIKE),
        method("expr_arm_body", "$x:expr", "(&self) -> i64", "match self.k() { 2 => $x _ => () } 1", "S.@()",
               EXPR_BLOCK_LIKE),
        // ---- ty ------------------------------------------------------------
        method("ty_param", "$x:ty, $v:expr", "(&self, x: $x) -> String", "format!(\"{:?}\", x)", "S.@($v)", TY),
        method("ty_return", "$x:ty, $v:expr", "(&self) -> $x", "$v", "S.@()", TY),
        method("ty_return_boxed", "$x:ty, $v:expr", "(&self) -> Box<$x>", "Box::new($v)", "S.@()", TY),
        method("ty_let", "$x:ty, $v:expr", "(&self, x: $x) -> String", "let y: $x = x; format!(\"{:?}\", y)",
               "S.@($v)", TY),
        method("ty_closure_param", "$x:ty, $v:expr", "(&self, x: $x) -> String",
               "(|y: $x| format!(\"{:?}\", y))(x)", "S.@($v)", TY),
        method("ty_closure_return", "$x:ty, $v:expr", "(&self, x: $x) -> String",
               "format!(\"{:?}\", (move || -> $x { x })())", "S.@($v)", TY),
        method("ty_generic_argument", "$x:ty, $v:expr", "(&self, x: Vec<$x>) -> String",
               "format!(\"{:?} {}\", Some::<$x>(x.into_iter().next().unwrap()), self.k())", "S.@(vec![$v])", TY),
        method("ty_where", "$x:ty, $v:expr", "(&self, x: $x) -> String where $x: Debug", "format!(\"{:?}\", x)",
               "S.@($v)", TY),
        method("ty_impl_bound", "$x:ty, $v:expr", "(&self, x: impl Into<$x> + Send) -> String",
               "let y: $x = x.into(); format!(\"{:?}\", y)", "S.@($v)", TY_EXACT),
        method("ty_reference", "$x:ty, $v:expr", "(&self, x: &$x) -> String", "format!(\"{:?}\", x)", "S.@($v)",
               TY_REF),
        method("ty_static_reference", "$x:ty, $v:expr", "(&self, x: &'static $x) -> String",
               "format!(\"{:?}\", x)", "S.@($v)", TY_STATIC_REF),
        method("ty_return_reference", "$x:ty, $v:expr", "(&self) -> &'static $x", "$v", "S.@()", TY_STATIC_REF),
        method("ty_let_reference", "$x:ty, $v:expr", "(&self, x: &'static $x) -> String",
               "let y: &$x = x; format!(\"{:?}\", y)", "S.@($v)", TY_STATIC_REF),
        method("ty_reference_in_macro", "$x:ty, $v:expr", "(&self, x: &'static $x) -> String",
               "format!(\"{:?}\", { let y: &$x = x; (y, self.k()) })", "S.@($v)", TY_STATIC_REF),
        method("ty_pointer", "$x:ty, $v:expr", "(&self, x: &'static $x) -> String",
               "let p = x as *const $x; format!(\"{:?}\", unsafe { &*p })", "S.@($v)", TY_STATIC_REF),
        method("ty_fn_reference", "$x:ty, $v:expr", "(&self, x: &$x) -> u8", "x()", "S.@($v)", TY_FN),
        method("ty_fn_static_reference", "$x:ty, $v:expr", "(&self, x: &'static $x) -> u8", "x() + 1", "S.@($v)",
               TY_FN),
        method("ty_fn_box", "$x:ty, $v:expr", "(&self, x: Box<&'static $x>) -> u8", "x()", "S.@(Box::new($v))",
               TY_FN),
        method("ty_fn_pointer_return", "$x:ty, $v:expr", "(&self, x: fn() -> &'static $x) -> u8",
               "(x())()", "S.@(|| $v)", TY_FN),
        // Elided lifetimes, which the macro names.
        method("ty_elided_param", "$x:ty, $v:expr", "(&self, x: $x) -> String", "format!(\"{:?}\", x)",
               "S.@($v)", &["&str, \"e\"", "&(dyn Debug + Sync), &1", "Option<&u8>, Some(&2)", "GP<&str>, GP { a: \"g\" }"]),
        method("ty_elided_fn", "$x:ty, $v:expr", "(&self, x: $x) -> u8", "x(&3)", "S.@($v)",
               &["Box<dyn Fn(&u8) -> u8 + Send + Sync>, Box::new(|x: &u8| *x)",
                 "&(dyn Fn(&u8) -> u8 + Sync), &|x: &u8| *x",
                 "for<'b> fn(&'b u8) -> u8, (|x: &u8| *x) as fn(&u8) -> u8"]),
        method("ty_impl_param", "$x:ty, $v:expr", "(&self, x: $x) -> String", "format!(\"{:?}\", x)", "S.@($v)",
               &["impl Debug + Send, 5", "impl Debug + Send + Sync + 'static, \"s\""]),
        method("ty_impl_into", "$x:ty, $v:expr", "(&self, x: $x) -> i64", "x.into() * self.k()", "S.@($v)",
               &["impl Into<i64> + Send, 6u8"]),
        method("ty_receiver", "$x:ty, $v:expr", "(self: $x) -> i64", "self.k()", "$v.@()", TY_SELF),
        method("ty_cast", "$x:ty", "(&self) -> String", "format!(\"{:?}\", 300i64 as $x)", "S.@()",
               &["u8", "<S as Named>::Out", "i16"]),
        method("ty_not_send", "$x:ty, $v:expr", "(&self, x: $x) -> String", "format!(\"{:?}\", x)", "S.@($v)",
               &["std::rc::Rc<u8>, std::rc::Rc::new(1)", "&'static dyn Debug, &2", "*const u8, std::ptr::null()"])
            .not_send(),
        // ---- pat -----------------------------------------------------------
        method("pat_param", "$x:pat, $v:expr", "(&self, $x: (i64, E)) -> i64", "$v", "S.@((1, E::A(2)))",
               PAT_PARAM)
            .declared("(&self, _: (i64, E)) -> i64"),
        method("pat_let", "$x:pat, $v:expr", "(&self) -> i64", "let $x = (self.k(), E::B(3)); $v", "S.@()", PAT_PARAM),
        method("pat_let_typed", "$x:pat, $v:expr", "(&self) -> i64", "let $x: (i64, E) = (self.k(), E::B(3)); $v",
               "S.@()", PAT_PARAM),
        method("pat_let_else", "$x:pat, $v:expr", "(&self) -> i64",
               "let $x = (self.k(), E::A(4)) else { return -1 }; $v", "S.@()", PAT_PARAM),
        method("pat_reference", "$x:pat, $v:expr", "(&self) -> i64", "let &$x = &(self.k(), E::A(5)); $v",
               "S.@()", PAT),
        // `whole @ (ref a, ..)` borrows from what `whole` moves: refused natively.
        method("pat_binding", "$x:pat, $v:expr", "(&self) -> i64", "let whole @ $x = (self.k(), E::B(6)); $v",
               "S.@()", PAT_BY_VALUE),
        method("pat_closure_param", "$x:pat, $v:expr", "(&self) -> i64", "(|$x: (i64, E)| $v)((self.k(), E::A(7)))",
               "S.@()", PAT_PARAM),
        method("pat_arm", "$x:pat, $v:expr", "(&self) -> i64", "match (self.k(), E::B(8)) { $x => $v }", "S.@()",
               PAT),
        method("pat_if_let", "$x:pat, $v:expr", "(&self) -> i64",
               "if let $x = (self.k(), E::A(9)) { $v } else { -1 }", "S.@()", PAT),
        method("pat_for", "$x:pat, $v:expr", "(&self) -> i64",
               "let mut acc = 0; for $x in [(self.k(), E::A(1)), (3, E::B(4))] { acc += $v; } acc", "S.@()", PAT),
        method("pat_in_macro", "$x:pat, $v:expr", "(&self) -> bool", "matches!((self.k(), E::A(1)), $x)", "S.@()",
               PAT),
        method("pat_reference_in_macro", "$x:pat, $v:expr", "(&self) -> i64",
               "vec![{ let &$x = &(self.k(), E::A(5)); $v }][0]", "S.@()", PAT),
        // ---- stmt ----------------------------------------------------------
        method("stmt_semicolon", "$x:stmt", "(&self) -> i64", "$x; self.k()", "S.@()", STMT),
        method("stmt_closure", "$x:stmt", "(&self) -> i64", "(|| { $x; 1 })() + self.k()", "S.@()", STMT),
        method("stmt_block", "$x:stmt", "(&self) -> i64", "{ $x; } self.k()", "S.@()", STMT),
        method("stmt_async_block", "$x:stmt", "(&self) -> i64", "async { $x; 1 }.await + self.k()", "S.@()",
               STMT),
        method("stmt_in_macro", "$x:stmt", "(&self) -> i64", "vec![{ $x; self.k() }][0]", "S.@()", STMT),
        method("stmt_before_statement", "$x:stmt", "(&self) -> i64", "$x let n = self.k(); n", "S.@()",
               &["let _unused = 1", "let Some(_q) = Some(1) else { return 0 }", "#[allow(unused)] let q = 2",
                 "if C > 1 { drop(1) } else { drop(2) }", "fn helper() -> i64 { 3 }"]),
        method("stmt_last", "$x:stmt", "(&self) -> i64", "let n = self.k(); { $x } n", "S.@()", STMT),
        // ---- block ---------------------------------------------------------
        items("block_body", "$x:block", "async fn f(&self) -> i64; async fn g(&self) -> i64 $x",
              "async fn f(&self) -> i64 $x", "(block_on(S.f()), block_on(S.g()))", BLOCK),
        method("block_tail", "$x:block", "(&self) -> i64", "$x", "S.@()", BLOCK),
        method("block_operand", "$x:block", "(&self) -> i64", "self.k() * $x", "S.@()", BLOCK),
        method("block_receiver", "$x:block", "(&self) -> i64", "self.k() + $x.pow(2)", "S.@()", BLOCK),
        method("block_closure", "$x:block", "(&self) -> i64", "(|| $x)() + self.k()", "S.@()", BLOCK),
        // `unsafe $x` is refused natively: a block fragment cannot follow `unsafe`.
        method("block_async", "$x:block", "(&self) -> i64", "async $x.await", "S.@()", BLOCK),
        method("block_if", "$x:block", "(&self) -> i64", "if self.k() > 0 $x else $x", "S.@()", BLOCK),
        method("block_in_macro", "$x:block", "(&self) -> i64", "vec![$x * self.k()][0]", "S.@()", BLOCK),
        // ---- path ----------------------------------------------------------
        method("path_param", "$x:path, $v:expr", "(&self, x: $x) -> String", "format!(\"{:?}\", x)", "S.@($v)",
               PATH_TY),
        method("path_return", "$x:path, $v:expr", "(&self) -> $x", "$v", "S.@()", PATH_TY),
        method("path_reference", "$x:path, $v:expr", "(&self, x: &$x) -> String", "format!(\"{:?}\", x)",
               "S.@(&$v)", PATH_TY),
        method("path_let", "$x:path, $v:expr", "(&self, x: $x) -> String", "let y: $x = x; format!(\"{:?}\", y)",
               "S.@($v)", PATH_TY),
        method("path_call", "$x:path", "(&self) -> i64", "$x(self.k(), 7)", "S.@()", PATH_FN),
        method("path_value", "$x:path", "(&self) -> i64", "let f = $x; f(self.k(), 8)", "S.@()", PATH_FN),
        method("path_struct_literal", "$x:path", "(&self) -> i64", "$x { a: self.k() }.a", "S.@()", PATH_STRUCT),
        method("path_struct_pattern", "$x:path", "(&self) -> i64", "let $x { a } = GP { a: self.k() }; a", "S.@()",
               PATH_STRUCT),
        method("path_call_in_macro", "$x:path", "(&self) -> i64", "vec![$x(self.k(), 7)][0]", "S.@()", PATH_FN),
        // `vec![$x { a: .. }]` is refused natively: a path fragment does not begin
        // a struct literal where a macro matches an expression.
        method("path_bound", "$x:path", "(&self, q: impl $x + Send) -> i64", "q.into() * self.k()", "S.@(3u8)",
               PATH_BOUND),
        method("path_generic_bound", "$x:path", "<Q: $x + Send>(&self, q: Q) -> i64", "q.into() * self.k()",
               "S.@(4u8)", PATH_BOUND),
        method("path_where", "$x:path", "<Q>(&self, q: Q) -> i64 where Q: $x + Send", "q.into() * self.k()",
               "S.@(5u8)", PATH_BOUND),
        // ---- ident ---------------------------------------------------------
        method("ident_param", "$x:ident", "(&self, $x: i64) -> i64", "$x * self.k()", "S.@(4)", IDENT),
        method("ident_mut_param", "$x:ident", "(&self, mut $x: i64) -> i64", "$x += self.k(); $x", "S.@(4)", IDENT)
            .declared("(&self, $x: i64) -> i64"),
        method("ident_pattern_param", "$x:ident", "(&self, ($x, _): (i64, i64)) -> i64", "$x", "S.@((5, 6))",
               IDENT)
            .declared("(&self, _: (i64, i64)) -> i64"),
        method("ident_let", "$x:ident", "(&self) -> i64", "let $x = self.k(); $x + 1", "S.@()", IDENT),
        method("ident_closure_param", "$x:ident", "(&self) -> i64", "(|$x: i64| $x * 2)(self.k())", "S.@()", IDENT),
        method("ident_in_macro", "$x:ident", "(&self, $x: i64) -> i64", "vec![$x, self.k()][0]", "S.@(6)", IDENT),
        items("ident_method", "$x:ident", "async fn $x(&self) -> i64 { self.k() }", "",
              "block_on(S.$x())", IDENT),
        method("ident_type_param", "$x:ident", "<$x: Into<i64> + Send>(&self, v: $x) -> i64", "v.into()",
               "S.@(7u8)", &["Q", "r#Type"]),
        // ---- lifetime ------------------------------------------------------
        method("lifetime_method", "$x:lifetime", "<$x>(&$x self, s: &$x str) -> &$x str", "s", "S.@(\"l\")",
               LIFETIME),
        items("lifetime_trait", "$x:lifetime", "async fn f(&self, s: &$x str) -> usize;",
              "async fn f(&self, s: &$x str) -> usize { s.len() }", "block_on(<S as T<'static>>::f(&S, \"xyz\"))",
              LIFETIME)
            .heads("pub trait T<$x>: K", "impl<$x> T<$x> for S"),
        method("lifetime_label", "$x:lifetime", "(&self) -> i64", "$x: loop { break $x self.k(); }", "S.@()",
               LIFETIME),
        method("lifetime_fn_pointer", "$x:lifetime", "(&self, f: for<$x> fn(&$x u8) -> &$x u8) -> u8", "*f(&5)",
               "S.@(|x| x)", LIFETIME),
        method("lifetime_static", "$x:lifetime", "(&self, s: &$x str, b: Box<dyn Debug + Send + Sync + $x>) -> String",
               "format!(\"{s} {b:?}\")", "S.@(\"s\", Box::new(1))", &["'static"]),
        // ---- literal -------------------------------------------------------
        method("literal_receiver", "$x:literal", "(&self) -> i64", "$x.abs() + $x.pow(2)", "S.@()", LITERAL),
        method("literal_operand", "$x:literal", "(&self) -> i64", "self.k() * $x - $x", "S.@()", LITERAL),
        method("literal_negated", "$x:literal", "(&self) -> i64", "-$x", "S.@()", LITERAL),
        method("literal_pattern", "$x:literal", "(&self, v: i64) -> i64", "match v { $x => 1, _ => 0 }", "S.@(-1)",
               LITERAL),
        method("literal_range_pattern", "$x:literal", "(&self, v: i64) -> i64",
               "match v { $x..=2000 => 1, _ => 0 }", "S.@(7)", LITERAL),
        method("literal_in_macro", "$x:literal", "(&self) -> i64", "vec![$x.abs(), self.k()][0]", "S.@()",
               LITERAL),
        method("literal_const", "$x:literal", "(&self) -> i64", "const K: i64 = $x; K * self.k()", "S.@()",
               LITERAL),
        method("literal_str", "$x:literal", "(&self) -> String", "format!(\"{} {} {}\", $x.len(), concat!($x, \"!\"), self.k())",
               "S.@()", LITERAL_STR),
        items("literal_doc", "$x:literal", "#[doc = $x] async fn f(&self) -> i64 { 1 }",
              "", "block_on(S.f())", LITERAL_STR),
        // ---- meta ----------------------------------------------------------
        items("meta_method", "$x:meta", "#[$x] async fn f(&self) -> i64; #[$x] async fn g(&self) -> i64 { 1 }",
              "#[$x] async fn f(&self) -> i64 { 2 }", "(block_on(S.f()), block_on(S.g()))", META),
        method("meta_inner", "$x:meta", "(&self) -> i64", "#![$x] self.k()", "S.@()", META_PARAM),
        method("meta_statement", "$x:meta", "(&self) -> i64", "#[$x] let y = self.k(); y", "S.@()", META),
        method("meta_in_macro", "$x:meta", "(&self) -> i64", "vec![{ #[$x] let y = self.k(); y }][0]", "S.@()",
               META_PARAM),
        method("meta_param", "$x:meta", "(&self, #[$x] x: i64) -> i64", "x * self.k()", "S.@(3)", META_PARAM),
        method("meta_pattern_param", "$x:meta", "(&self, #[$x] (a, b): (i64, i64)) -> i64", "a - b",
               "S.@((3, 1))", META_PARAM)
            .declared("(&self, #[$x] _: (i64, i64)) -> i64"),
        items("meta_trait", "$x:meta", "async fn f(&self) -> i64;", "async fn f(&self) -> i64 { 3 }",
              "block_on(S.f())", META)
            .heads("#[$x] pub trait T: K", "#[$x] impl T for S"),
        // ---- vis -----------------------------------------------------------
        method("vis_body_item", "$x:vis,", "(&self) -> i64", "$x fn h() -> i64 { 4 } $x struct W(i64); W(h()).0",
               "S.@()", VIS),
        items("vis_trait", "$x:vis,", "async fn f(&self) -> i64 { 4 }", "", "block_on(S.f())", VIS)
            .heads("$x trait T: K", IMPL),
        // ---- item ----------------------------------------------------------
        method("item_statement", "$x:item, $v:expr", "(&self) -> i64", "$x $v * self.k()", "S.@()", ITEM),
        method("item_closure", "$x:item, $v:expr", "(&self) -> i64", "(|| { $x $v })() + self.k()", "S.@()", ITEM),
        method("item_block", "$x:item, $v:expr", "(&self) -> i64", "let n = { $x self.k() + $v }; n", "S.@()",
               ITEM),
        method("item_in_macro", "$x:item, $v:expr", "(&self) -> i64", "vec![{ $x $v }, self.k()][0]", "S.@()",
               ITEM),
        items("item_method", "$x:item", "async fn f(&self) -> i64;", "$x", "block_on(S.f())",
              &["async fn f(&self) -> i64 { 5 }", "#[allow(unused)] async fn f(&self) -> i64 { let _ = self; 6 }"]),
        // ---- tt ------------------------------------------------------------
        method("tt_operand", "$x:tt", "(&self) -> i64", "self.k() * $x", "S.@()", TT),
        method("tt_receiver", "$x:tt", "(&self) -> i64", "$x.pow(2)", "S.@()", TT),
        method("tt_operator", "$x:tt", "(&self) -> i64", "7 $x self.k() $x 3", "S.@()", TT_OP),
        method("tt_type", "$x:tt", "(&self, x: $x) -> $x", "let y: $x = x * self.k(); y", "S.@(4)", TT_TY),
        method("tt_in_macro", "$x:tt", "(&self) -> i64", "vec![self.k() * $x][0]", "S.@()", TT),
    ]
}

/// The items every case uses.
const PRELUDE: &str = r#"
pub use shared::*;
pub mod shared {
pub struct S;
pub trait K {
    fn k(&self) -> i64 {
        2
    }
}
impl K for S {}
pub const C: i64 = 3;
#[derive(Clone, Copy, Debug, PartialEq)]
pub enum E {
    A(i64),
    B(i64),
}
impl E {
    pub fn n(self) -> i64 {
        match self {
            E::A(v) | E::B(v) => v,
        }
    }
}
pub struct P {
    pub a: i64,
}
#[derive(Debug)]
pub struct GP<T> {
    pub a: T,
}
pub trait Named {
    type Out;
}
impl Named for S {
    type Out = u8;
}
pub fn seven() -> u8 {
    7
}
pub fn max_of(a: i64, b: i64) -> i64 {
    a.max(b)
}
pub use ::pinfut::pinfut;
pub use ::pinfut_stress::block_on;
pub use std::fmt::Debug;
}
"#;

/// The generated source: the prelude, one macro per case, two invocations
/// per argument, and `RUNS`, the table of `(case, native, boxed)`.
pub fn generate() -> String {
    let mut out = String::from(PRELUDE);
    let mut runs = String::from("\npub const RUNS: &[(&str, fn() -> String, fn() -> String)] = &[\n");
    for case in cases() {
        let (decl, imp, run) = match case.shape {
            Shape::Method { head, body, call, declared } => (
                format!("async fn f{}; async fn g{head} {{ {body} }}", declared.unwrap_or(head)),
                format!("async fn f{head} {{ {body} }}"),
                format!("(block_on({}), block_on({}))", call.replace('@', "f"), call.replace('@', "g")),
            ),
            Shape::Items { decl, imp, run } => (decl.to_string(), imp.to_string(), run.to_string()),
        };
        let name = case.name;
        let matcher = case.matcher;
        let (trait_head, impl_head) = (case.trait_head, case.impl_head);
        writeln!(
            out,
            "\nmacro_rules! {name} {{\n    ($m:ident [$($a:tt)*] {matcher}) => {{\n        pub mod $m {{\n            \
             use crate::shared::*;\n            $($a)* {trait_head} {{ {decl} }}\n            $($a)* {impl_head} {{ {imp} }}\n            \
             pub fn run() -> String {{ format!(\"{{:?}}\", {run}) }}\n        }}\n    }};\n}}"
        )
        .unwrap();
        for (i, value) in case.values.iter().enumerate() {
            writeln!(out, "{name}!({name}_{i}_native [] {value});").unwrap();
            writeln!(out, "{name}!({name}_{i}_boxed [{}] {value});", case.attr).unwrap();
            writeln!(runs, "    ({:?}, {name}_{i}_native::run, {name}_{i}_boxed::run),", format!("{name}: {value}"))
                .unwrap();
        }
    }
    runs.push_str("];\n");
    out.push_str(&runs);
    out
}
