// The Rust grammar: one parse function per production, each building the
// node layout documented in node_kinds.def. Every function consumes exactly
// the tokens of its production from `input` (on failure the stream position
// is unspecified: fork first where backtracking is needed) and returns an
// error value on malformed input, never crashes, and recurses at most
// kMaxParseDepth levels.
//
// Implementation files: parse_attr.cpp, parse_path.cpp, parse_generics.cpp,
// parse_type.cpp, parse_pat.cpp (types, paths, generics, patterns,
// attributes, visibility); parse_expr.cpp, parse_stmt.cpp (expressions,
// statements, blocks); parse_item.cpp (items, trait and impl items,
// signatures, files).
#ifndef PINFUT_SYNTAX_PARSER_H_
#define PINFUT_SYNTAX_PARSER_H_

#include "syntax/node.h"
#include "syntax/parse_stream.h"
#include "token/error.h"

namespace pinfut {

// ---- Attributes, visibility, lifetimes (parse_attr.cpp) -------------------
// Appends every outer attribute `#[...]` at the front of `input` to `into`.
Result<Ok> parse_outer_attributes(ParseStream& input, Node& into);
// Appends every inner attribute `#![...]` at the front of `input` to `into`.
Result<Ok> parse_inner_attributes(ParseStream& input, Node& into);
// One attribute, outer or inner. The bracket content must be a meta item:
// a path (or `unsafe(...)`), then nothing, a delimited group, or `=` and an
// expression. Kept as one raw leaf.
Result<Node> parse_attribute(ParseStream& input);
// A Visibility slot, empty when no `pub` is there.
Result<Node> parse_visibility(ParseStream& input);
// `'a` as a Lifetime node.
Result<Node> parse_lifetime(ParseStream& input);
// A Macro node: path `!` (ident, for `macro_rules! name`)? group. The group
// stays one raw leaf.
Result<Node> parse_macro_after_path(ParseStream& input, Node path);

// ---- Paths (parse_path.cpp) ------------------------------------------------
enum class PathStyle : uint8_t {
  Type,        // `Vec<T>`, `Fn(A) -> B`, `Iterator<Item = T>`; `::<` allowed too
  Expression,  // generic arguments only after `::` (turbofish)
  Mod,         // no generic arguments (attributes, visibility `in` paths, macros)
};
Result<Node> parse_path(ParseStream& input, PathStyle style);
// `<T as Trait>::rest` or a plain path; returns the QSelf (when present) and
// the Path appended to `into`.
Result<Ok> parse_qpath(ParseStream& input, PathStyle style, Node& into);
Result<Node> parse_angle_bracketed_args(ParseStream& input);
Result<Node> parse_generic_argument(ParseStream& input);

// ---- Generics and bounds (parse_generics.cpp) -----------------------------
// A Generics slot: empty when no `<` follows.
Result<Node> parse_generics(ParseStream& input);
Result<Node> parse_generic_param(ParseStream& input);
// A WhereClause slot: empty when no `where` follows.
Result<Node> parse_where_clause(ParseStream& input);
// `for<'a, ...>`
Result<Node> parse_bound_lifetimes(ParseStream& input);
// Bounds joined by `+` (a trailing `+` allowed). With `allow_plus` false only
// one bound is read (as after `&dyn` or in `impl A` under `&`).
Result<Node> parse_bounds(ParseStream& input, bool allow_plus);
Result<Node> parse_bound(ParseStream& input);

// ---- Types (parse_type.cpp) ----------------------------------------------
// A type. With `allow_plus` false, `dyn A + B` / `impl A + B` are cut after
// the first bound (as the grammar requires after `&`, `*const`, `->` of fn
// pointers, and in `as` casts).
Result<Node> parse_type(ParseStream& input, bool allow_plus = true);
// A ReturnType slot: empty when no `->` follows.
Result<Node> parse_return_type(ParseStream& input, bool allow_plus = true);

// ---- Patterns (parse_pat.cpp) ------------------------------------------------
// A pattern with top-level alternatives (`A | B`, leading `|` allowed): match
// arms, `let`, `if let`, `for`.
Result<Node> parse_pat(ParseStream& input);
// A pattern without top-level alternatives: function and closure parameters.
Result<Node> parse_pat_no_top_alt(ParseStream& input);
// `pat` itself, or `pat: Type` as a PatType when a `:` follows: the
// optional type of `let` and of closure parameters.
Result<Node> parse_optional_pat_type(ParseStream& input, Node pat);

// ---- Expressions, statements, blocks (parse_expr.cpp, parse_stmt.cpp) -----
Result<Node> parse_expr(ParseStream& input);
// An expression where a struct literal is not allowed at the top level
// (conditions of `if`, `while`, `match` scrutinees, `for` iterables).
Result<Node> parse_expr_no_struct(ParseStream& input);
// A Block: a brace group with inner attributes and statements.
Result<Node> parse_block(ParseStream& input);
// The statements of a block's content, appended to `block`.
Result<Ok> parse_block_content(ParseStream& content, Node& block);

// ---- Items (parse_item.cpp) -----------------------------------------------
Result<Node> parse_file(ParseStream& input);
// One item with its outer attributes.
Result<Node> parse_item(ParseStream& input);
Result<Node> parse_trait_item(ParseStream& input);
Result<Node> parse_impl_item(ParseStream& input);
// `const? async? unsafe? safe? extern "abi"? fn name<..>(..) -> T where ..`
Result<Node> parse_signature(ParseStream& input);
// An item that starts with `trait` (after attributes, visibility, `unsafe`,
// `auto`), i.e. ItemTrait or ItemTraitAlias.
Result<Node> parse_item_trait(ParseStream& input);
// `unsafe? impl ...`
Result<Node> parse_item_impl(ParseStream& input);

}  // namespace pinfut

#endif  // PINFUT_SYNTAX_PARSER_H_
