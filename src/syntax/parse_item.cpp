// Items, trait items, impl items, signatures and files.
//
// Every item starts the same way (outer attributes, then a visibility where
// the language has one); what follows is told apart by its leading keywords,
// most of which are contextual (`default`, `auto`, `union`, `safe`,
// `macro_rules`). The classification looks ahead without consuming, so each
// production then reads its tokens exactly once.
//
// Constructs that parse but do not fit their node's layout (a visibility on
// an impl block, a bodiless function outside an extern block, an impl type
// with bounds, a decl-macro `macro`) are parsed with the ordinary grammar and
// then flattened into the matching `*Verbatim` node, so that the passes see
// raw tokens and printing still gives back the input.
#include <utility>

#include "syntax/parser.h"
#include "syntax/print.h"

namespace pinfut {
namespace {

// Where an item stands: inside an extern block, a function without a body is
// a declaration (ItemFnDecl); anywhere else it is held as raw tokens.
enum class ItemPlace : uint8_t { Module, Foreign };

enum class ItemStart : uint8_t {
  ExternCrate,
  Use,
  Static,
  Const,
  Fn,
  Mod,
  ForeignMod,
  TypeAlias,
  Struct,
  Enum,
  Union,
  Trait,
  Impl,
  DeclMacro,
  MacroCall,
  Unknown,
};

bool item_peek_fn_qualifier(const ParseStream& input, size_t ahead) {
  return input.peek_ident("const", ahead) || input.peek_ident("async", ahead) ||
         input.peek_ident("unsafe", ahead) || input.peek_ident("safe", ahead);
}

// Whether a function signature starts `ahead` tokens on: qualifiers in any
// order (the signature parser enforces the order), an optional ABI, `fn`.
bool item_peek_fn(const ParseStream& input, size_t ahead = 0) {
  while (item_peek_fn_qualifier(input, ahead)) ++ahead;
  if (input.peek_ident("extern", ahead)) {
    ++ahead;
    if (input.peek_literal(ahead)) ++ahead;
  }
  return input.peek_ident("fn", ahead);
}

// A path that may start a macro invocation: `name`, `::name`, `a::b`,
// `$crate::name` arrives as an ident too.
bool item_peek_macro_path(const ParseStream& input) {
  return input.peek_any_ident() || input.peek_op("::");
}

// An identifier that can name an item: raw, or no keyword.
bool item_peek_name(const ParseStream& input, size_t ahead) {
  const TokenTree* t = input.peek(ahead);
  return t != nullptr && t->is_ident() && (t->raw || !is_keyword(t->text));
}

// `extern "abi"? {`
bool item_peek_foreign_mod(const ParseStream& input, size_t ahead) {
  if (!input.peek_ident("extern", ahead)) return false;
  if (input.peek_literal(ahead + 1)) ++ahead;
  return input.peek_group(Delimiter::Brace, ahead + 1);
}

// The cases after `unsafe`: `unsafe impl`, `unsafe trait`, `unsafe auto
// trait`, `unsafe mod`, `unsafe extern {`, `unsafe static` (extern blocks).
ItemStart item_classify_unsafe(const ParseStream& input) {
  if (input.peek_ident("impl", 1)) return ItemStart::Impl;
  if (input.peek_ident("trait", 1) || (input.peek_ident("auto", 1) && input.peek_ident("trait", 2))) {
    return ItemStart::Trait;
  }
  if (input.peek_ident("mod", 1)) return ItemStart::Mod;
  if (item_peek_foreign_mod(input, 1)) return ItemStart::ForeignMod;
  if (input.peek_ident("static", 1)) return ItemStart::Static;
  return ItemStart::Unknown;
}

ItemStart item_classify(const ParseStream& input) {
  if (item_peek_fn(input)) return ItemStart::Fn;
  const TokenTree* t = input.peek();
  if (t == nullptr) return ItemStart::Unknown;
  if (t->is_ident() && !t->raw) {
    const std::string& word = t->text;
    if (word == "extern") {
      if (input.peek_ident("crate", 1)) return ItemStart::ExternCrate;
      return item_peek_foreign_mod(input, 0) ? ItemStart::ForeignMod : ItemStart::Unknown;
    }
    if (word == "unsafe") return item_classify_unsafe(input);
    if (word == "use") return ItemStart::Use;
    // `static ||` and `const {` begin expressions (closures, inline consts).
    if (word == "static" && (input.peek_ident("mut", 1) || (input.peek_any_ident(1) && input.peek_punct(':', 2)))) {
      return ItemStart::Static;
    }
    if (word == "const" && input.peek_any_ident(1) && !input.peek_ident("move", 1)) return ItemStart::Const;
    if (word == "mod") return ItemStart::Mod;
    if (word == "type") return ItemStart::TypeAlias;
    if (word == "struct") return ItemStart::Struct;
    if (word == "enum") return ItemStart::Enum;
    if (word == "trait") return ItemStart::Trait;
    if (word == "impl") return ItemStart::Impl;
    if (word == "safe" && input.peek_ident("static", 1)) return ItemStart::Static;
    if (word == "auto" && input.peek_ident("trait", 1)) return ItemStart::Trait;
    if (word == "default" && (input.peek_ident("impl", 1) ||
                              (input.peek_ident("unsafe", 1) && input.peek_ident("impl", 2)))) {
      return ItemStart::Impl;
    }
    if (word == "union" && item_peek_name(input, 1)) return ItemStart::Union;
    if (word == "macro" && input.peek_any_ident(1)) return ItemStart::DeclMacro;
  }
  return item_peek_macro_path(input) ? ItemStart::MacroCall : ItemStart::Unknown;
}

// Turns a parsed node into a verbatim node of the same tokens, one leaf per
// token tree.
Node item_flatten(NodeKind kind, const Node& parsed) {
  TokenStream tokens = print(parsed);
  Node out(kind);
  out.children.reserve(tokens.size());
  for (TokenTree& t : tokens) out.push(std::move(t));
  return out;
}

// Puts a visibility back after the attributes of a node whose layout has no
// room for it, and flattens the result.
Node item_flatten_with_visibility(NodeKind kind, Node node, Node visibility) {
  size_t at = 0;
  while (at < node.children.size() && node.children[at].is(NodeKind::Attribute)) ++at;
  node.children.insert(node.children.begin() + static_cast<std::ptrdiff_t>(at), std::move(visibility));
  return item_flatten(kind, node);
}

// The name an item declares. `try` is reserved from the 2018 edition on only
// for `try` blocks, and 2015-edition crates name modules and functions so;
// paths accept it too.
Result<Ok> item_expect_name(ParseStream& input, Node& into) {
  if (input.peek_ident("try")) {
    into.push(input.take());
    return Ok{};
  }
  return expect_ident(input, into);
}

// A name, or `_` where the grammar allows an unnamed item.
Result<Ok> item_expect_name_or_underscore(ParseStream& input, Node& into) {
  if (input.peek_ident("_") || input.peek_punct('_')) {
    into.push(input.take());
    return Ok{};
  }
  return item_expect_name(input, into);
}

// A brace group parsed into a delimited node of `kind`: inner attributes,
// then `parse_one` until the group is exhausted.
template <class ParseOne>
Result<Node> item_parse_braced_list(ParseStream& input, NodeKind kind, ParseOne parse_one) {
  if (!input.peek_group(Delimiter::Brace)) return input.error("expected `{`");
  const TokenTree& group = input.advance();
  Node list = Node::group(kind, Delimiter::Brace, group.span);
  ParseStream content = input.enter_group(group);
  PINFUT_CHECK(parse_inner_attributes(content, list));
  while (!content.is_empty()) {
    PINFUT_TRY(Node one, parse_one(content));
    list.push(std::move(one));
  }
  return list;
}

// A delimited list `( a, b, c, )` of nodes read by `parse_one`, separated by
// commas, a trailing comma allowed.
template <class ParseOne>
Result<Node> item_parse_comma_list(ParseStream& input, NodeKind kind, Delimiter delimiter, ParseOne parse_one) {
  const TokenTree& group = input.advance();
  Node list = Node::group(kind, delimiter, group.span);
  ParseStream content = input.enter_group(group);
  while (!content.is_empty()) {
    PINFUT_TRY(Node one, parse_one(content));
    list.push(std::move(one));
    if (content.is_empty()) break;
    PINFUT_CHECK(expect_punct(content, ',', list));
  }
  return list;
}

Result<Node> item_parse_in(ParseStream& input, ItemPlace place);

// ---- Fields and variants -------------------------------------------------

// Field = Attribute* Visibility `unsafe`? IDENT `:` Type (`=` Expr)?   (named)
//       | Attribute* Visibility Type                                    (unnamed)
Result<Node> item_parse_field(ParseStream& input, bool named) {
  Node field(NodeKind::Field);
  PINFUT_CHECK(parse_outer_attributes(input, field));
  PINFUT_TRY(Node vis, parse_visibility(input));
  field.push(std::move(vis));
  if (named) {
    if (input.peek_ident("unsafe") && input.peek_any_ident(1) && input.peek_punct(':', 2)) field.push(input.take());
    PINFUT_CHECK(item_expect_name(input, field));
    PINFUT_CHECK(expect_punct(input, ':', field));
  }
  PINFUT_TRY(Node type, parse_type(input));
  field.push(std::move(type));
  if (named && eat_punct(input, '=', field)) {
    PINFUT_TRY(Node value, parse_expr(input));
    field.push(std::move(value));
  }
  return field;
}

Result<Node> item_parse_fields_named(ParseStream& input) {
  if (!input.peek_group(Delimiter::Brace)) return input.error("expected `{`");
  return item_parse_comma_list(input, NodeKind::FieldsNamed, Delimiter::Brace,
                               [](ParseStream& s) { return item_parse_field(s, true); });
}

Result<Node> item_parse_fields_unnamed(ParseStream& input) {
  return item_parse_comma_list(input, NodeKind::FieldsUnnamed, Delimiter::Parenthesis,
                               [](ParseStream& s) { return item_parse_field(s, false); });
}

// Variant = Attribute* Visibility IDENT (FieldsNamed | FieldsUnnamed)? (`=` Expr)?
Result<Node> item_parse_variant(ParseStream& input) {
  Node variant(NodeKind::Variant);
  PINFUT_CHECK(parse_outer_attributes(input, variant));
  PINFUT_TRY(Node vis, parse_visibility(input));
  variant.push(std::move(vis));
  PINFUT_CHECK(item_expect_name(input, variant));
  if (input.peek_group(Delimiter::Brace)) {
    PINFUT_TRY(Node fields, item_parse_fields_named(input));
    variant.push(std::move(fields));
  } else if (input.peek_group(Delimiter::Parenthesis)) {
    PINFUT_TRY(Node fields, item_parse_fields_unnamed(input));
    variant.push(std::move(fields));
  }
  if (eat_punct(input, '=', variant)) {
    PINFUT_TRY(Node discriminant, parse_expr(input));
    variant.push(std::move(discriminant));
  }
  return variant;
}

// `struct` IDENT Generics (WhereClause FieldsNamed | FieldsUnnamed WhereClause `;` | WhereClause `;`)
Result<Node> item_parse_struct(ParseStream& input, Node item) {
  item.kind = NodeKind::ItemStruct;
  PINFUT_CHECK(expect_keyword(input, "struct", item));
  PINFUT_CHECK(item_expect_name(input, item));
  PINFUT_TRY(Node generics, parse_generics(input));
  item.push(std::move(generics));
  if (input.peek_group(Delimiter::Parenthesis)) {
    PINFUT_TRY(Node fields, item_parse_fields_unnamed(input));
    item.push(std::move(fields));
    PINFUT_TRY(Node where, parse_where_clause(input));
    item.push(std::move(where));
    PINFUT_CHECK(expect_punct(input, ';', item));
    return item;
  }
  PINFUT_TRY(Node where, parse_where_clause(input));
  item.push(std::move(where));
  if (eat_punct(input, ';', item)) return item;
  if (!input.peek_group(Delimiter::Brace)) return input.error("expected `{`, `(` or `;`");
  PINFUT_TRY(Node fields, item_parse_fields_named(input));
  item.push(std::move(fields));
  return item;
}

// `enum` IDENT Generics WhereClause Variants
Result<Node> item_parse_enum(ParseStream& input, Node item) {
  item.kind = NodeKind::ItemEnum;
  PINFUT_CHECK(expect_keyword(input, "enum", item));
  PINFUT_CHECK(item_expect_name(input, item));
  PINFUT_TRY(Node generics, parse_generics(input));
  item.push(std::move(generics));
  PINFUT_TRY(Node where, parse_where_clause(input));
  item.push(std::move(where));
  if (!input.peek_group(Delimiter::Brace)) return input.error("expected `{`");
  PINFUT_TRY(Node variants, item_parse_comma_list(input, NodeKind::Variants, Delimiter::Brace, item_parse_variant));
  item.push(std::move(variants));
  return item;
}

// `union` IDENT Generics WhereClause FieldsNamed
Result<Node> item_parse_union(ParseStream& input, Node item) {
  item.kind = NodeKind::ItemUnion;
  item.push(input.take());
  PINFUT_CHECK(item_expect_name(input, item));
  PINFUT_TRY(Node generics, parse_generics(input));
  item.push(std::move(generics));
  PINFUT_TRY(Node where, parse_where_clause(input));
  item.push(std::move(where));
  PINFUT_TRY(Node fields, item_parse_fields_named(input));
  item.push(std::move(fields));
  return item;
}

// ---- Simple items ----------------------------------------------------------

// `extern` `crate` (IDENT | `self`) (`as` (IDENT | `_`))? `;`
Result<Node> item_parse_extern_crate(ParseStream& input, Node item) {
  item.kind = NodeKind::ItemExternCrate;
  input.take_into(item, 2);
  if (!eat_keyword(input, "self", item)) PINFUT_CHECK(item_expect_name(input, item));
  if (eat_keyword(input, "as", item)) PINFUT_CHECK(item_expect_name_or_underscore(input, item));
  PINFUT_CHECK(expect_punct(input, ';', item));
  return item;
}

// `use` USE-TREE `;`, the tree kept as raw tokens: no pass looks into it.
Result<Node> item_parse_use(ParseStream& input, Node item) {
  item.kind = NodeKind::ItemUse;
  item.push(input.take());
  if (input.peek_punct(';')) return input.error("expected a use tree");
  while (!input.is_empty() && !input.peek_punct(';')) item.push(input.take());
  PINFUT_CHECK(expect_punct(input, ';', item));
  return item;
}

// (`unsafe` | `safe`)? `static` `mut`? IDENT `:` Type (`=` Expr)? `;`
Result<Node> item_parse_static(ParseStream& input, Node item) {
  item.kind = NodeKind::ItemStatic;
  if (!eat_keyword(input, "unsafe", item)) eat_keyword(input, "safe", item);
  PINFUT_CHECK(expect_keyword(input, "static", item));
  eat_keyword(input, "mut", item);
  PINFUT_CHECK(item_expect_name(input, item));
  PINFUT_CHECK(expect_punct(input, ':', item));
  PINFUT_TRY(Node type, parse_type(input));
  item.push(std::move(type));
  if (eat_punct(input, '=', item)) {
    PINFUT_TRY(Node value, parse_expr(input));
    item.push(std::move(value));
  }
  PINFUT_CHECK(expect_punct(input, ';', item));
  return item;
}

// `const` (IDENT | `_`) Generics `:` Type (`=` Expr)? WhereClause `;`
// Shared by module, trait and impl constants; says whether `= Expr` was there.
Result<bool> item_parse_const_rest(ParseStream& input, Node& item) {
  PINFUT_CHECK(expect_keyword(input, "const", item));
  PINFUT_CHECK(item_expect_name_or_underscore(input, item));
  PINFUT_TRY(Node generics, parse_generics(input));
  item.push(std::move(generics));
  PINFUT_CHECK(expect_punct(input, ':', item));
  PINFUT_TRY(Node type, parse_type(input));
  item.push(std::move(type));
  bool has_value = eat_punct(input, '=', item);
  if (has_value) {
    PINFUT_TRY(Node value, parse_expr(input));
    item.push(std::move(value));
  }
  PINFUT_TRY(Node where, parse_where_clause(input));
  item.push(std::move(where));
  PINFUT_CHECK(expect_punct(input, ';', item));
  return has_value;
}

// What a `type` item had, for the layouts that allow less than the grammar.
struct ItemTypeShape {
  bool has_bounds = false;
  bool has_value = false;
};

// `type` IDENT Generics (`:` Bounds?)? WhereClause (`=` Type)? WhereClause `;`
Result<ItemTypeShape> item_parse_type_rest(ParseStream& input, Node& item) {
  ItemTypeShape shape;
  PINFUT_CHECK(expect_keyword(input, "type", item));
  PINFUT_CHECK(item_expect_name(input, item));
  PINFUT_TRY(Node generics, parse_generics(input));
  item.push(std::move(generics));
  shape.has_bounds = eat_punct(input, ':', item);
  if (shape.has_bounds && !input.peek_ident("where") && !input.peek_punct('=') && !input.peek_punct(';')) {
    PINFUT_TRY(Node bounds, parse_bounds(input, true));
    item.push(std::move(bounds));
  }
  PINFUT_TRY(Node where, parse_where_clause(input));
  item.push(std::move(where));
  shape.has_value = eat_punct(input, '=', item);
  if (shape.has_value) {
    PINFUT_TRY(Node type, parse_type(input));
    item.push(std::move(type));
  }
  PINFUT_TRY(Node where_after, parse_where_clause(input));
  item.push(std::move(where_after));
  PINFUT_CHECK(expect_punct(input, ';', item));
  return shape;
}

// A macro invocation in item position: PATH `!` IDENT? GROUP, then `;`
// unless the body is braced.
Result<Node> item_parse_macro(ParseStream& input, Node item, NodeKind kind, std::string_view expected) {
  ParseStream fork = input.fork();
  auto path = parse_path(fork, PathStyle::Mod);
  if (!path.ok() || !fork.peek_punct('!')) return input.error(expected);
  input.advance_to(fork);
  PINFUT_TRY(Node mac, parse_macro_after_path(input, std::move(path).value()));
  bool braced = !mac.children.empty() && mac.children.back().token.is_group(Delimiter::Brace);
  item.kind = kind;
  item.push(std::move(mac));
  if (braced) {
    eat_punct(input, ';', item);
  } else {
    PINFUT_CHECK(expect_punct(input, ';', item));
  }
  return item;
}

// `macro` IDENT GROUP? `{...}`: declarative macros 2.0, kept raw.
Result<Node> item_parse_decl_macro(ParseStream& input, Node item) {
  input.take_into(item, 2);
  if (input.peek_group(Delimiter::Parenthesis)) item.push(input.take());
  if (!input.peek_group(Delimiter::Brace)) return input.error("expected `{`");
  item.push(input.take());
  return item_flatten(NodeKind::ItemVerbatim, item);
}

// ---- Modules and extern blocks ---------------------------------------------

// `unsafe`? `mod` IDENT (`;` | ModItems)
Result<Node> item_parse_mod(ParseStream& input, Node item) {
  item.kind = NodeKind::ItemMod;
  eat_keyword(input, "unsafe", item);
  PINFUT_CHECK(expect_keyword(input, "mod", item));
  PINFUT_CHECK(item_expect_name(input, item));
  if (eat_punct(input, ';', item)) return item;
  PINFUT_TRY(Node items, item_parse_braced_list(input, NodeKind::ModItems, [](ParseStream& s) {
               return item_parse_in(s, ItemPlace::Module);
             }));
  item.push(std::move(items));
  return item;
}

// `extern` STRING?
Node item_parse_abi(ParseStream& input) {
  Node abi(NodeKind::Abi);
  abi.push(input.take());
  if (input.peek_literal()) abi.push(input.take());
  return abi;
}

// `unsafe`? Abi ForeignItems
Result<Node> item_parse_foreign_mod(ParseStream& input, Node item) {
  item.kind = NodeKind::ItemForeignMod;
  eat_keyword(input, "unsafe", item);
  item.push(item_parse_abi(input));
  PINFUT_TRY(Node items, item_parse_braced_list(input, NodeKind::ForeignItems, [](ParseStream& s) {
               return item_parse_in(s, ItemPlace::Foreign);
             }));
  item.push(std::move(items));
  return item;
}

// Signature (Block | `;`): a body makes an ItemFn; without one, a foreign
// function is an ItemFnDecl and anything else is kept raw.
Result<Node> item_parse_fn(ParseStream& input, Node item, ItemPlace place) {
  PINFUT_TRY(Node sig, parse_signature(input));
  item.push(std::move(sig));
  if (input.peek_group(Delimiter::Brace)) {
    PINFUT_TRY(Node body, parse_block(input));
    item.kind = NodeKind::ItemFn;
    item.push(std::move(body));
    return item;
  }
  PINFUT_CHECK(expect_punct(input, ';', item));
  if (place == ItemPlace::Foreign) {
    item.kind = NodeKind::ItemFnDecl;
    return item;
  }
  return item_flatten(NodeKind::ItemVerbatim, item);
}

// ---- Traits and impls --------------------------------------------------------

// After `trait IDENT Generics`: `=` Bounds? WhereClause `;`
Result<Node> item_parse_trait_alias_rest(ParseStream& input, Node item) {
  item.kind = NodeKind::ItemTraitAlias;
  item.push(input.take());
  if (!input.peek_ident("where") && !input.peek_punct(';')) {
    PINFUT_TRY(Node bounds, parse_bounds(input, true));
    item.push(std::move(bounds));
  }
  PINFUT_TRY(Node where, parse_where_clause(input));
  item.push(std::move(where));
  PINFUT_CHECK(expect_punct(input, ';', item));
  return item;
}

// After attributes and visibility: `unsafe`? `auto`? `trait` IDENT Generics
//   ((`:` Bounds?)? WhereClause TraitItems | `=` Bounds? WhereClause `;`)
Result<Node> item_parse_trait_rest(ParseStream& input, Node item) {
  item.kind = NodeKind::ItemTrait;
  bool qualified = eat_keyword(input, "unsafe", item);
  if (input.peek_ident("auto") && input.peek_ident("trait", 1)) qualified = eat_keyword(input, "auto", item);
  PINFUT_CHECK(expect_keyword(input, "trait", item));
  PINFUT_CHECK(item_expect_name(input, item));
  PINFUT_TRY(Node generics, parse_generics(input));
  item.push(std::move(generics));
  if (!qualified && input.peek_punct('=')) return item_parse_trait_alias_rest(input, std::move(item));
  if (eat_punct(input, ':', item) && !input.peek_ident("where") && !input.peek_group(Delimiter::Brace)) {
    PINFUT_TRY(Node supertraits, parse_bounds(input, true));
    item.push(std::move(supertraits));
  }
  PINFUT_TRY(Node where, parse_where_clause(input));
  item.push(std::move(where));
  PINFUT_TRY(Node items, item_parse_braced_list(input, NodeKind::TraitItems, parse_trait_item));
  item.push(std::move(items));
  return item;
}

// `impl <` opens generic parameters unless it starts a qualified self type
// (`impl <T as Tr>::Assoc {}`): parameters begin with `>`, `#`, `const`, or
// a name or lifetime followed by `>`, `,`, `:` or `=`.
bool item_impl_has_generics(const ParseStream& input) {
  if (!input.peek_punct('<')) return false;
  if (input.peek_punct('>', 1) || input.peek_punct('#', 1) || input.peek_ident("const", 1)) return true;
  size_t after = 0;
  if (input.peek_lifetime(1)) {
    after = 3;
  } else if (input.peek_any_ident(1)) {
    after = 2;
  } else {
    return false;
  }
  return input.peek_punct('>', after) || input.peek_punct(',', after) || input.peek_punct('=', after) ||
         (input.peek_punct(':', after) && !input.peek_op("::", after));
}

// The part between the generics and the where clause:
//   (`const`? `!`? Path `for`)? Type
// A trait is there when `for` follows the first type-like thing, which is
// then read again as a path. `!` right before the body is the never type
// (`impl ! {}`). Returns false for a negative or const inherent impl
// (`impl !Tr {}`, `impl !! {}`), which parses but has no layout.
Result<bool> item_parse_impl_header(ParseStream& input, Node& item) {
  bool qualified = eat_keyword(input, "const", item);
  if (input.peek_punct('!') && !input.peek_group(Delimiter::Brace, 1) && !input.peek_ident("where", 1)) {
    item.push(input.take());
    qualified = true;
  }
  ParseStream fork = input.fork();
  PINFUT_TRY(Node first, parse_type(fork));
  if (!fork.peek_ident("for")) {
    if (qualified && !fork.peek_group(Delimiter::Brace) && !fork.peek_ident("where")) {
      return fork.error("expected `for`");
    }
    input.advance_to(fork);
    item.push(std::move(first));
    return !qualified;
  }
  PINFUT_TRY(Node trait, parse_path(input, PathStyle::Type));
  item.push(std::move(trait));
  PINFUT_CHECK(expect_keyword(input, "for", item));
  PINFUT_TRY(Node self_type, parse_type(input));
  item.push(std::move(self_type));
  return true;
}

// `default`? `unsafe`? `impl` Generics (`const`? `!`? Path `for`)? Type WhereClause ImplItems
Result<Node> item_parse_impl_after_attrs(ParseStream& input, Node item) {
  item.kind = NodeKind::ItemImpl;
  if (input.peek_ident("default") && (input.peek_ident("impl", 1) || input.peek_ident("unsafe", 1))) {
    item.push(input.take());
  }
  eat_keyword(input, "unsafe", item);
  PINFUT_CHECK(expect_keyword(input, "impl", item));
  if (item_impl_has_generics(input)) {
    PINFUT_TRY(Node generics, parse_generics(input));
    item.push(std::move(generics));
  } else {
    item.push(Node(NodeKind::Generics));
  }
  PINFUT_TRY(bool fits, item_parse_impl_header(input, item));
  PINFUT_TRY(Node where, parse_where_clause(input));
  item.push(std::move(where));
  PINFUT_TRY(Node items, item_parse_braced_list(input, NodeKind::ImplItems, parse_impl_item));
  item.push(std::move(items));
  if (!fits) return item_flatten(NodeKind::ItemVerbatim, item);
  return item;
}

// ---- Item dispatch -----------------------------------------------------------

bool item_start_has_visibility(ItemStart start) {
  switch (start) {
    case ItemStart::Impl:
    case ItemStart::ForeignMod:
    case ItemStart::MacroCall:
    case ItemStart::Unknown:
      return false;
    case ItemStart::ExternCrate:
    case ItemStart::Use:
    case ItemStart::Static:
    case ItemStart::Const:
    case ItemStart::Fn:
    case ItemStart::Mod:
    case ItemStart::TypeAlias:
    case ItemStart::Struct:
    case ItemStart::Enum:
    case ItemStart::Union:
    case ItemStart::Trait:
    case ItemStart::DeclMacro:
      return true;
  }
  return false;
}

// The items whose layout has a Visibility slot; `item` holds the attributes
// and the visibility.
Result<Node> item_parse_visible(ParseStream& input, Node item, ItemStart start, ItemPlace place) {
  switch (start) {
    case ItemStart::ExternCrate:
      return item_parse_extern_crate(input, std::move(item));
    case ItemStart::Use:
      return item_parse_use(input, std::move(item));
    case ItemStart::Static:
      return item_parse_static(input, std::move(item));
    case ItemStart::Const:
      item.kind = NodeKind::ItemConst;
      PINFUT_CHECK(item_parse_const_rest(input, item));
      return item;
    case ItemStart::Fn:
      return item_parse_fn(input, std::move(item), place);
    case ItemStart::Mod:
      return item_parse_mod(input, std::move(item));
    case ItemStart::TypeAlias:
      item.kind = NodeKind::ItemType;
      PINFUT_CHECK(item_parse_type_rest(input, item));
      return item;
    case ItemStart::Struct:
      return item_parse_struct(input, std::move(item));
    case ItemStart::Enum:
      return item_parse_enum(input, std::move(item));
    case ItemStart::Union:
      return item_parse_union(input, std::move(item));
    case ItemStart::Trait:
      return item_parse_trait_rest(input, std::move(item));
    case ItemStart::DeclMacro:
      return item_parse_decl_macro(input, std::move(item));
    case ItemStart::Impl:
    case ItemStart::ForeignMod:
    case ItemStart::MacroCall:
    case ItemStart::Unknown:
      break;
  }
  return input.error("expected item");
}

// The items without a Visibility slot; `item` holds the attributes.
Result<Node> item_parse_invisible(ParseStream& input, Node item, ItemStart start) {
  switch (start) {
    case ItemStart::Impl:
      return item_parse_impl_after_attrs(input, std::move(item));
    case ItemStart::ForeignMod:
      return item_parse_foreign_mod(input, std::move(item));
    case ItemStart::MacroCall:
      return item_parse_macro(input, std::move(item), NodeKind::ItemMacro, "expected item");
    case ItemStart::ExternCrate:
    case ItemStart::Use:
    case ItemStart::Static:
    case ItemStart::Const:
    case ItemStart::Fn:
    case ItemStart::Mod:
    case ItemStart::TypeAlias:
    case ItemStart::Struct:
    case ItemStart::Enum:
    case ItemStart::Union:
    case ItemStart::Trait:
    case ItemStart::DeclMacro:
    case ItemStart::Unknown:
      break;
  }
  return input.error("expected item");
}

Result<Node> item_parse_in(ParseStream& input, ItemPlace place) {
  PINFUT_NEST(input);
  Node item(NodeKind::ItemVerbatim);
  PINFUT_CHECK(parse_outer_attributes(input, item));
  PINFUT_TRY(Node vis, parse_visibility(input));
  ItemStart start = item_classify(input);
  if (item_start_has_visibility(start)) {
    item.push(std::move(vis));
    return item_parse_visible(input, std::move(item), start, place);
  }
  PINFUT_TRY(Node node, item_parse_invisible(input, std::move(item), start));
  if (vis.empty()) return node;
  return item_flatten_with_visibility(NodeKind::ItemVerbatim, std::move(node), std::move(vis));
}

// ---- Signatures --------------------------------------------------------------

// `self`, `mut self`, `&self`, `&mut self`, `&'a self`, `&'a mut self`, the
// last two forms of which may carry `: Type`. `self::x` is a path, not one.
bool item_peek_receiver(const ParseStream& input) {
  size_t at = 0;
  if (input.peek_punct('&')) {
    at = 1;
    if (input.peek_lifetime(at)) at += 2;
    if (input.peek_ident("mut", at)) ++at;
  } else if (input.peek_ident("mut")) {
    at = 1;
  }
  return input.peek_ident("self", at) && !input.peek_op("::", at + 1);
}

// Receiver = Attribute* (`&` Lifetime? `mut`? `self` | `mut`? `self` (`:` Type)?)
Result<Node> item_parse_receiver(ParseStream& input, Node param) {
  param.kind = NodeKind::Receiver;
  if (eat_punct(input, '&', param)) {
    if (input.peek_lifetime()) {
      PINFUT_TRY(Node lifetime, parse_lifetime(input));
      param.push(std::move(lifetime));
    }
    eat_keyword(input, "mut", param);
    param.push(input.take());
    return param;
  }
  eat_keyword(input, "mut", param);
  param.push(input.take());
  if (eat_punct(input, ':', param)) {
    PINFUT_TRY(Node type, parse_type(input));
    param.push(std::move(type));
  }
  return param;
}

// FnParam = Receiver | Attribute* Pat `:` Type | Attribute* (Pat `:`)? `...`
// Where `anonymous` is given, a bare type is accepted too (trait methods of
// the 2015 edition, `fn f(u8);`) and reported there; such a parameter has no
// node of its own, so the caller keeps the whole item raw.
Result<Node> item_parse_fn_param(ParseStream& input, bool* anonymous) {
  Node param(NodeKind::FnArg);
  PINFUT_CHECK(parse_outer_attributes(input, param));
  if (item_peek_receiver(input)) return item_parse_receiver(input, std::move(param));
  if (input.peek_op("...")) {
    param.kind = NodeKind::Variadic;
    input.take_into(param, 3);
    return param;
  }
  if (anonymous != nullptr) {
    ParseStream fork = input.fork();
    auto type = parse_type(fork);
    if (type.ok() && (fork.is_empty() || fork.peek_punct(','))) {
      *anonymous = true;
      input.advance_to(fork);
      param.push(std::move(type).value());
      return param;
    }
  }
  PINFUT_TRY(Node pat, parse_pat_no_top_alt(input));
  param.push(std::move(pat));
  PINFUT_CHECK(expect_punct(input, ':', param));
  if (input.peek_op("...")) {
    param.kind = NodeKind::Variadic;
    input.take_into(param, 3);
    return param;
  }
  PINFUT_TRY(Node type, parse_type(input));
  param.push(std::move(type));
  return param;
}

// `const`? `async`? `unsafe`? `safe`? Abi? `fn` IDENT Generics FnParams ReturnType WhereClause
Result<Node> item_parse_signature(ParseStream& input, bool* anonymous) {
  Node sig(NodeKind::Signature);
  for (std::string_view qualifier : {"const", "async", "unsafe", "safe"}) eat_keyword(input, qualifier, sig);
  if (input.peek_ident("extern")) sig.push(item_parse_abi(input));
  PINFUT_CHECK(expect_keyword(input, "fn", sig));
  PINFUT_CHECK(item_expect_name(input, sig));
  PINFUT_TRY(Node generics, parse_generics(input));
  sig.push(std::move(generics));
  if (!input.peek_group(Delimiter::Parenthesis)) return input.error("expected `(`");
  PINFUT_TRY(Node params, item_parse_comma_list(input, NodeKind::FnParams, Delimiter::Parenthesis,
                                                [anonymous](ParseStream& s) { return item_parse_fn_param(s, anonymous); }));
  sig.push(std::move(params));
  PINFUT_TRY(Node ret, parse_return_type(input));
  sig.push(std::move(ret));
  PINFUT_TRY(Node where, parse_where_clause(input));
  sig.push(std::move(where));
  return sig;
}

// ---- Trait and impl items ---------------------------------------------------

// TraitItemFn = Attribute* Signature (Block | `;`)
Result<Node> item_parse_trait_fn(ParseStream& input, Node item) {
  bool anonymous = false;
  PINFUT_TRY(Node sig, item_parse_signature(input, &anonymous));
  item.kind = NodeKind::TraitItemFn;
  item.push(std::move(sig));
  if (input.peek_group(Delimiter::Brace)) {
    PINFUT_TRY(Node body, parse_block(input));
    item.push(std::move(body));
  } else {
    PINFUT_CHECK(expect_punct(input, ';', item));
  }
  if (anonymous) return item_flatten(NodeKind::TraitItemVerbatim, item);
  return item;
}

// The trait item after its attributes.
Result<Node> item_parse_trait_item_rest(ParseStream& input, Node item) {
  if (item_peek_fn(input)) return item_parse_trait_fn(input, std::move(item));
  if (input.peek_ident("const")) {
    item.kind = NodeKind::TraitItemConst;
    PINFUT_CHECK(item_parse_const_rest(input, item));
    return item;
  }
  if (input.peek_ident("type")) {
    item.kind = NodeKind::TraitItemType;
    PINFUT_CHECK(item_parse_type_rest(input, item));
    return item;
  }
  return item_parse_macro(input, std::move(item), NodeKind::TraitItemMacro, "expected trait item");
}

// The impl item after its attributes, visibility and `default`.
Result<Node> item_parse_impl_item_rest(ParseStream& input, Node item) {
  if (item_peek_fn(input)) {
    PINFUT_TRY(Node sig, parse_signature(input));
    item.push(std::move(sig));
    if (eat_punct(input, ';', item)) return item_flatten(NodeKind::ImplItemVerbatim, item);
    PINFUT_TRY(Node body, parse_block(input));
    item.kind = NodeKind::ImplItemFn;
    item.push(std::move(body));
    return item;
  }
  if (input.peek_ident("const")) {
    PINFUT_TRY(bool has_value, item_parse_const_rest(input, item));
    if (!has_value) return item_flatten(NodeKind::ImplItemVerbatim, item);
    item.kind = NodeKind::ImplItemConst;
    return item;
  }
  if (input.peek_ident("type")) {
    PINFUT_TRY(ItemTypeShape shape, item_parse_type_rest(input, item));
    if (shape.has_bounds || !shape.has_value) return item_flatten(NodeKind::ImplItemVerbatim, item);
    item.kind = NodeKind::ImplItemType;
    return item;
  }
  return input.error("expected impl item");
}

// `default` as a keyword, not the start of a path such as `default!()`.
bool item_peek_default_keyword(const ParseStream& input) {
  return input.peek_ident("default") && input.peek_any_ident(1);
}

}  // namespace

// File = Attribute* (inner) Item*
Result<Node> parse_file(ParseStream& input) {
  Node file(NodeKind::File);
  PINFUT_CHECK(parse_inner_attributes(input, file));
  while (!input.is_empty()) {
    PINFUT_TRY(Node item, parse_item(input));
    file.push(std::move(item));
  }
  return file;
}

Result<Node> parse_item(ParseStream& input) { return item_parse_in(input, ItemPlace::Module); }

// TraitItem = Attribute* (TraitItemFn | TraitItemConst | TraitItemType | TraitItemMacro)
// A visibility is no part of any of them; an item with one is kept raw.
Result<Node> parse_trait_item(ParseStream& input) {
  PINFUT_NEST(input);
  Node item(NodeKind::TraitItemVerbatim);
  PINFUT_CHECK(parse_outer_attributes(input, item));
  PINFUT_TRY(Node vis, parse_visibility(input));
  if (vis.empty() && !item_peek_default_keyword(input)) return item_parse_trait_item_rest(input, std::move(item));
  Node head(NodeKind::TraitItemVerbatim);
  head.push(std::move(vis));
  if (item_peek_default_keyword(input)) head.push(input.take());
  PINFUT_TRY(Node rest, item_parse_trait_item_rest(input, std::move(item)));
  return item_flatten_with_visibility(NodeKind::TraitItemVerbatim, std::move(rest), std::move(head));
}

// ImplItem = Attribute* (Visibility `default`? (fn | const | type) | Macro `;`?)
Result<Node> parse_impl_item(ParseStream& input) {
  PINFUT_NEST(input);
  Node item(NodeKind::ImplItemVerbatim);
  PINFUT_CHECK(parse_outer_attributes(input, item));
  PINFUT_TRY(Node vis, parse_visibility(input));
  bool has_default = item_peek_default_keyword(input);
  if (vis.empty() && !has_default && !item_peek_fn(input) && !input.peek_ident("const") &&
      !input.peek_ident("type")) {
    return item_parse_macro(input, std::move(item), NodeKind::ImplItemMacro, "expected impl item");
  }
  item.push(std::move(vis));
  if (has_default) item.push(input.take());
  return item_parse_impl_item_rest(input, std::move(item));
}

Result<Node> parse_signature(ParseStream& input) { return item_parse_signature(input, nullptr); }

Result<Node> parse_item_trait(ParseStream& input) {
  Node item(NodeKind::ItemTrait);
  PINFUT_CHECK(parse_outer_attributes(input, item));
  PINFUT_TRY(Node vis, parse_visibility(input));
  item.push(std::move(vis));
  return item_parse_trait_rest(input, std::move(item));
}

Result<Node> parse_item_impl(ParseStream& input) {
  Node item(NodeKind::ItemImpl);
  PINFUT_CHECK(parse_outer_attributes(input, item));
  return item_parse_impl_after_attrs(input, std::move(item));
}

}  // namespace pinfut
