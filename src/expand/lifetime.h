// Naming the elided lifetimes of a method's inputs, and tying `impl Trait`
// parameter types to the future's lifetime.
#ifndef PINFUT_EXPAND_LIFETIME_H_
#define PINFUT_EXPAND_LIFETIME_H_

#include <cstddef>
#include <string_view>
#include <vector>

#include "syntax/tree.h"
#include "syntax/visit.h"

namespace pinfut {

// A Lifetime node `'name`, apostrophe (joint) and identifier at `span`.
// `name` is given without its apostrophe.
NodeId make_lifetime(Tree& tree, std::string_view name, Span span);

// Names every elided reference lifetime and every `'_` (as a reference's
// lifetime or a generic argument) `'life0`, `'life1`, ... in walk order, and
// records the explicitly written lifetimes at those places. Lifetimes
// anywhere else (`dyn Trait + '_`, `impl Trait + 'a`, `for<'a>` binders) are
// neither named nor recorded. Inside the parameters and return type of a
// function-pointer type (`fn(&str) -> &str`) and inside a path segment's
// parenthesised arguments and their `->` (`Fn(&u8) -> &u8`), elided
// lifetimes and `'_` belong to that type, not to the method: they are left
// as written and not recorded, while explicit ones are still recorded. One
// collector serves one signature: walk the receiver and each parameter type,
// then read the lists.
class CollectLifetimes : public Visitor<CollectLifetimes> {
 public:
  explicit CollectLifetimes(Tree& tree) : Visitor(tree) {}

  // The lifetimes made, in order (`'life0` first). The same Lifetime node
  // stands in the type and here; it is shared, not copied, by whoever puts
  // it elsewhere.
  std::vector<NodeId> elided;
  // The written lifetimes met, in walk order, duplicates and `'static`
  // included. (Named so because `explicit` is reserved in C++.)
  std::vector<NodeId> explicit_lifetimes;

  // The walk reaches Lifetime nodes only where no hook below takes them:
  // in bounds and binders, which are not ours to name.
  Walk visit_lifetime(NodeId) { return Walk::Skip; }
  Walk visit_receiver(NodeId receiver);
  Walk visit_type_reference(NodeId reference);
  Walk visit_generic_argument(NodeId argument);
  Walk visit_type_bare_fn(NodeId bare_fn) { return walk_own_signature(bare_fn); }
  Walk visit_path_segment(NodeId segment);

 private:
  // Walks `node` with elision left to the function signature it spells: a
  // collector of its own that names nothing records the explicit lifetimes
  // in there, in walk order.
  Walk walk_own_signature(NodeId node);

  // Off inside a function-pointer type or parenthesised arguments.
  bool naming_ = true;

  // `'lifeN` at `span`, N the number of lifetimes named so far.
  NodeId next_lifetime(Span span);
  // Names the `'_` child at `index` in place (the new name at the span
  // joining `'` and `_`) or records an explicit lifetime.
  void name_lifetime(NodeId parent, size_t index);
  // `node`'s children hold a `&` at `ampersand`, maybe followed by a
  // Lifetime: names it in place, or inserts a new one at the `&` span.
  void name_after_ampersand(NodeId node, size_t ampersand);
};

// Whether the return type of `signature` (as written, before the rewrite)
// elides a lifetime that stands for an elided lifetime of the inputs: in
// `async fn get(&self) -> &u8` both are elided, which is how the compiler
// likes them, but the rewrite names the receiver's `'life0` and leaves the
// return type as written, so its lint on lifetimes written in mixed syntax
// would report the user's `&u8`. The compiler's elision rules are followed
// as far as syntax shows them: a reference receiver's lifetime (also inside
// a typed receiver), else the one lifetime of the inputs. A lifetime a path
// hides (`Ref<u8>`) is not visible here and does not count.
bool output_elides_to_elided_input(const Tree& tree, NodeId signature);

// Adds `'pinfut +` in front of the bounds of every `impl Trait` in a type,
// parenthesising an `impl Trait` that is the direct operand of `&`, of a raw
// pointer or of a fn pointer's `->`. Expressions are not entered.
class AddLifetimeToImplTrait : public Visitor<AddLifetimeToImplTrait> {
 public:
  explicit AddLifetimeToImplTrait(Tree& tree) : Visitor(tree) {}

  Walk visit_expr(NodeId) { return Walk::Skip; }
  // A brace-delimited const generic argument or const parameter default is
  // an expression too.
  Walk visit_block(NodeId) { return Walk::Skip; }
  Walk visit_type_ptr(NodeId ptr);
  Walk visit_type_bare_fn(NodeId bare_fn);
  Walk visit_type_reference(NodeId reference);
  Walk visit_type_impl_trait(NodeId impl_trait);
};

// Replaces the child at `index` of `parent`, when it is an `impl Trait` type,
// by a TypeParen holding it, parentheses at `span`.
void parenthesize_impl_trait(Tree& tree, NodeId parent, size_t index, Span span);

}  // namespace pinfut

#endif  // PINFUT_EXPAND_LIFETIME_H_
