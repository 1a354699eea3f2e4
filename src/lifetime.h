// Naming the elided lifetimes of a method's inputs, and tying `impl Trait`
// parameter types to the future's lifetime.
#ifndef PINFUT_LIFETIME_H_
#define PINFUT_LIFETIME_H_

#include <cstddef>
#include <string_view>
#include <vector>

#include "syntax/node.h"
#include "syntax/visit_mut.h"

namespace pinfut {

// A Lifetime node `'name`, apostrophe (joint) and identifier at `span`.
// `name` may be given with or without its apostrophe.
Node make_lifetime(std::string_view name, Span span);

// Names every elided reference lifetime and every `'_` (as a reference's
// lifetime or a generic argument) `'life0`, `'life1`, ... in walk order, and
// records the explicitly written lifetimes at those places. Lifetimes
// anywhere else (`dyn Trait + '_`, `impl Trait + 'a`, `for<'a>` binders) are
// neither named nor recorded. Inside the parameters and return type of a
// function-pointer type (`fn(&str) -> &str`) and inside a path segment's
// parenthesised arguments and their `->` (`Fn(&u8) -> &u8`), elided
// lifetimes and `'_` belong to that type, not to the method: they are left
// as written and not recorded, while explicit ones are still recorded. One
// collector serves one signature: walk the receiver (`visit_receiver`) and
// each parameter type (`visit`), then read the lists.
class CollectLifetimes : public VisitMut<CollectLifetimes> {
 public:
  CollectLifetimes() = default;

  // The walk entry. Lifetime nodes are never dispatched to `visit_lifetime`
  // from here: that hook would otherwise also catch the lifetimes of bounds
  // and binders, which are not ours to name. The hooks below call it for the
  // positions that count.
  void visit(Node& node);

  // The lifetimes made, in order (`'life0` first).
  std::vector<Node> elided;
  // The written lifetimes met, in walk order, duplicates and `'static`
  // included. (Named so because `explicit` is reserved in C++.)
  std::vector<Node> explicit_lifetimes;

  // `'lifeN` at `span`, N the number of lifetimes named so far.
  Node next_lifetime(Span span);
  // Names a `'_` in place (the new name at the span joining `'` and `_`) or
  // records an explicit lifetime.
  void visit_lifetime(Node& lifetime);
  // `node`'s children hold a `&` at `ampersand_index`, maybe followed by a
  // Lifetime: names it in place (inserting one at the `&` span) or applies
  // `visit_lifetime`.
  void visit_opt_lifetime(Node& node, size_t ampersand_index);

  void visit_receiver(Node& receiver);
  void visit_type_reference(Node& reference);
  void visit_generic_argument(Node& argument);
  void visit_type_bare_fn(Node& bare_fn);
  void visit_path_segment(Node& segment);

 private:
  // Walks `node` with elision left to the function signature it spells.
  void walk_own_signature(Node& node);

  // Inside a function-pointer type or parenthesised arguments.
  bool in_own_signature_ = false;
};

// Adds `'pinfut +` in front of the bounds of every `impl Trait` in a type,
// parenthesising an `impl Trait` that is the direct operand of `&`, of a raw
// pointer or of a fn pointer's `->`. Expressions are not entered.
class AddLifetimeToImplTrait : public VisitMut<AddLifetimeToImplTrait> {
 public:
  void visit_expr(Node& expr);
  // A brace-delimited const generic argument or const parameter default is
  // an expression too.
  void visit_block(Node& block);
  void visit_type_ptr(Node& ptr);
  void visit_type_bare_fn(Node& bare_fn);
  void visit_type_reference(Node& reference);
  void visit_type_impl_trait(Node& impl_trait);
};

// Replaces an `impl Trait` type by a TypeParen holding it, parentheses at
// `span`; any other type stays as it is.
void parenthesize_impl_trait(Node& type, Span span);

}  // namespace pinfut

#endif  // PINFUT_LIFETIME_H_
