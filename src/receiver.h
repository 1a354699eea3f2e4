// Where a method refers to its implementing type, and the rewrite of `self`
// to the receiver moved into the future (`__self`).
//
// Macro invocations are never parsed: their raw tokens are scanned, and an
// invocation whose tokens hold the identifier `fn` anywhere is left alone by
// both the detection and the rewrite (it may define functions with receivers
// of their own). Items nested in a body are never entered.
#ifndef PINFUT_RECEIVER_H_
#define PINFUT_RECEIVER_H_

#include <optional>

#include "syntax/node.h"
#include "syntax/visit_mut.h"
#include "token/token.h"

namespace pinfut {

// A Signature has a receiver or names `Self` (in generics, where clause,
// parameter types or return type).
bool has_self_in_sig(const Node& signature);
// A Block's statements name `Self` as the first segment of a path
// expression, path pattern or type path, or inside a macro without `fn`.
bool has_self_in_block(const Node& block);

// The `mut` keyword (with the span of the last `mut` binding, in source
// order) when some identifier binding in the pattern is `mut`.
std::optional<TokenTree> mut_pat(const Node& pattern);

// Replaces the identifier `self` by `__self` with the same span.
bool prepend_underscore_to_self(TokenTree& ident);

// Raw token scans, descending into every group.
bool contains_fn(const TokenStream& tokens);
bool has_self_in_token_stream(const TokenStream& tokens);

// Rewrites the uses of `self` in a body to `__self`: one-segment paths,
// identifiers the walk reaches, and the tokens of macros without `fn`
// (also `macro_rules!` definitions and `select!`-like macros in item
// position).
class ReplaceSelf : public VisitMut<ReplaceSelf> {
 public:
  // Rewrites every `self` identifier at any depth; leaves the stream exactly
  // as it was (groups and spans included) when none is found. Returns
  // whether anything changed.
  static bool visit_token_stream(TokenStream& tokens);

  void visit_path(Node& path);
  void visit_ident(TokenTree& ident);
  void visit_macro(Node& macro);
  void visit_item(Node& item);
};

}  // namespace pinfut

#endif  // PINFUT_RECEIVER_H_
