#include "expand/lint.h"

#include <vector>

#include "quote/quote.h"

namespace pinfut {
namespace {

std::vector<Element> lint_lifetime_syntax(Tree& tree, LifetimeSyntax lifetimes) {
  std::vector<Element> lints;
  if (lifetimes == LifetimeSyntax::MixedByRewrite) {
    quote_into(tree, lints, "mismatched_lifetime_syntaxes, elided_named_lifetimes,"_template, Span::call_site(), {});
  }
  return lints;
}

}  // namespace

NodeId lint_suppress_with_body(Tree& tree, LifetimeSyntax lifetimes) {
  std::vector<Element> lifetime_lints = lint_lifetime_syntax(tree, lifetimes);
  return quote(tree, NodeKind::Attribute,
               "#[allow(#lifetimes clippy::async_yields_async, clippy::diverging_sub_expression, "
               "clippy::let_unit_value, clippy::needless_arbitrary_self_type, clippy::no_effect_underscore_binding, "
               "clippy::shadow_same, clippy::type_complexity, clippy::type_repetition_in_bounds, "
               "clippy::used_underscore_binding)]"_template,
               Span::call_site(), {{"lifetimes", lifetime_lints}});
}

NodeId lint_suppress_without_body(Tree& tree, LifetimeSyntax lifetimes) {
  std::vector<Element> lifetime_lints = lint_lifetime_syntax(tree, lifetimes);
  return quote(tree, NodeKind::Attribute,
               "#[allow(#lifetimes clippy::type_complexity, clippy::type_repetition_in_bounds)]"_template,
               Span::call_site(), {{"lifetimes", lifetime_lints}});
}

}  // namespace pinfut
