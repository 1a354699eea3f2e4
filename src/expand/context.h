// Where a rewritten method lives: a trait definition or an impl block, and
// what the rewrites may read of the enclosing item.
#ifndef PINFUT_EXPAND_CONTEXT_H_
#define PINFUT_EXPAND_CONTEXT_H_

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "syntax/node.h"

namespace pinfut {

// Names of an impl block's associated types defined as `impl Trait` at their
// outermost level, compared by identifier text (`r#` included).
using AssocTypeSet = std::set<std::string, std::less<>>;

// A small value holding read-only references into the annotated item. The
// referenced nodes must outlive the context and stay unchanged while it is
// used; only the trait's or impl's own items are rewritten meanwhile.
class Context {
 public:
  enum class Kind : uint8_t { Trait, Impl };

  // `trait_generics`: the trait's Generics node; `supertraits`: the Bounds
  // after `trait Name:`, or null.
  static Context Trait(const Node& trait_generics, const Node* supertraits) {
    return Context(Kind::Trait, trait_generics, supertraits, nullptr);
  }
  static Context Impl(const Node& impl_generics, const AssocTypeSet& impl_trait_assoc_types) {
    return Context(Kind::Impl, impl_generics, nullptr, &impl_trait_assoc_types);
  }

  Kind kind() const { return kind_; }
  bool is_trait() const { return kind_ == Kind::Trait; }
  const Node& generics() const { return *generics_; }
  // Null outside a trait, or for a trait without supertraits.
  const Node* supertraits() const { return supertraits_; }
  // Null outside an impl block.
  const AssocTypeSet* impl_trait_assoc_types() const { return assoc_types_; }

  // Walks the lifetime parameters of the trait's or impl's generics in
  // declaration order, yielding each one whose name occurs among `used`
  // (Lifetime nodes); each declared lifetime at most once. Allocates nothing.
  class LifetimeCursor {
   public:
    // The next matching LifetimeParam's Lifetime node, or null at the end.
    const Node* next();

   private:
    friend class Context;
    LifetimeCursor(const Node& generics, const std::vector<Node>& used) : generics_(&generics), used_(&used) {}
    const Node* generics_;
    const std::vector<Node>* used_;
    size_t index_ = 0;
  };
  LifetimeCursor lifetimes(const std::vector<Node>& used) const { return LifetimeCursor(*generics_, used); }

 private:
  Context(Kind kind, const Node& generics, const Node* supertraits, const AssocTypeSet* assoc_types)
      : kind_(kind), generics_(&generics), supertraits_(supertraits), assoc_types_(assoc_types) {}

  Kind kind_;
  const Node* generics_;
  const Node* supertraits_;
  const AssocTypeSet* assoc_types_;
};

// The text an identifier is compared by: `r#` included for raw ones.
std::string ident_key(const TokenTree& ident);

}  // namespace pinfut

#endif  // PINFUT_EXPAND_CONTEXT_H_
