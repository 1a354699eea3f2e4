#include "expand/item.h"

#include <vector>

#include "syntax/ast.h"
#include "syntax/parser.h"

namespace pinfut {
namespace {

// Puts the outer attributes read before the item in place of whatever the
// node's parser collected, and drops the inner attributes at the start of
// the body: they were never part of the item the user annotated.
void item_replace_attributes(Tree& tree, NodeId item, std::span<const Element> outer, NodeKind body_kind) {
  std::vector<Element> children(outer.begin(), outer.end());
  std::span<const Element> written = tree.children(item);
  std::vector<Element> old(written.begin(), written.end());
  for (Element child : old) {
    if (tree.is(child, NodeKind::Attribute)) continue;
    if (tree.is(child, body_kind)) {
      std::vector<Element> body;
      for (Element e : tree.children(child.node())) {
        if (!tree.is(e, NodeKind::Attribute)) body.push_back(e);
      }
      tree.set_children(child.node(), body);
    }
    children.push_back(child);
  }
  tree.set_children(item, children);
}

// A trait alias (`trait A = B;`) is no trait definition: the body's `{` is
// missing where the `=` stands.
bool item_trait_alias_error(ParseStream& input, NodeId alias) {
  TokenId eq = input.tree().find_punct(alias, '=');
  Span at = eq.valid() ? input.tokens()[eq].span : input.tree().first_span(alias);
  return input.error_at(at, "expected `{`");
}

}  // namespace

bool Item::parse(ParseStream& input, Item& out) {
  ParseStream::Marker outer = input.start();
  if (!parse_outer_attributes(input)) return false;
  size_t outer_count = input.built_since(outer);

  // The lookahead looks past `unsafe` on a fork, while the item's own parser
  // starts over at `unsafe`.
  ParseStream::Checkpoint at_item = input.checkpoint();
  Lookahead lookahead(input);
  if (lookahead.peek_keyword(Keyword::Unsafe)) {
    input.advance();
    lookahead = Lookahead(input);
  }
  bool is_trait = lookahead.peek_keyword(Keyword::Pub) || lookahead.peek_keyword(Keyword::Trait);
  bool is_impl = !is_trait && lookahead.peek_keyword(Keyword::Impl);
  if (!is_trait && !is_impl) return lookahead.error(input);
  input.rewind(at_item);

  Tree& tree = input.tree();
  if (is_trait) {
    if (!parse_item_trait(input)) return false;
    NodeId node = input.last_built().node();
    if (!tree.is(node, NodeKind::ItemTrait)) return item_trait_alias_error(input, node);
    std::vector<Element> attributes(input.result().begin() + outer.at, input.result().begin() + outer.at + outer_count);
    item_replace_attributes(tree, node, attributes, NodeKind::TraitItems);
    out = Item{Kind::Trait, node};
    return true;
  }
  if (!parse_item_impl(input)) return false;
  NodeId node = input.last_built().node();
  // A negative or const inherent impl (`impl !T {}`) is kept raw.
  if (!tree.is(node, NodeKind::ItemImpl) || !ast::ItemImpl(tree, node).for_keyword().valid()) {
    return input.error_at(Span::call_site(), "expected a trait impl");
  }
  std::vector<Element> attributes(input.result().begin() + outer.at, input.result().begin() + outer.at + outer_count);
  item_replace_attributes(tree, node, attributes, NodeKind::ImplItems);
  out = Item{Kind::Impl, node};
  return true;
}

}  // namespace pinfut
