/*
 * Splits a function declaration ending in `;` into its parts and writes them back in the order
 * they were read.
 */
#include "verbatim.h"

#include <utility>

#include "syntax/parser.h"
#include "syntax/print.h"

namespace pinfut {

Result<VerbatimFn> VerbatimFn::parse(ParseStream& input) {
  VerbatimFn fn;
  PINFUT_CHECK(parse_outer_attributes(input, fn.attributes));
  PINFUT_TRY(fn.visibility, parse_visibility(input));
  // Optional: when absent the field stays empty and to_tokens skips it.
  if (input.peek_ident("default")) fn.default_keyword = input.advance();
  PINFUT_TRY(fn.signature, parse_signature(input));
  if (!input.peek_punct(';')) return input.error("expected `;`");
  fn.semicolon = input.advance();
  return fn;
}

void VerbatimFn::to_tokens(TokenStream& out) const {
  // The qualifier is needed: the member to_tokens hides the free functions of that name.
  pinfut::to_tokens(attributes.children, out);
  pinfut::to_tokens(visibility, out);
  if (default_keyword) out.push_back(*default_keyword);
  pinfut::to_tokens(signature, out);
  out.push_back(semicolon);
}

}  // namespace pinfut
