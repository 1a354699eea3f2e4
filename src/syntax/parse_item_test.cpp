/*
 * Tests the item grammar by turning each parsed tree into parenthesised text and comparing it with
 * the text expected for a source snippet. The walk starts at the root: item nodes and their listed
 * pieces are opened up child by child, while other nodes are printed as one run of the input's
 * tokens. The table tests hand a parser, its inputs and this rendering to the grammar_test
 * helpers, which do the parsing. Two further tests cover failure, one by message and position and
 * one by nesting depth.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "syntax/grammar_test_support.h"

namespace pinfut {
namespace {

// The layouts this file's productions build are shown in full; the pieces
// other productions build (types, paths, generics, expressions, ...) are
// shown as their kind and their tokens, so that these tests pin the item
// layouts without restating the rest of the grammar.
bool shows_layout(NodeKind kind) {
  // Item kinds are settled by category alone, so a new one is shown in full without an edit here.
  // Pieces from other categories must be named in kItemPieces, or they collapse to a flat run of
  // tokens. There is no default label, so a compiler with switch warnings can point out a category
  // that is not handled.
  switch (category_of(kind)) {
    case NodeCategory::Item:
    case NodeCategory::TraitItem:
    case NodeCategory::ImplItem:
      return true;
    case NodeCategory::Other:
    case NodeCategory::Type:
    case NodeCategory::Pat:
    case NodeCategory::Expr:
    case NodeCategory::Stmt:
      break;
  }
  // A kind missing from this list still prints, but flat: Block is absent, so `{ x }` appears as
  // `(Block {x})`, while TraitItems is present and has its members spelled out. Adding or removing
  // a kind changes the expected text of cases that contain it.
  constexpr NodeKind kItemPieces[] = {
      NodeKind::File,       NodeKind::Variants,   NodeKind::Variant,    NodeKind::FieldsNamed,
      NodeKind::FieldsUnnamed, NodeKind::Field,   NodeKind::ForeignItems, NodeKind::ImplItems,
      NodeKind::ModItems,   NodeKind::TraitItems, NodeKind::Signature,  NodeKind::FnParams,
      NodeKind::Receiver,   NodeKind::FnArg,      NodeKind::Variadic,   NodeKind::Abi,
  };
  for (NodeKind piece : kItemPieces) {
    if (piece == kind) return true;
  }
  return false;
}

// The first (or last) token an element prints: a delimited node is its
// group token. Invalid for an element that prints nothing.
TokenId edge_token(const Tree& tree, Element e, bool last) {
  // Goes down one level per turn until it meets a token or a delimited node. A loop is enough
  // because only one child is followed at each level.
  while (e.is_node()) {
    NodeId node = e.node();
    // A group token stands for its delimiters and contents together, so it is both the first and
    // the last token of the node and there is no need to go inside.
    if (tree.delimited(node)) return tree.group(node);
    std::span<const Element> children = tree.children(node);
    Element next;
    // With `last` set the index runs from the back: for three children, i = 0, 1, 2 visits 2, 1,
    // 0. `next` stays invalid until a child that prints something is found, which ends the loop.
    for (size_t i = 0; i < children.size() && !next.valid(); ++i) {
      Element child = children[last ? children.size() - 1 - i : i];
      // Empty pieces such as an absent visibility or generics sit in the tree without a token.
      // Descending into one would give an invalid result even though a sibling does print.
      if (!tree.prints_nothing(child)) next = child;
    }
    if (!next.valid()) return {};
    e = next;
  }
  return e.token();
}

// A parsed node's tokens are consecutive in the input: they are shown as
// that range, spacing and groups as lexed.
std::string tokens_text(const Tree& tree, Element e) {
  TokenId first = edge_token(tree, e, false);
  // An element that prints nothing has neither edge, so testing the first is enough before the
  // last is used to look up a token.
  if (!first.valid()) return {};
  TokenId last = edge_token(tree, e, true);
  // The range stops at the last token's own end, not at its index plus one, so that a closing
  // group brings its contents along. For the Block `{x}` both edges are the same group token, and
  // the range still covers all of it.
  return to_string(tree.tokens(), TokenRange{first.index, tree.token(last).end});
}

// Appends to `out` recursively. Tokens directly under an opened node are printed one at a time, so
// `::` in a use item reads `: :` and `...` reads `. . .`. Inside a flat node the lexed spacing is
// kept, so the macro path `a::b` reads `a :: b`. Expected strings have to follow this difference.
void shape_into(const Tree& tree, Element e, std::string& out) {
  if (e.is_token()) {
    out += to_string(tree.tokens(), e.token());
    return;
  }
  NodeId node = e.node();
  out += '(';
  out += name_of(tree.kind(node));
  // A flat node ends here without a visit to its children, so a change in how a type or expression
  // is built does not disturb these tests as long as its kind and tokens stay the same.
  if (!shows_layout(tree.kind(node))) {
    std::string tokens = tokens_text(tree, e);
    // The space is added only when text follows, so an absent visibility is `(Visibility)` with no
    // blank before the parenthesis.
    if (!tokens.empty()) out += ' ' + tokens;
    out += ')';
    return;
  }
  // The delimiters belong to the node's group token and are not among its children, so they have
  // to be written around the children here. The group is looked up only once the node is known to
  // be delimited.
  bool braced = tree.delimited(node) && tree.token(tree.group(node)).is_group(Delimiter::Brace);
  if (tree.delimited(node)) out += braced ? " {" : " (";
  // Each child gets a leading space, so an empty list comes out as `( )` or `{ }`, unlike the `()`
  // and `{}` of flat nodes and raw groups. Separators are children too: a trailing comma appears
  // after the last element.
  for (Element child : tree.children(node)) {
    out += ' ';
    shape_into(tree, child, out);
  }
  if (tree.delimited(node)) out += braced ? " }" : " )";
  out += ')';
}

// Gives the appending walk the form the grammar_test helpers are called with: a tree and an
// element in, a string out.
std::string shape(const Tree& tree, Element root) {
  std::string out;
  shape_into(tree, root, out);
  return out;
}

using grammar_test::Case;

// Parses each case, compares the shape and checks that printing gives the
// input back token for token.
void check_shapes(grammar_test::ParseFn parse, std::initializer_list<Case> cases) {
  for (const Case& c : cases) grammar_test::expect_parses(parse, c, shape);
}

// Optional pieces that are absent still take their place as empty nodes, so `struct U;` has a
// Visibility, Generics and WhereClause. The position of the where clause is part of the layout:
// before the braces of named fields, after the parentheses of tuple fields, and on both sides of
// the `=` in a type alias, which therefore has two slots.
TEST(ParseItem, EveryItemKind) {
  // The raw cases mark the edges of the layouts. `fn f();` is an ItemFnDecl inside an extern block
  // but ItemVerbatim outside one, and `pub impl S {}` is raw because ItemImpl has no visibility
  // child. A `;` after `m! {}` is taken as part of the macro item, while `macro_rules! m { () =>
  // {} }` is complete at its closing brace.
  check_shapes(parse_item, {
      {"extern crate std;", "(ItemExternCrate (Visibility) extern crate std ;)"},
      {"pub extern crate self as _;", "(ItemExternCrate (Visibility pub) extern crate self as _ ;)"},
      {"use a::{b, c::*};", "(ItemUse (Visibility) use a : : {b , c ::*} ;)"},
      {"static mut N: u8 = 1;", "(ItemStatic (Visibility) static mut N : (TypePath u8) = (ExprLit 1) ;)"},
      {"const _: () = ();", "(ItemConst (Visibility) const _ (Generics) : (TypeTuple ()) = (ExprTuple ()) (WhereClause) ;)"},
      {"pub(crate) const N: u8 = 1;",
       "(ItemConst (Visibility pub (crate)) const N (Generics) : (TypePath u8) = (ExprLit 1) (WhereClause) ;)"},
      {"mod m;", "(ItemMod (Visibility) mod m ;)"},
      {"mod m { #![a] fn f() {} }",
       "(ItemMod (Visibility) mod m (ModItems { (Attribute #! [a]) (ItemFn (Visibility) (Signature fn f (Generics) "
       "(FnParams ( )) (ReturnType) (WhereClause)) (Block {})) }))"},
      {"unsafe mod m {}", "(ItemMod (Visibility) unsafe mod m (ModItems { }))"},
      {"type A<T> where T: X = B<T>;",
       "(ItemType (Visibility) type A (Generics < T >) (WhereClause where T : X) = (TypePath B < T >) (WhereClause) ;)"},
      {"type Fut = impl Future;", "(ItemType (Visibility) type Fut (Generics) (WhereClause) = (TypeImplTrait impl Future) (WhereClause) ;)"},
      {"struct U;", "(ItemStruct (Visibility) struct U (Generics) (WhereClause) ;)"},
      {"struct T<X>(pub X, u8) where X: Copy;",
       "(ItemStruct (Visibility) struct T (Generics < X >) (FieldsUnnamed ( (Field (Visibility pub) (TypePath X)) , "
       "(Field (Visibility) (TypePath u8)) )) (WhereClause where X : Copy) ;)"},
      {"struct N<X> where X: Copy { #[a] pub x: X, }",
       "(ItemStruct (Visibility) struct N (Generics < X >) (WhereClause where X : Copy) (FieldsNamed { (Field "
       "(Attribute # [a]) (Visibility pub) x : (TypePath X)) , }))"},
      {"enum E { A, B(u8), C { x: u8 } = 3 }",
       "(ItemEnum (Visibility) enum E (Generics) (WhereClause) (Variants { (Variant (Visibility) A) , (Variant "
       "(Visibility) B (FieldsUnnamed ( (Field (Visibility) (TypePath u8)) ))) , (Variant (Visibility) C (FieldsNamed "
       "{ (Field (Visibility) x : (TypePath u8)) }) = (ExprLit 3)) }))"},
      {"union U<T> { a: T }",
       "(ItemUnion (Visibility) union U (Generics < T >) (WhereClause) (FieldsNamed { (Field (Visibility) a : "
       "(TypePath T)) }))"},
      {"extern \"C\" { fn f(x: u8, ...) -> u8; static S: u8; type T; m!(); }",
       "(ItemForeignMod (Abi extern \"C\") (ForeignItems { (ItemFnDecl (Visibility) (Signature fn f (Generics) "
       "(FnParams ( (FnArg (PatIdent x) : (TypePath u8)) , (Variadic . . .) )) (ReturnType -> u8) (WhereClause)) ;) "
       "(ItemStatic (Visibility) static S : (TypePath u8) ;) (ItemType (Visibility) type T (Generics) (WhereClause) "
       "(WhereClause) ;) (ItemMacro (Macro m ! ()) ;) }))"},
      {"unsafe extern { safe fn f(); safe static S: u8; }",
       "(ItemForeignMod unsafe (Abi extern) (ForeignItems { (ItemFnDecl (Visibility) (Signature safe fn f (Generics) "
       "(FnParams ( )) (ReturnType) (WhereClause)) ;) (ItemStatic (Visibility) safe static S : (TypePath u8) ;) }))"},
      {"macro_rules! m { () => {} }", "(ItemMacro (Macro macro_rules ! m {() => {}}))"},
      {"a::b!(x);", "(ItemMacro (Macro a :: b ! (x)) ;)"},
      {"m! {};", "(ItemMacro (Macro m ! {}) ;)"},
      // Syntax without a layout here is kept raw, token for token.
      {"pub macro m($x:expr) { $x }", "(ItemVerbatim pub macro m ($ x : expr) {$ x})"},
      {"fn f();", "(ItemVerbatim fn f () ;)"},
      {"pub impl S {}", "(ItemVerbatim pub impl S {})"},
      {"impl !Tr {}", "(ItemVerbatim impl ! Tr {})"},
      {"impl !! {}", "(ItemVerbatim impl ! ! {})"},
  });
}

// Function qualifiers go into Signature in source order, while the visibility stays a direct child
// of ItemFn. The keyword-like names are followed by `!` here, which makes each a macro path,
// though `union U<T> {` and `auto trait` use the same words as keywords.
TEST(ParseItem, FunctionQualifiersAndTheContextualKeywords) {
  check_shapes(parse_item, {
      {"pub const async unsafe extern \"C\" fn f() {}",
       "(ItemFn (Visibility pub) (Signature const async unsafe (Abi extern \"C\") fn f (Generics) (FnParams ( )) "
       "(ReturnType) (WhereClause)) (Block {}))"},
      {"extern fn f() {}",
       "(ItemFn (Visibility) (Signature (Abi extern) fn f (Generics) (FnParams ( )) (ReturnType) (WhereClause)) "
       "(Block {}))"},
      {"fn r#union<T>(x: T) -> T where T: Copy { x }",
       "(ItemFn (Visibility) (Signature fn r#union (Generics < T >) (FnParams ( (FnArg (PatIdent x) : (TypePath T)) "
       ")) (ReturnType -> T) (WhereClause where T : Copy)) (Block {x}))"},
      // `union`, `auto`, `default`, `safe` and `macro_rules` are names
      // unless the item's shape says otherwise.
      {"union! {}", "(ItemMacro (Macro union ! {}))"},
      {"default!();", "(ItemMacro (Macro default ! ()) ;)"},
      {"safe!();", "(ItemMacro (Macro safe ! ()) ;)"},
      {"auto!();", "(ItemMacro (Macro auto ! ()) ;)"},
      // 2015-edition code names modules `try`.
      {"mod try;", "(ItemMod (Visibility) mod try ;)"},
  });
}

// Trait members have no visibility child, which is why `pub fn f();` becomes TraitItemVerbatim
// while the trait around it keeps its normal layout. `trait Tr: {}` keeps its `:` but gets no
// Bounds node, so code that reads the children must not expect bounds after every colon.
TEST(ParseItem, Traits) {
  check_shapes(parse_item, {
      {"pub unsafe auto trait Tr {}",
       "(ItemTrait (Visibility pub) unsafe auto trait Tr (Generics) (WhereClause) (TraitItems { }))"},
      {"trait Tr<T>: Send + Sync where T: Copy { #![a] fn f(&self) -> T; fn g() {} }",
       "(ItemTrait (Visibility) trait Tr (Generics < T >) : (Bounds Send + Sync) (WhereClause where T : Copy) "
       "(TraitItems { (Attribute #! [a]) (TraitItemFn (Signature fn f (Generics) (FnParams ( (Receiver & self) )) "
       "(ReturnType -> T) (WhereClause)) ;) (TraitItemFn (Signature fn g (Generics) (FnParams ( )) (ReturnType) "
       "(WhereClause)) (Block {})) }))"},
      {"trait Tr: {}", "(ItemTrait (Visibility) trait Tr (Generics) : (WhereClause) (TraitItems { }))"},
      {"trait Tr { const N: u8 = 1; type A: Clone + 'static where Self: Sized = u8; m!(); async fn f(&self); }",
       "(ItemTrait (Visibility) trait Tr (Generics) (WhereClause) (TraitItems { (TraitItemConst const N (Generics) "
       ": (TypePath u8) = (ExprLit 1) (WhereClause) ;) (TraitItemType type A (Generics) : (Bounds Clone + 'static) "
       "(WhereClause where Self : Sized) = (TypePath u8) (WhereClause) ;) (TraitItemMacro (Macro m ! ()) ;) "
       "(TraitItemFn (Signature async fn f (Generics) (FnParams ( (Receiver & self) )) (ReturnType) (WhereClause)) "
       ";) }))"},
      {"trait A<T> = B<T> + Send where T: Copy;",
       "(ItemTraitAlias (Visibility) trait A (Generics < T >) = (Bounds B < T > + Send) (WhereClause where T : "
       "Copy) ;)"},
      // Anonymous parameters (2015 edition) have no node: the method is kept raw.
      {"trait Tr { fn f(&self, u8, &str); }",
       "(ItemTrait (Visibility) trait Tr (Generics) (WhereClause) (TraitItems { (TraitItemVerbatim fn f (& self , u8 "
       ", & str) ;) }))"},
      {"trait Tr { pub fn f(); }",
       "(ItemTrait (Visibility) trait Tr (Generics) (WhereClause) (TraitItems { (TraitItemVerbatim pub fn f () ;) }))"},
  });
}

// The `for` decides how the first name is stored: `impl S {}` holds a TypePath, while `impl Tr for
// T` holds a Path, then `for`, then the type. A `!` directly before `{` is the never type, but
// before a trait it is a separate token that makes the impl negative.
TEST(ParseItem, Impls) {
  check_shapes(parse_item, {
      {"impl S {}", "(ItemImpl impl (Generics) (TypePath S) (WhereClause) (ImplItems { }))"},
      {"impl<T> Tr for T where T: Copy {}",
       "(ItemImpl impl (Generics < T >) (Path Tr) for (TypePath T) (WhereClause where T : Copy) (ImplItems { }))"},
      {"unsafe impl Send for S {}", "(ItemImpl unsafe impl (Generics) (Path Send) for (TypePath S) (WhereClause) (ImplItems { }))"},
      {"impl !Sync for S {}", "(ItemImpl impl (Generics) ! (Path Sync) for (TypePath S) (WhereClause) (ImplItems { }))"},
      {"impl ! {}", "(ItemImpl impl (Generics) (TypeNever !) (WhereClause) (ImplItems { }))"},
      {"default unsafe impl<T> const Tr for T {}",
       "(ItemImpl default unsafe impl (Generics < T >) const (Path Tr) for (TypePath T) (WhereClause) (ImplItems { }))"},
      {"impl<'a> dyn Tr + 'a {}", "(ItemImpl impl (Generics < 'a >) (TypeTraitObject dyn Tr + 'a) (WhereClause) (ImplItems { }))"},
      // `<` after `impl` that cannot open parameters starts a qualified type.
      {"impl <T as Tr>::A {}", "(ItemImpl impl (Generics) (TypePath < T as Tr >:: A) (WhereClause) (ImplItems { }))"},
      {"impl Fn(u8) -> u8 for F {}",
       "(ItemImpl impl (Generics) (Path Fn (u8) -> u8) for (TypePath F) (WhereClause) (ImplItems { }))"},
  });
}

// Visibility comes before `default`, and `default` stays outside Signature. Only functions keep
// their layout when the part after the header is left out: a const without a value or a type
// without `=` falls back to ImplItemVerbatim.
TEST(ParseItem, ImplItems) {
  check_shapes(parse_impl_item, {
      {"pub(crate) default async unsafe fn f(&self) {}",
       "(ImplItemFn (Visibility pub (crate)) default (Signature async unsafe fn f (Generics) (FnParams ( (Receiver & "
       "self) )) (ReturnType) (WhereClause)) (Block {}))"},
      {"const N: u8 = 1;", "(ImplItemConst (Visibility) const N (Generics) : (TypePath u8) = (ExprLit 1) (WhereClause) ;)"},
      {"default type A = u8;", "(ImplItemType (Visibility) default type A (Generics) (WhereClause) = (TypePath u8) (WhereClause) ;)"},
      {"type Fut = impl Future<Output = u8>;",
       "(ImplItemType (Visibility) type Fut (Generics) (WhereClause) = (TypeImplTrait impl Future < Output = u8 >) "
       "(WhereClause) ;)"},
      {"m! {}", "(ImplItemMacro (Macro m ! {}))"},
      {"#[a] m!();", "(ImplItemMacro (Attribute # [a]) (Macro m ! ()) ;)"},
      // A function without a body ends in `;`.
      {"#[a] pub default async fn f<T>(&self, t: T) -> u8 where T: Send;",
       "(ImplItemFn (Attribute # [a]) (Visibility pub) default (Signature async fn f (Generics < T >) (FnParams ( "
       "(Receiver & self) , (FnArg (PatIdent t) : (TypePath T)) )) (ReturnType -> u8) (WhereClause where T : Send)) "
       ";)"},
      // The shapes the impl layouts have no room for are raw tokens.
      {"const N: u8;", "(ImplItemVerbatim const N : u8 ;)"},
      {"type A: Clone = u8;", "(ImplItemVerbatim type A : Clone = u8 ;)"},
      {"type A;", "(ImplItemVerbatim type A ;)"},
  });
}

// The `&`, lifetime and `mut` are children of Receiver in source order, after any attributes, and
// only the `self: T` form adds a type. The comma in `&'a mut self,` belongs to FnParams, not to
// the receiver.
TEST(ParseSignature, EveryReceiverForm) {
  check_shapes(parse_signature, {
      {"fn f(self)", "(Signature fn f (Generics) (FnParams ( (Receiver self) )) (ReturnType) (WhereClause))"},
      {"fn f(mut self)", "(Signature fn f (Generics) (FnParams ( (Receiver mut self) )) (ReturnType) (WhereClause))"},
      {"fn f(&self)", "(Signature fn f (Generics) (FnParams ( (Receiver & self) )) (ReturnType) (WhereClause))"},
      {"fn f(&mut self)", "(Signature fn f (Generics) (FnParams ( (Receiver & mut self) )) (ReturnType) (WhereClause))"},
      {"fn f(&'a self)",
       "(Signature fn f (Generics) (FnParams ( (Receiver & (Lifetime 'a) self) )) (ReturnType) (WhereClause))"},
      {"fn f(&'a mut self,)",
       "(Signature fn f (Generics) (FnParams ( (Receiver & (Lifetime 'a) mut self) , )) (ReturnType) (WhereClause))"},
      {"fn f(self: Box<Self>)",
       "(Signature fn f (Generics) (FnParams ( (Receiver self : (TypePath Box < Self >)) )) (ReturnType) "
       "(WhereClause))"},
      {"fn f(#[a] mut self: Pin<&mut Self>)",
       "(Signature fn f (Generics) (FnParams ( (Receiver (Attribute # [a]) mut self : (TypePath Pin <& mut Self >)) "
       ")) (ReturnType) (WhereClause))"},
      // A path starting with `self` is a pattern.
      {"fn f(self::A: u8)",
       "(Signature fn f (Generics) (FnParams ( (FnArg (PatPath self :: A) : (TypePath u8)) )) (ReturnType) "
       "(WhereClause))"},
  });
}

// A named variadic holds a pattern and a `:` before its dots, while a bare one holds the dots
// alone, so the pattern cannot be relied on. Attributes come first in both typed and variadic
// parameters.
TEST(ParseSignature, TypedAndVariadicParameters) {
  check_shapes(parse_signature, {
      {"fn f(#[a] (x, _): (u8, u8), S { y }: S)",
       "(Signature fn f (Generics) (FnParams ( (FnArg (Attribute # [a]) (PatTuple (x , _)) : (TypeTuple (u8 , u8))) "
       ", (FnArg (PatStruct S {y}) : (TypePath S)) )) (ReturnType) (WhereClause))"},
      {"unsafe extern \"C\" fn f(fmt: *const u8, mut args: ...)",
       "(Signature unsafe (Abi extern \"C\") fn f (Generics) (FnParams ( (FnArg (PatIdent fmt) : (TypePtr * const "
       "u8)) , (Variadic (PatIdent mut args) : . . .) )) (ReturnType) (WhereClause))"},
      {"fn f(#[a] ...)", "(Signature fn f (Generics) (FnParams ( (Variadic (Attribute # [a]) . . .) )) (ReturnType) (WhereClause))"},
  });
}

// Empty input is valid and gives a File with no children. File is not delimited, so its attributes
// and items follow the kind directly, in one child list.
TEST(ParseFile, InnerAttributesThenItems) {
  check_shapes(parse_file, {
      {"", "(File)"},
      {"#![no_std] use a; fn f() {}",
       "(File (Attribute #! [no_std]) (ItemUse (Visibility) use a ;) (ItemFn (Visibility) (Signature fn f (Generics) "
       "(FnParams ( )) (ReturnType) (WhereClause)) (Block {})))"},
  });
}

// Each row carries its own parser because the same input can fail differently: `fn f() -> u8`
// lacks a `;` for parse_item but a `{` for parse_impl_item.
struct ErrorCase {
  grammar_test::ParseFn parser;
  grammar_test::ErrorCase expected;
};

// The number is the column, counted from 1, of the token that could not be accepted, not of the
// gap before it: `struct S { a: u8 b: u8 }` reports 18, where `b` stands. Rows whose input runs
// out use 0, as there is no token to point at.
TEST(ParseItem, ErrorsPointAtTheOffendingToken) {
  const ErrorCase cases[] = {
      {parse_item_trait, {"pub struct S;", "expected `trait`", 5}},
      {parse_item_trait, {"unsafe impl T for S {}", "expected `trait`", 8}},
      {parse_item_impl, {"impl !Tr S {}", "expected `for`", 10}},
      {parse_item_impl, {"impl Tr for S ;", "expected `{`", 15}},
      {parse_item_impl, {"trait T {}", "expected `impl`", 1}},
      {parse_item, {"let x = 1;", "expected item", 1}},
      {parse_item, {"pub x;", "expected item", 5}},
      {parse_item, {"async const fn f() {}", "expected `fn`", 7}},
      {parse_item, {"struct S { a: u8 b: u8 }", "expected `,`", 18}},
      {parse_item, {"enum E { A B }", "expected `,`", 12}},
      {parse_item, {"struct S<T> = T;", "expected `{`, `(` or `;`", 13}},
      {parse_item, {"extern crate;", "expected identifier", 13}},
      {parse_item, {"use;", "expected a use tree", 4}},
      {parse_item, {"fn f() -> u8", "unexpected end of input, expected `;`", 0}},
      {parse_item, {"m!()", "unexpected end of input, expected `;`", 0}},
      {parse_item, {"fn f(&self, x u8) {}", "expected `:`", 15}},
      {parse_impl_item, {"pub m!();", "expected impl item", 5}},
      {parse_impl_item, {"fn f() -> u8", "unexpected end of input, expected `{`", 0}},
      {parse_trait_item, {"struct S;", "expected trait item", 1}},
  };
  for (const ErrorCase& c : cases) grammar_test::expect_error(c.parser, c.expected, shape);
}

// Tries the deepest nesting that must still parse and the first that must not, so a limit that is
// off by one in either direction fails the test.
TEST(ParseItem, DeepNestingIsAnErrorNotACrash) {
  // Each module is one level of the parser's depth; the item's own is the
  // first.
  for (uint32_t depth : {kMaxParseDepth, kMaxParseDepth + 1}) {
    std::string text;
    // For a depth of 2 the finished text is `mod m { mod m { }}`. The braces balance and the
    // innermost module is empty, so nothing but the nesting itself can make the parse fail.
    for (uint32_t i = 0; i < depth; ++i) text += "mod m { ";
    text += std::string(depth, '}');
    grammar_test::Parsed parsed(text);
    // A lexer error would stop the parse for another reason, so the test ends here instead of
    // mistaking it for the depth limit.
    ASSERT_FALSE(parsed.lexed.error);
    // The result must be true at kMaxParseDepth and false one level deeper; the streamed depth
    // tells which of the two went wrong.
    EXPECT_EQ(parsed.run(parse_item), depth <= kMaxParseDepth) << depth;
    // A false result alone could come from some other parse error, so the message is compared too,
    // and only for the depth that is meant to fail.
    if (depth > kMaxParseDepth) {
      EXPECT_EQ(parsed.error.message, "nesting is too deep");
    }
  }
}

}  // namespace
}  // namespace pinfut
