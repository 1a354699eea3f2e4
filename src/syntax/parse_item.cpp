// Items, trait items, impl items, signatures and files.
//
// Every item starts the same way (outer attributes, then a visibility where
// the language has one); what follows is told apart by its leading keywords,
// most of which are contextual (`default`, `auto`, `union`, `safe`,
// `macro_rules`). The classification looks ahead without consuming, so each
// production then reads its tokens exactly once.
//
// Constructs that parse but do not fit their node's layout (a visibility on
// an impl block, a bodiless function item outside an extern block, an impl
// type with bounds, a decl-macro `macro`) are parsed with the ordinary
// grammar and then flattened into the matching `*Verbatim` node, so that the
// passes see raw tokens and printing still gives back the input.
#include "syntax/ast.h"
#include "syntax/item_start.h"
#include "syntax/parse_list.h"
#include "syntax/parser.h"

namespace pinfut {
namespace {

// Where an item stands: inside an extern block, a function without a body is
// a declaration (ItemFnDecl); anywhere else it is held as raw tokens.
enum class ItemPlace : uint8_t { Module, Foreign };

// Reads one element of a list into what the caller builds.
using ItemParseFn = bool (*)(ParseStream&);

// The next tokens of `input`, for the classification of item starts.
ItemLookahead item_lookahead(const ParseStream& input) {
  ItemLookahead ahead;
  input.peek_tokens(ahead.next, ItemLookahead::kTokens);
  return ahead;
}

ItemStart item_classify(const ParseStream& input) { return classify_item(item_lookahead(input)); }

bool item_peek_fn(const ParseStream& input) { return starts_fn(item_lookahead(input)); }

// The name an item declares. `try` is reserved from the 2018 edition on only
// for `try` blocks, and 2015-edition crates name modules and functions so;
// paths accept it too.
bool item_expect_name(ParseStream& input) {
  if (eat_keyword(input, Keyword::Try)) return true;
  return expect_ident(input);
}

// A name, or `_` where the grammar allows an unnamed item.
bool item_expect_name_or_underscore(ParseStream& input) {
  if (eat_keyword(input, Keyword::Underscore)) return true;
  return item_expect_name(input);
}

// A brace group parsed into a delimited node of `kind`: inner attributes,
// then `parse_one` until the group is exhausted.
bool item_parse_braced_list(ParseStream& input, NodeKind kind, ItemParseFn parse_one) {
  if (!input.peek_group(Delimiter::Brace)) return input.error("expected `{`");
  ParseStream::Group list = input.enter_group();
  if (!parse_inner_attributes(input)) return false;
  while (!input.is_empty()) {
    if (!parse_one(input)) return false;
  }
  input.finish_group(list, kind);
  return true;
}

bool item_parse_in(ParseStream& input, ItemPlace place);

bool item_parse_foreign_item(ParseStream& input) { return item_parse_in(input, ItemPlace::Foreign); }

// ---- Fields and variants -------------------------------------------------

// Field = Attribute* Visibility `unsafe`? IDENT `:` Type (`=` Expr)?   (named)
//       | Attribute* Visibility Type                                    (unnamed)
bool item_parse_field(ParseStream& input, bool named) {
  ParseStream::Marker field = input.start();
  if (!parse_outer_attributes(input) || !parse_visibility(input)) return false;
  if (named) {
    if (input.peek_keyword(Keyword::Unsafe) && input.peek_ident(1) && input.peek_punct(':', 2)) input.take();
    if (!item_expect_name(input) || !expect_punct(input, ':')) return false;
  }
  if (!parse_type(input)) return false;
  if (named && eat_punct(input, '=') && !parse_expr(input)) return false;
  input.finish(field, NodeKind::Field);
  return true;
}

bool item_parse_named_field(ParseStream& input) { return item_parse_field(input, true); }
bool item_parse_unnamed_field(ParseStream& input) { return item_parse_field(input, false); }

bool item_parse_fields_named(ParseStream& input) {
  if (!input.peek_group(Delimiter::Brace)) return input.error("expected `{`");
  return parse_comma_group(input, NodeKind::FieldsNamed, item_parse_named_field);
}

bool item_parse_fields_unnamed(ParseStream& input) {
  return parse_comma_group(input, NodeKind::FieldsUnnamed, item_parse_unnamed_field);
}

// Variant = Attribute* Visibility IDENT (FieldsNamed | FieldsUnnamed)? (`=` Expr)?
bool item_parse_variant(ParseStream& input) {
  ParseStream::Marker variant = input.start();
  if (!parse_outer_attributes(input) || !parse_visibility(input) || !item_expect_name(input)) return false;
  if (input.peek_group(Delimiter::Brace)) {
    if (!item_parse_fields_named(input)) return false;
  } else if (input.peek_group(Delimiter::Parenthesis)) {
    if (!item_parse_fields_unnamed(input)) return false;
  }
  if (eat_punct(input, '=') && !parse_expr(input)) return false;
  input.finish(variant, NodeKind::Variant);
  return true;
}

// `struct` IDENT Generics (WhereClause FieldsNamed | FieldsUnnamed WhereClause `;` | WhereClause `;`)
bool item_parse_struct(ParseStream& input, ParseStream::Marker item) {
  if (!expect_keyword(input, Keyword::Struct) || !item_expect_name(input) || !parse_generics(input)) return false;
  if (input.peek_group(Delimiter::Parenthesis)) {
    if (!item_parse_fields_unnamed(input) || !parse_where_clause(input) || !expect_punct(input, ';')) return false;
    input.finish(item, NodeKind::ItemStruct);
    return true;
  }
  if (!parse_where_clause(input)) return false;
  if (!eat_punct(input, ';')) {
    if (!input.peek_group(Delimiter::Brace)) return input.error("expected `{`, `(` or `;`");
    if (!item_parse_fields_named(input)) return false;
  }
  input.finish(item, NodeKind::ItemStruct);
  return true;
}

// `enum` IDENT Generics WhereClause Variants
bool item_parse_enum(ParseStream& input, ParseStream::Marker item) {
  if (!expect_keyword(input, Keyword::Enum) || !item_expect_name(input) || !parse_generics(input) ||
      !parse_where_clause(input)) {
    return false;
  }
  if (!input.peek_group(Delimiter::Brace)) return input.error("expected `{`");
  if (!parse_comma_group(input, NodeKind::Variants, item_parse_variant)) return false;
  input.finish(item, NodeKind::ItemEnum);
  return true;
}

// `union` IDENT Generics WhereClause FieldsNamed
bool item_parse_union(ParseStream& input, ParseStream::Marker item) {
  input.take();
  if (!item_expect_name(input) || !parse_generics(input) || !parse_where_clause(input) ||
      !item_parse_fields_named(input)) {
    return false;
  }
  input.finish(item, NodeKind::ItemUnion);
  return true;
}

// ---- Simple items ----------------------------------------------------------

// `extern` `crate` (IDENT | `self`) (`as` (IDENT | `_`))? `;`
bool item_parse_extern_crate(ParseStream& input, ParseStream::Marker item) {
  input.take(2);
  if (!eat_keyword(input, Keyword::SelfValue) && !item_expect_name(input)) return false;
  if (eat_keyword(input, Keyword::As) && !item_expect_name_or_underscore(input)) return false;
  if (!expect_punct(input, ';')) return false;
  input.finish(item, NodeKind::ItemExternCrate);
  return true;
}

// `use` USE-TREE `;`, the tree kept as raw tokens: no pass looks into it.
bool item_parse_use(ParseStream& input, ParseStream::Marker item) {
  input.take();
  if (input.peek_punct(';')) return input.error("expected a use tree");
  while (!input.is_empty() && !input.peek_punct(';')) input.take();
  if (!expect_punct(input, ';')) return false;
  input.finish(item, NodeKind::ItemUse);
  return true;
}

// (`unsafe` | `safe`)? `static` `mut`? IDENT `:` Type (`=` Expr)? `;`
bool item_parse_static(ParseStream& input, ParseStream::Marker item) {
  if (!eat_keyword(input, Keyword::Unsafe)) eat_keyword(input, Keyword::Safe);
  if (!expect_keyword(input, Keyword::Static)) return false;
  eat_keyword(input, Keyword::Mut);
  if (!item_expect_name(input) || !expect_punct(input, ':') || !parse_type(input)) return false;
  if (eat_punct(input, '=') && !parse_expr(input)) return false;
  if (!expect_punct(input, ';')) return false;
  input.finish(item, NodeKind::ItemStatic);
  return true;
}

// `const` (IDENT | `_`) Generics `:` Type (`=` Expr)? WhereClause `;`
// Shared by module, trait and impl constants; says in `has_value` whether
// `= Expr` was there. The caller makes the node.
bool item_parse_const_rest(ParseStream& input, bool& has_value) {
  if (!expect_keyword(input, Keyword::Const) || !item_expect_name_or_underscore(input) || !parse_generics(input) ||
      !expect_punct(input, ':') || !parse_type(input)) {
    return false;
  }
  has_value = eat_punct(input, '=');
  if (has_value && !parse_expr(input)) return false;
  return parse_where_clause(input) && expect_punct(input, ';');
}

// What a `type` item had, for the layouts that allow less than the grammar.
struct ItemTypeShape {
  bool has_bounds = false;
  bool has_value = false;
};

// `type` IDENT Generics (`:` Bounds?)? WhereClause (`=` Type)? WhereClause `;`
// The caller makes the node.
bool item_parse_type_rest(ParseStream& input, ItemTypeShape& shape) {
  if (!expect_keyword(input, Keyword::Type) || !item_expect_name(input) || !parse_generics(input)) return false;
  shape.has_bounds = eat_punct(input, ':');
  if (shape.has_bounds && !input.peek_keyword(Keyword::Where) && !input.peek_punct('=') && !input.peek_punct(';') &&
      !parse_bounds(input, true)) {
    return false;
  }
  if (!parse_where_clause(input)) return false;
  shape.has_value = eat_punct(input, '=');
  if (shape.has_value && !parse_type(input)) return false;
  return parse_where_clause(input) && expect_punct(input, ';');
}

// A macro invocation in item position: PATH `!` IDENT? GROUP, then `;`
// unless the body is braced.
bool item_parse_macro(ParseStream& input, ParseStream::Marker item, NodeKind kind, std::string_view expected) {
  ParseStream::Checkpoint before = input.checkpoint();
  ParseStream::Marker mac = input.start();
  if (!parse_path(input, PathStyle::Mod) || !input.peek_punct('!')) {
    input.rewind(before);
    return input.error(expected);
  }
  if (!parse_macro_after_path(input, mac)) return false;
  TokenId body = ast::Macro(input.tree(), input.last_built()).body();
  if (input.tree().token(body).is_group(Delimiter::Brace)) {
    eat_punct(input, ';');
  } else if (!expect_punct(input, ';')) {
    return false;
  }
  input.finish(item, kind);
  return true;
}

// `macro` IDENT GROUP? `{...}`: declarative macros 2.0, kept raw.
bool item_parse_decl_macro(ParseStream& input, ParseStream::Marker item) {
  input.take(2);
  if (input.peek_group(Delimiter::Parenthesis)) input.take();
  if (!input.peek_group(Delimiter::Brace)) return input.error("expected `{`");
  input.take();
  input.finish_raw(item, NodeKind::ItemVerbatim);
  return true;
}

// ---- Modules and extern blocks ---------------------------------------------

// `unsafe`? `mod` IDENT (`;` | ModItems)
bool item_parse_mod(ParseStream& input, ParseStream::Marker item) {
  eat_keyword(input, Keyword::Unsafe);
  if (!expect_keyword(input, Keyword::Mod) || !item_expect_name(input)) return false;
  if (!eat_punct(input, ';') && !item_parse_braced_list(input, NodeKind::ModItems, parse_item)) return false;
  input.finish(item, NodeKind::ItemMod);
  return true;
}

// `extern` STRING?
void item_parse_abi(ParseStream& input) {
  ParseStream::Marker abi = input.start();
  input.take();
  if (input.peek_literal()) input.take();
  input.finish(abi, NodeKind::Abi);
}

// `unsafe`? Abi ForeignItems
bool item_parse_foreign_mod(ParseStream& input, ParseStream::Marker item) {
  eat_keyword(input, Keyword::Unsafe);
  item_parse_abi(input);
  if (!item_parse_braced_list(input, NodeKind::ForeignItems, item_parse_foreign_item)) return false;
  input.finish(item, NodeKind::ItemForeignMod);
  return true;
}

// Signature (Block | `;`): a body makes an ItemFn; without one, a foreign
// function is an ItemFnDecl and anything else is kept raw.
bool item_parse_fn(ParseStream& input, ParseStream::Marker item, ItemPlace place) {
  if (!parse_signature(input)) return false;
  if (peek_block(input)) {
    if (!parse_block(input)) return false;
    input.finish(item, NodeKind::ItemFn);
    return true;
  }
  if (!expect_punct(input, ';')) return false;
  if (place == ItemPlace::Foreign) {
    input.finish(item, NodeKind::ItemFnDecl);
  } else {
    input.finish_raw(item, NodeKind::ItemVerbatim);
  }
  return true;
}

// ---- Traits and impls --------------------------------------------------------

// After `trait IDENT Generics`: `=` Bounds? WhereClause `;`
bool item_parse_trait_alias_rest(ParseStream& input, ParseStream::Marker item) {
  input.take();
  if (!input.peek_keyword(Keyword::Where) && !input.peek_punct(';') && !parse_bounds(input, true)) return false;
  if (!parse_where_clause(input) || !expect_punct(input, ';')) return false;
  input.finish(item, NodeKind::ItemTraitAlias);
  return true;
}

// After attributes and visibility: `unsafe`? `auto`? `trait` IDENT Generics
//   ((`:` Bounds?)? WhereClause TraitItems | `=` Bounds? WhereClause `;`)
bool item_parse_trait_rest(ParseStream& input, ParseStream::Marker item) {
  bool qualified = eat_keyword(input, Keyword::Unsafe);
  if (input.peek_keyword(Keyword::Auto) && input.peek_keyword(Keyword::Trait, 1)) {
    qualified = eat_keyword(input, Keyword::Auto);
  }
  if (!expect_keyword(input, Keyword::Trait) || !item_expect_name(input) || !parse_generics(input)) return false;
  if (!qualified && input.peek_punct('=')) return item_parse_trait_alias_rest(input, item);
  if (eat_punct(input, ':') && !input.peek_keyword(Keyword::Where) && !input.peek_group(Delimiter::Brace) &&
      !parse_bounds(input, true)) {
    return false;
  }
  if (!parse_where_clause(input) || !item_parse_braced_list(input, NodeKind::TraitItems, parse_trait_item)) {
    return false;
  }
  input.finish(item, NodeKind::ItemTrait);
  return true;
}

// `impl <` opens generic parameters unless it starts a qualified self type
// (`impl <T as Tr>::Assoc {}`): parameters begin with `>`, `#`, `const`, or
// a name or lifetime followed by `>`, `,`, `:` or `=`.
bool item_impl_has_generics(const ParseStream& input) {
  if (!input.peek_punct('<')) return false;
  if (input.peek_punct('>', 1) || input.peek_punct('#', 1) || input.peek_keyword(Keyword::Const, 1)) return true;
  size_t after = 0;
  if (input.peek_lifetime(1)) {
    after = 3;
  } else if (input.peek_ident(1)) {
    after = 2;
  } else {
    return false;
  }
  return input.peek_punct('>', after) || input.peek_punct(',', after) || input.peek_punct('=', after) ||
         (input.peek_punct(':', after) && !input.peek_op(Operator::PathSep, after));
}

// The part between the generics and the where clause:
//   (`const`? `!`? Path `for`)? Type
// A trait is there when `for` follows the first type-like thing, which is
// then read again as a path. `!` right before the body is the never type
// (`impl ! {}`). `fits` is false for a negative or const inherent impl
// (`impl !Tr {}`, `impl !! {}`), which parses but has no layout.
bool item_parse_impl_header(ParseStream& input, bool& fits) {
  bool qualified = eat_keyword(input, Keyword::Const);
  if (input.peek_punct('!') && !input.peek_group(Delimiter::Brace, 1) && !input.peek_keyword(Keyword::Where, 1)) {
    input.take();
    qualified = true;
  }
  ParseStream::Checkpoint before = input.checkpoint();
  if (!parse_type(input)) return false;
  if (!input.peek_keyword(Keyword::For)) {
    if (qualified && !input.peek_group(Delimiter::Brace) && !input.peek_keyword(Keyword::Where)) {
      return input.error("expected `for`");
    }
    fits = !qualified;
    return true;
  }
  input.rewind(before);
  fits = true;
  return parse_path(input, PathStyle::Type) && expect_keyword(input, Keyword::For) && parse_type(input);
}

// `default`? `unsafe`? `impl` Generics (`const`? `!`? Path `for`)? Type WhereClause ImplItems
bool item_parse_impl_after_attrs(ParseStream& input, ParseStream::Marker item) {
  if (input.peek_keyword(Keyword::Default) &&
      (input.peek_keyword(Keyword::Impl, 1) || input.peek_keyword(Keyword::Unsafe, 1))) {
    input.take();
  }
  eat_keyword(input, Keyword::Unsafe);
  if (!expect_keyword(input, Keyword::Impl)) return false;
  if (item_impl_has_generics(input)) {
    if (!parse_generics(input)) return false;
  } else {
    input.finish(input.start(), NodeKind::Generics);
  }
  bool fits = true;
  if (!item_parse_impl_header(input, fits) || !parse_where_clause(input) ||
      !item_parse_braced_list(input, NodeKind::ImplItems, parse_impl_item)) {
    return false;
  }
  input.finish(item, NodeKind::ItemImpl);
  if (!fits) input.finish_raw(item, NodeKind::ItemVerbatim);
  return true;
}

// ---- Item dispatch -----------------------------------------------------------

// The item `start` begins, its attributes (and, where its layout has one,
// its Visibility slot) built at `item`.
bool item_parse_start(ParseStream& input, ParseStream::Marker item, ItemStart start, ItemPlace place) {
  bool has_value = false;
  ItemTypeShape shape;
  switch (start) {
    case ItemStart::ExternCrate:
      return item_parse_extern_crate(input, item);
    case ItemStart::Use:
      return item_parse_use(input, item);
    case ItemStart::Static:
      return item_parse_static(input, item);
    case ItemStart::Const:
      if (!item_parse_const_rest(input, has_value)) return false;
      input.finish(item, NodeKind::ItemConst);
      return true;
    case ItemStart::Fn:
      return item_parse_fn(input, item, place);
    case ItemStart::Mod:
      return item_parse_mod(input, item);
    case ItemStart::TypeAlias:
      if (!item_parse_type_rest(input, shape)) return false;
      input.finish(item, NodeKind::ItemType);
      return true;
    case ItemStart::Struct:
      return item_parse_struct(input, item);
    case ItemStart::Enum:
      return item_parse_enum(input, item);
    case ItemStart::Union:
      return item_parse_union(input, item);
    case ItemStart::Trait:
      return item_parse_trait_rest(input, item);
    case ItemStart::DeclMacro:
      return item_parse_decl_macro(input, item);
    case ItemStart::Impl:
      return item_parse_impl_after_attrs(input, item);
    case ItemStart::ForeignMod:
      return item_parse_foreign_mod(input, item);
    case ItemStart::MacroCall:
      return item_parse_macro(input, item, NodeKind::ItemMacro, "expected item");
    case ItemStart::Unknown:
      break;
  }
  return input.error("expected item");
}

// A visibility is read before the item is classified; where the item's
// layout has no slot for it, the whole item is kept raw.
bool item_parse_in(ParseStream& input, ItemPlace place) {
  PINFUT_NEST(input);
  ParseStream::Marker item = input.start();
  if (!parse_outer_attributes(input)) return false;
  // Only `pub` starts a visibility: without one, the (empty) slot is made
  // where the layout has one, and nothing is built otherwise.
  bool has_visibility = input.peek_keyword(Keyword::Pub);
  if (has_visibility && !parse_visibility(input)) return false;
  ItemStart start = item_classify(input);
  if (has_visibility_slot(start)) {
    if (!has_visibility && !parse_visibility(input)) return false;
    return item_parse_start(input, item, start, place);
  }
  if (!item_parse_start(input, item, start, place)) return false;
  if (has_visibility) input.finish_raw(item, NodeKind::ItemVerbatim);
  return true;
}

// ---- Signatures --------------------------------------------------------------

// `self`, `mut self`, `&self`, `&mut self`, `&'a self`, `&'a mut self`, the
// last two forms of which may carry `: Type`. `self::x` is a path, not one.
bool item_peek_receiver(const ParseStream& input) {
  size_t at = 0;
  if (input.peek_punct('&')) {
    at = 1;
    if (input.peek_lifetime(at)) at += 2;
    if (input.peek_keyword(Keyword::Mut, at)) ++at;
  } else if (input.peek_keyword(Keyword::Mut)) {
    at = 1;
  }
  return input.peek_keyword(Keyword::SelfValue, at) && !input.peek_op(Operator::PathSep, at + 1);
}

// Receiver = Attribute* (`&` Lifetime? `mut`? `self` | `mut`? `self` (`:` Type)?)
// The attributes are built at `param`.
bool item_parse_receiver(ParseStream& input, ParseStream::Marker param) {
  if (eat_punct(input, '&')) {
    if (input.peek_lifetime() && !parse_lifetime(input)) return false;
    eat_keyword(input, Keyword::Mut);
    input.take();
  } else {
    eat_keyword(input, Keyword::Mut);
    input.take();
    if (eat_punct(input, ':') && !parse_type(input)) return false;
  }
  input.finish(param, NodeKind::Receiver);
  return true;
}

// A bare type as a parameter (trait methods of the 2015 edition, `fn
// f(u8);`), finished as an FnArg at `param` and reported in `anonymous`;
// false, with nothing consumed, when the parameter is no bare type.
bool item_parse_anonymous_param(ParseStream& input, ParseStream::Marker param, bool* anonymous) {
  ParseStream::Checkpoint before = input.checkpoint();
  if (parse_type(input) && (input.is_empty() || input.peek_punct(','))) {
    *anonymous = true;
    input.finish(param, NodeKind::FnArg);
    return true;
  }
  input.rewind(before);
  return false;
}

bool item_finish_variadic(ParseStream& input, ParseStream::Marker param) {
  input.take_op(Operator::DotDotDot);
  input.finish(param, NodeKind::Variadic);
  return true;
}

// FnParam = Receiver | Attribute* Pat `:` Type | Attribute* (Pat `:`)? `...`
// Where `anonymous` is given, a bare type is accepted too and reported
// there; such a parameter has no node of its own, so the caller keeps the
// whole item raw.
bool item_parse_fn_param(ParseStream& input, bool* anonymous) {
  ParseStream::Marker param = input.start();
  if (!parse_outer_attributes(input)) return false;
  if (item_peek_receiver(input)) return item_parse_receiver(input, param);
  if (input.peek_op(Operator::DotDotDot)) return item_finish_variadic(input, param);
  if (anonymous != nullptr && item_parse_anonymous_param(input, param, anonymous)) return true;
  if (!parse_pat_no_top_alt(input) || !expect_punct(input, ':')) return false;
  if (input.peek_op(Operator::DotDotDot)) return item_finish_variadic(input, param);
  if (!parse_type(input)) return false;
  input.finish(param, NodeKind::FnArg);
  return true;
}

// FnParams = `(` (FnParam (`,` FnParam)* `,`?)? `)`
bool item_parse_fn_params(ParseStream& input, bool* anonymous) {
  if (!input.peek_group(Delimiter::Parenthesis)) return input.error("expected `(`");
  return parse_comma_group(input, NodeKind::FnParams,
                           [anonymous](ParseStream& s) { return item_parse_fn_param(s, anonymous); });
}

// `const`? `async`? `unsafe`? `safe`? Abi? `fn` IDENT Generics FnParams ReturnType WhereClause
bool item_parse_signature(ParseStream& input, bool* anonymous) {
  static constexpr Keyword kQualifiers[] = {Keyword::Const, Keyword::Async, Keyword::Unsafe, Keyword::Safe};
  ParseStream::Marker sig = input.start();
  for (Keyword qualifier : kQualifiers) eat_keyword(input, qualifier);
  if (input.peek_keyword(Keyword::Extern)) item_parse_abi(input);
  if (!expect_keyword(input, Keyword::Fn) || !item_expect_name(input) || !parse_generics(input) ||
      !item_parse_fn_params(input, anonymous) || !parse_return_type(input) || !parse_where_clause(input)) {
    return false;
  }
  input.finish(sig, NodeKind::Signature);
  return true;
}

// ---- Trait and impl items ---------------------------------------------------

// TraitItemFn = Attribute* Signature (Block | `;`)
bool item_parse_trait_fn(ParseStream& input, ParseStream::Marker item) {
  bool anonymous = false;
  if (!item_parse_signature(input, &anonymous)) return false;
  if (peek_block(input)) {
    if (!parse_block(input)) return false;
  } else if (!expect_punct(input, ';')) {
    return false;
  }
  input.finish(item, NodeKind::TraitItemFn);
  if (anonymous) input.finish_raw(item, NodeKind::TraitItemVerbatim);
  return true;
}

// The trait item after its attributes.
bool item_parse_trait_item_rest(ParseStream& input, ParseStream::Marker item) {
  if (item_peek_fn(input)) return item_parse_trait_fn(input, item);
  if (input.peek_keyword(Keyword::Const)) {
    bool has_value = false;
    if (!item_parse_const_rest(input, has_value)) return false;
    input.finish(item, NodeKind::TraitItemConst);
    return true;
  }
  if (input.peek_keyword(Keyword::Type)) {
    ItemTypeShape shape;
    if (!item_parse_type_rest(input, shape)) return false;
    input.finish(item, NodeKind::TraitItemType);
    return true;
  }
  return item_parse_macro(input, item, NodeKind::TraitItemMacro, "expected trait item");
}

// ImplItemFn = Attribute* Visibility `default`? Signature (Block | `;`)
bool item_parse_impl_fn(ParseStream& input, ParseStream::Marker item) {
  if (!parse_signature(input)) return false;
  if (!eat_punct(input, ';') && !parse_block(input)) return false;
  input.finish(item, NodeKind::ImplItemFn);
  return true;
}

// The impl item after its attributes, visibility and `default`.
bool item_parse_impl_item_rest(ParseStream& input, ParseStream::Marker item) {
  if (item_peek_fn(input)) return item_parse_impl_fn(input, item);
  if (input.peek_keyword(Keyword::Const)) {
    bool has_value = false;
    if (!item_parse_const_rest(input, has_value)) return false;
    if (has_value) {
      input.finish(item, NodeKind::ImplItemConst);
    } else {
      input.finish_raw(item, NodeKind::ImplItemVerbatim);
    }
    return true;
  }
  if (input.peek_keyword(Keyword::Type)) {
    ItemTypeShape shape;
    if (!item_parse_type_rest(input, shape)) return false;
    if (shape.has_bounds || !shape.has_value) {
      input.finish_raw(item, NodeKind::ImplItemVerbatim);
    } else {
      input.finish(item, NodeKind::ImplItemType);
    }
    return true;
  }
  return input.error("expected impl item");
}

// An item fragment (`$i:item`) the splice pass kept grouped reads as the
// items it holds; nothing but items stands where an item goes.
bool item_parse_fragment(ParseStream& input, bool (*parse)(ParseStream&)) {
  PINFUT_NEST(input);
  ParseStream::Group fragment = input.enter_group();
  while (!input.is_empty()) {
    if (!parse(input)) return false;
  }
  input.leave_group(fragment);
  return true;
}

// `default` as a keyword, not the start of a path such as `default!()`.
bool item_peek_default_keyword(const ParseStream& input) {
  return input.peek_keyword(Keyword::Default) && input.peek_ident(1);
}

}  // namespace

// File = Attribute* (inner) Item*
bool parse_file(ParseStream& input) {
  ParseStream::Marker file = input.start();
  if (!parse_inner_attributes(input)) return false;
  while (!input.is_empty()) {
    if (!parse_item(input)) return false;
  }
  input.finish(file, NodeKind::File);
  return true;
}

bool parse_item(ParseStream& input) {
  if (input.peek_group(Delimiter::None)) return item_parse_fragment(input, parse_item);
  return item_parse_in(input, ItemPlace::Module);
}

// TraitItem = Attribute* (TraitItemFn | TraitItemConst | TraitItemType | TraitItemMacro)
// A visibility is no part of any of them; an item with one is kept raw.
bool parse_trait_item(ParseStream& input) {
  PINFUT_NEST(input);
  if (input.peek_group(Delimiter::None)) return item_parse_fragment(input, parse_trait_item);
  ParseStream::Marker item = input.start();
  if (!parse_outer_attributes(input)) return false;
  bool has_visibility = input.peek_keyword(Keyword::Pub);
  if (!has_visibility && !item_peek_default_keyword(input)) return item_parse_trait_item_rest(input, item);
  if (has_visibility && !parse_visibility(input)) return false;
  if (item_peek_default_keyword(input)) input.take();
  if (!item_parse_trait_item_rest(input, item)) return false;
  input.finish_raw(item, NodeKind::TraitItemVerbatim);
  return true;
}

// ImplItem = Attribute* (Visibility `default`? (fn | const | type) | Macro `;`?)
bool parse_impl_item(ParseStream& input) {
  PINFUT_NEST(input);
  if (input.peek_group(Delimiter::None)) return item_parse_fragment(input, parse_impl_item);
  ParseStream::Marker item = input.start();
  if (!parse_outer_attributes(input)) return false;
  if (!input.peek_keyword(Keyword::Pub) && !item_peek_default_keyword(input) && !item_peek_fn(input) &&
      !input.peek_keyword(Keyword::Const) && !input.peek_keyword(Keyword::Type)) {
    return item_parse_macro(input, item, NodeKind::ImplItemMacro, "expected impl item");
  }
  if (!parse_visibility(input)) return false;
  if (item_peek_default_keyword(input)) input.take();
  return item_parse_impl_item_rest(input, item);
}

bool parse_signature(ParseStream& input) { return item_parse_signature(input, nullptr); }

bool parse_item_trait(ParseStream& input) {
  ParseStream::Marker item = input.start();
  if (!parse_outer_attributes(input) || !parse_visibility(input)) return false;
  return item_parse_trait_rest(input, item);
}

bool parse_item_impl(ParseStream& input) {
  ParseStream::Marker item = input.start();
  if (!parse_outer_attributes(input)) return false;
  return item_parse_impl_after_attrs(input, item);
}

}  // namespace pinfut
