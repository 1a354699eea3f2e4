// Where a rewritten method lives: a trait definition or an impl block, and
// what the rewrites may read of the enclosing item.
#ifndef PINFUT_EXPAND_CONTEXT_H_
#define PINFUT_EXPAND_CONTEXT_H_

#include <cstdint>
#include <span>
#include <vector>

#include "syntax/tree.h"

namespace pinfut {

// Names of an impl block's associated types defined as `impl Trait` at their
// outermost level, compared by identifier text (`r#` included). Such types
// are few; a list is all the set needs.
class AssocTypeSet {
 public:
  // `name` is an identifier token of the tree's buffer.
  void insert(const TokenBuffer& tokens, TokenId name);
  bool contains(const TokenBuffer& tokens, TokenId name) const;

 private:
  std::vector<TokenId> names_;
};

// A small value holding read-only references into the annotated item. The
// referenced nodes must outlive the context and stay unchanged while it is
// used; only the trait's or impl's own items are rewritten meanwhile.
class Context {
 public:
  enum class Kind : uint8_t { Trait, Impl };

  // `trait_generics`: the trait's Generics node; `supertraits`: the Bounds
  // after `trait Name:`, or invalid.
  static Context Trait(const Tree& tree, NodeId trait_generics, NodeId supertraits) {
    return Context(Kind::Trait, tree, trait_generics, supertraits, nullptr);
  }
  static Context Impl(const Tree& tree, NodeId impl_generics, const AssocTypeSet& impl_trait_assoc_types) {
    return Context(Kind::Impl, tree, impl_generics, NodeId{}, &impl_trait_assoc_types);
  }

  Kind kind() const { return kind_; }
  bool is_trait() const { return kind_ == Kind::Trait; }
  NodeId generics() const { return generics_; }
  // Invalid outside a trait, or for a trait without supertraits.
  NodeId supertraits() const { return supertraits_; }
  // Null outside an impl block.
  const AssocTypeSet* impl_trait_assoc_types() const { return assoc_types_; }

  // Walks the lifetime parameters of the trait's or impl's generics in
  // declaration order, yielding each one whose name occurs among `used`
  // (Lifetime nodes); each declared lifetime at most once. Allocates nothing.
  class LifetimeCursor {
   public:
    // The next matching LifetimeParam's Lifetime node, or invalid at the end.
    NodeId next();

   private:
    friend class Context;
    LifetimeCursor(const Tree& tree, NodeId generics, std::span<const NodeId> used)
        : tree_(&tree), generics_(generics), used_(used) {}
    const Tree* tree_;
    NodeId generics_;
    std::span<const NodeId> used_;
    size_t index_ = 0;
  };
  LifetimeCursor lifetimes(std::span<const NodeId> used) const { return LifetimeCursor(*tree_, generics_, used); }

 private:
  Context(Kind kind, const Tree& tree, NodeId generics, NodeId supertraits, const AssocTypeSet* assoc_types)
      : kind_(kind), tree_(&tree), generics_(generics), supertraits_(supertraits), assoc_types_(assoc_types) {}

  Kind kind_;
  const Tree* tree_;
  NodeId generics_;
  NodeId supertraits_;
  const AssocTypeSet* assoc_types_;
};

// Identifiers compared as their text is written: `r#` included.
bool same_ident(const TokenBuffer& tokens, TokenId a, TokenId b);

}  // namespace pinfut

#endif  // PINFUT_EXPAND_CONTEXT_H_
