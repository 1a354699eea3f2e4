// Where a method refers to its implementing type, and the rewrite of `self`
// to the receiver moved into the future (`__self`).
//
// Macro invocations are never parsed: their raw tokens are scanned, and an
// invocation whose tokens hold the identifier `fn` anywhere is left alone by
// both the detection and the rewrite (it may define functions with receivers
// of their own). Items nested in a body are never entered.
#ifndef PINFUT_EXPAND_RECEIVER_H_
#define PINFUT_EXPAND_RECEIVER_H_

#include "syntax/tree.h"
#include "syntax/visit.h"
#include "token/token.h"

namespace pinfut {

// A Signature has a receiver or names `Self` (in generics, where clause,
// parameter types or return type).
bool has_self_in_sig(const Tree& tree, NodeId signature);
// A Block's statements name `Self` as the first segment of a path
// expression, path pattern or type path, or inside a macro without `fn`.
bool has_self_in_block(const Tree& tree, NodeId block);

// The `mut` keyword of the last `mut` binding in the pattern, in source
// order, or an invalid id when no identifier binding is `mut`.
TokenId mut_pat(const Tree& tree, NodeId pattern);

// Replaces the identifier `self` by `__self`, keeping its span. Returns
// whether it was `self`.
bool prepend_underscore_to_self(TokenBuffer& tokens, TokenId ident);

// Raw token scans over a range, every group's content included.
bool contains_fn(const TokenBuffer& tokens, TokenRange range);
bool has_self_in_token_stream(const TokenBuffer& tokens, TokenRange range);

// Rewrites the uses of `self` in a body to `__self`: one-segment paths,
// identifiers the walk reaches, and the tokens of macros without `fn`
// (also `macro_rules!` definitions and `select!`-like macros in item
// position).
class ReplaceSelf : public Visitor<ReplaceSelf> {
 public:
  explicit ReplaceSelf(Tree& tree) : Visitor(tree) {}

  // Rewrites every `self` identifier in `range`, at any depth. Returns
  // whether anything changed.
  static bool visit_token_stream(TokenBuffer& tokens, TokenRange range);

  Walk visit_path(NodeId path);
  Walk visit_ident(NodeId parent, size_t index, TokenId ident);
  Walk visit_macro(NodeId macro);
  Walk visit_item(NodeId item);
};

}  // namespace pinfut

#endif  // PINFUT_EXPAND_RECEIVER_H_
