// The Rust grammar: one parse function per production, each building the
// node layout declared in node_kinds.def. Every function consumes exactly
// the tokens of its production from `input` and, on success, appends one
// node (the production's) to what the caller is building, unless it says
// otherwise. On malformed input it records an error and returns false
// (the stream position and what was built are then unspecified: take a
// checkpoint first where backtracking is needed); it never crashes, and
// recurses at most kMaxParseDepth levels.
//
// Implementation files: parse_attr.cpp, parse_path.cpp, parse_generics.cpp,
// parse_type.cpp, parse_pat.cpp (types, paths, generics, patterns,
// attributes, visibility); parse_expr.cpp, parse_stmt.cpp (expressions,
// statements, blocks); parse_item.cpp (items, trait and impl items,
// signatures, files).
#ifndef PINFUT_SYNTAX_PARSER_H_
#define PINFUT_SYNTAX_PARSER_H_

#include "syntax/parse_stream.h"
#include "syntax/tree.h"

namespace pinfut {

// ---- Attributes, visibility, lifetimes (parse_attr.cpp) -------------------
// Appends every outer attribute `#[...]` at the front of `input`, one
// Attribute node each (none is fine).
bool parse_outer_attributes(ParseStream& input);
// Appends every inner attribute `#![...]` at the front of `input`.
bool parse_inner_attributes(ParseStream& input);
// One attribute, outer or inner. The bracket content must be a meta item:
// a path (or `unsafe(...)`), then nothing, a delimited group, or `=` and an
// expression. Kept as one raw group token.
bool parse_attribute(ParseStream& input);
// A Visibility slot, empty when no `pub` is there.
bool parse_visibility(ParseStream& input);
// `'a` as a Lifetime node.
bool parse_lifetime(ParseStream& input);
// After a Path node just built at `marker`: `!` (ident, for `macro_rules!
// name`)? group. Makes the Macro node at `marker`; the group stays one raw
// group token.
bool parse_macro_after_path(ParseStream& input, ParseStream::Marker marker);

// ---- Paths (parse_path.cpp) ------------------------------------------------
enum class PathStyle : uint8_t {
  Type,        // `Vec<T>`, `Fn(A) -> B`, `Iterator<Item = T>`; `::<` allowed too
  Expression,  // generic arguments only after `::` (turbofish)
  Mod,         // no generic arguments (attributes, visibility `in` paths, macros)
};
bool parse_path(ParseStream& input, PathStyle style);
// `<T as Trait>::rest` or a plain path: appends the QSelf (when present)
// and the Path.
bool parse_qpath(ParseStream& input, PathStyle style);
bool parse_angle_bracketed_args(ParseStream& input);
bool parse_generic_argument(ParseStream& input);

// ---- Generics and bounds (parse_generics.cpp) -----------------------------
// A Generics slot: empty when no `<` follows.
bool parse_generics(ParseStream& input);
bool parse_generic_param(ParseStream& input);
// A WhereClause slot: empty when no `where` follows.
bool parse_where_clause(ParseStream& input);
// `for<'a, ...>`
bool parse_bound_lifetimes(ParseStream& input);
// Bounds joined by `+` (a trailing `+` allowed). With `allow_plus` false only
// one bound is read (as after `&dyn` or in `impl A` under `&`).
bool parse_bounds(ParseStream& input, bool allow_plus);
bool parse_bound(ParseStream& input);

// ---- Types (parse_type.cpp) ----------------------------------------------
// A type. With `allow_plus` false, `dyn A + B` / `impl A + B` are cut after
// the first bound (as the grammar requires after `&`, `*const`, `->` of fn
// pointers, and in `as` casts).
bool parse_type(ParseStream& input, bool allow_plus = true);
// A ReturnType slot: empty when no `->` follows.
bool parse_return_type(ParseStream& input, bool allow_plus = true);

// ---- Patterns (parse_pat.cpp) ------------------------------------------------
// A pattern with top-level alternatives (`A | B`, leading `|` allowed): match
// arms, `let`, `if let`, `for`.
bool parse_pat(ParseStream& input);
// A pattern without top-level alternatives: function and closure parameters.
bool parse_pat_no_top_alt(ParseStream& input);
// After a pattern just built at `marker`: `: Type` when a `:` follows,
// making a PatType at `marker`; nothing otherwise. The optional type of
// `let` and of closure parameters.
bool parse_optional_pat_type(ParseStream& input, ParseStream::Marker marker);

// ---- Expressions, statements, blocks (parse_expr.cpp, parse_stmt.cpp) -----
bool parse_expr(ParseStream& input);
// An expression where a struct literal is not allowed at the top level
// (conditions of `if`, `while`, `match` scrutinees, `for` iterables).
bool parse_expr_no_struct(ParseStream& input);
// A Block: a brace group with inner attributes and statements, or a block
// fragment of `macro_rules!` (an invisible group holding one), which reads
// as the block it holds.
bool parse_block(ParseStream& input);
// Whether a Block (either form) follows, `ahead` tokens on.
bool peek_block(const ParseStream& input, size_t ahead = 0);
// The statements of a block's content, appended one by one (the cursor is
// inside the group).
bool parse_block_content(ParseStream& content);
// An expression that ends a statement without a `;`: `if`, `match`, a
// block, a loop, an `unsafe` or `const` block.
bool is_block_like(const Tree& tree, NodeId expr);

// ---- Items (parse_item.cpp) -----------------------------------------------
bool parse_file(ParseStream& input);
// One item with its outer attributes.
bool parse_item(ParseStream& input);
bool parse_trait_item(ParseStream& input);
bool parse_impl_item(ParseStream& input);
// `const? async? unsafe? safe? extern "abi"? fn name<..>(..) -> T where ..`
bool parse_signature(ParseStream& input);
// An item that starts with `trait` (after attributes, visibility, `unsafe`,
// `auto`), i.e. ItemTrait or ItemTraitAlias.
bool parse_item_trait(ParseStream& input);
// `unsafe? impl ...`
bool parse_item_impl(ParseStream& input);

}  // namespace pinfut

#endif  // PINFUT_SYNTAX_PARSER_H_
