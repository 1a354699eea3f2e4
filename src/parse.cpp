#include "parse.h"

#include <utility>

#include "syntax/parser.h"
#include "syntax/print.h"

namespace pinfut {
namespace {

// Puts the outer attributes read before the item in place of whatever the
// node's parser collected, and drops the inner attributes at the start of
// the body: they were never part of the item the user annotated.
void replace_item_attributes(Node& item, Node&& outer, NodeKind body_kind) {
  std::vector<Node> children = std::move(outer.children);
  for (Node& child : item.children) {
    if (child.is(NodeKind::Attribute)) continue;
    if (child.is(body_kind)) {
      std::erase_if(child.children, [](const Node& n) { return n.is(NodeKind::Attribute); });
    }
    children.push_back(std::move(child));
  }
  item.children = std::move(children);
}

// A trait alias (`trait A = B;`) is no trait definition: the body's `{` is
// missing where the `=` stands.
Error trait_alias_error(const Node& alias) {
  for (const Node& child : alias.children) {
    if (child.is_punct('=')) return Error::at(child.token.span, "expected `{`");
  }
  return Error::at(first_span(alias), "expected `{`");
}

bool names_a_trait(const Node& impl) { return impl.child_ident("for") != nullptr; }

}  // namespace

Result<Item> Item::parse(ParseStream& input) {
  Node outer(NodeKind::Attribute);
  PINFUT_CHECK(parse_outer_attributes(input, outer));

  ParseStream after_unsafe = input.fork();
  Lookahead lookahead(input);
  if (lookahead.peek_ident("unsafe")) {
    after_unsafe.advance();
    lookahead = Lookahead(after_unsafe);
  }
  if (lookahead.peek_ident("pub") || lookahead.peek_ident("trait")) {
    PINFUT_TRY(Node node, parse_item_trait(input));
    if (!node.is(NodeKind::ItemTrait)) return trait_alias_error(node);
    replace_item_attributes(node, std::move(outer), NodeKind::TraitItems);
    return Item{Kind::Trait, std::move(node)};
  }
  if (lookahead.peek_ident("impl")) {
    PINFUT_TRY(Node node, parse_item_impl(input));
    if (!names_a_trait(node)) return Error::at(Span::call_site(), "expected a trait impl");
    replace_item_attributes(node, std::move(outer), NodeKind::ImplItems);
    return Item{Kind::Impl, std::move(node)};
  }
  return lookahead.error();
}

void Item::to_tokens(TokenStream& out) const& { pinfut::to_tokens(node, out); }

void Item::to_tokens(TokenStream& out) && { pinfut::to_tokens(std::move(node), out); }

}  // namespace pinfut
