#include "expand/receiver.h"

#include "syntax/ast.h"

namespace pinfut {
namespace {

// A scan for an identifier keyword anywhere in a range: the group contents
// lie inside it, so one loop covers every depth.
bool receiver_scan(const TokenBuffer& tokens, TokenRange range, Keyword k) {
  for (uint32_t i = range.begin; i < range.end; ++i) {
    if (tokens.at(i).is(k)) return true;
  }
  return false;
}

// The body of a Macro node: its raw group token.
TokenId receiver_macro_body(const Tree& tree, NodeId macro) { return ast::Macro(tree, macro).body(); }

bool receiver_segment_is(const Tree& tree, Element segment, Keyword k) {
  TokenId ident = ast::PathSegment(tree, segment).ident();
  return ident.valid() && tree.token(ident).is(k);
}

// The first segment of the path of an ExprPath, PatPath or TypePath as the
// language reads it: in `<T as Trait>::x` the path begins at `Trait`; in
// `<T>::x` it begins after the qualified self type.
Element receiver_leading_segment(const Tree& tree, NodeId node) {
  NodeId path = tree.find(node, NodeKind::Path);
  if (NodeId qself = tree.find(node, NodeKind::QSelf); qself.valid()) {
    if (NodeId as_path = tree.find(qself, NodeKind::Path); as_path.valid()) path = as_path;
  }
  if (!path.valid()) return {};
  for (Element e : tree.children(path)) {
    if (tree.is(e, NodeKind::PathSegment)) return e;
  }
  return {};
}

class HasSelf : public Visitor<HasSelf> {
 public:
  explicit HasSelf(const Tree& tree) : Visitor(const_cast<Tree&>(tree)) {}
  bool found = false;

  Walk visit_receiver(NodeId) { return set_found(); }
  Walk visit_expr_path(NodeId node) { return visit_self_path(node); }
  Walk visit_pat_path(NodeId node) { return visit_self_path(node); }
  Walk visit_type_path(NodeId node) { return visit_self_path(node); }

  Walk visit_macro(NodeId macro) {
    TokenId body = receiver_macro_body(tree(), macro);
    if (!body.valid()) return Walk::Skip;
    TokenRange tokens = tree().tokens().content(body);
    if (receiver_scan(tree().tokens(), tokens, Keyword::Fn)) return Walk::Skip;
    if (receiver_scan(tree().tokens(), tokens, Keyword::SelfType)) return set_found();
    return Walk::Skip;
  }

  Walk visit_item(NodeId) { return Walk::Skip; }

 private:
  Walk set_found() {
    found = true;
    return Walk::Stop;
  }
  Walk visit_self_path(NodeId node) {
    if (receiver_segment_is(tree(), receiver_leading_segment(tree(), node), Keyword::SelfType)) return set_found();
    return Walk::Children;
  }
};

class HasMutPat : public Visitor<HasMutPat> {
 public:
  explicit HasMutPat(const Tree& tree) : Visitor(const_cast<Tree&>(tree)) {}
  TokenId found_mut;

  Walk visit_pat_ident(NodeId pat) {
    // `ref`? `mut`? ident: the keyword stands before the name, never after.
    for (Element child : tree().children(pat)) {
      if (tree().is_keyword(child, Keyword::Ref)) continue;
      if (tree().is_keyword(child, Keyword::Mut)) {
        found_mut = child.token();
        return Walk::Skip;
      }
      break;
    }
    return Walk::Children;
  }
};

}  // namespace

bool has_self_in_sig(const Tree& tree, NodeId signature) {
  HasSelf visitor(tree);
  visitor.walk(signature);
  return visitor.found;
}

bool has_self_in_block(const Tree& tree, NodeId block) {
  HasSelf visitor(tree);
  visitor.walk(block);
  return visitor.found;
}

TokenId mut_pat(const Tree& tree, NodeId pattern) {
  HasMutPat visitor(tree);
  visitor.walk(pattern);
  return visitor.found_mut;
}

bool prepend_underscore_to_self(TokenBuffer& tokens, TokenId ident) {
  if (!tokens[ident].is(Keyword::SelfValue)) return false;
  tokens.set_text(ident, "__self");
  return true;
}

bool contains_fn(const TokenBuffer& tokens, TokenRange range) { return receiver_scan(tokens, range, Keyword::Fn); }

bool has_self_in_token_stream(const TokenBuffer& tokens, TokenRange range) {
  return receiver_scan(tokens, range, Keyword::SelfType);
}

// A token changed in place loses its origin, and a group the encoder finds
// changed inside is rebuilt around its content with its own span: the same
// as rebuilding every group here, without the copies.
bool ReplaceSelf::visit_token_stream(TokenBuffer& tokens, TokenRange range) {
  bool changed = false;
  for (uint32_t i = range.begin; i < range.end; ++i) {
    if (tokens.at(i).is_ident()) changed |= prepend_underscore_to_self(tokens, TokenId{i});
  }
  return changed;
}

Walk ReplaceSelf::visit_path(NodeId path) {
  // Only a one-segment path's identifier may be `self` the value; the
  // segments' identifiers are kept from the identifier hook below.
  Element only;
  size_t segments = 0;
  for (Element e : tree().children(path)) {
    if (!tree().is(e, NodeKind::PathSegment)) continue;
    only = e;
    ++segments;
  }
  TokenId ident = ast::PathSegment(tree(), only).ident();
  if (segments == 1 && ident.valid()) prepend_underscore_to_self(tree().tokens(), ident);
  return Walk::Children;
}

Walk ReplaceSelf::visit_ident(NodeId parent, size_t, TokenId ident) {
  if (!tree().is(parent, NodeKind::PathSegment)) prepend_underscore_to_self(tree().tokens(), ident);
  return Walk::Children;
}

Walk ReplaceSelf::visit_macro(NodeId macro) {
  TokenId body = receiver_macro_body(tree(), macro);
  if (!body.valid()) return Walk::Skip;
  TokenRange tokens = tree().tokens().content(body);
  if (!contains_fn(tree().tokens(), tokens)) visit_token_stream(tree().tokens(), tokens);
  return Walk::Skip;
}

Walk ReplaceSelf::visit_item(NodeId item) {
  if (!tree().is(item, NodeKind::ItemMacro)) return Walk::Skip;
  ast::Macro macro = ast::ItemMacro(tree(), item).macro();
  ast::Path path = macro.path();
  if (!path) return Walk::Skip;
  // `macro_rules` must be the whole path, written bare; `select` need only
  // end it.
  Element last;
  for (Element e : path.children()) {
    if (tree().is(e, NodeKind::PathSegment)) last = e;
  }
  if (ast::is_macro_rules(tree(), path.id()) || receiver_segment_is(tree(), last, Keyword::Select)) {
    visit_macro(macro.id());
  }
  return Walk::Skip;
}

}  // namespace pinfut
