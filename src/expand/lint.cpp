/*
 * Quotes a fixed `#[allow(...)]` text into an Attribute node of the given tree; the list for
 * bodiless methods is a subset of the other, so a lint that a signature alone can trigger has to
 * stand in both texts.
 */
#include "expand/lint.h"

#include "quote/quote.h"

namespace pinfut {

NodeId lint_suppress_with_body(Tree& tree) {
  return quote(tree, NodeKind::Attribute,
               "#[allow(elided_named_lifetimes, clippy::async_yields_async, clippy::diverging_sub_expression, "
               "clippy::let_unit_value, clippy::needless_arbitrary_self_type, clippy::no_effect_underscore_binding, "
               "clippy::shadow_same, clippy::type_complexity, clippy::type_repetition_in_bounds, "
               "clippy::used_underscore_binding)]"_template,
               Span::call_site());
}

NodeId lint_suppress_without_body(Tree& tree) {
  return quote(tree, NodeKind::Attribute,
               "#[allow(elided_named_lifetimes, clippy::type_complexity, clippy::type_repetition_in_bounds)]"_template,
               Span::call_site());
}

}  // namespace pinfut
