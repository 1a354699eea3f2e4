// A bodiless function declaration in an impl block (`async fn f(&self);`),
// read back from the raw tokens the syntax tree keeps for it.
#ifndef PINFUT_VERBATIM_H_
#define PINFUT_VERBATIM_H_

#include <optional>

#include "syntax/node.h"
#include "syntax/parse_stream.h"
#include "token/error.h"

namespace pinfut {

struct VerbatimFn {
  // Outer attributes in source order, as Attribute children.
  Node attributes{NodeKind::Attribute};
  Node visibility{NodeKind::Visibility};
  std::optional<TokenTree> default_keyword;
  Node signature{NodeKind::Signature};
  TokenTree semicolon;

  // attributes, visibility, `default`?, signature, `;`. A body in place of
  // the `;` fails the parse.
  static Result<VerbatimFn> parse(ParseStream& input);
  void to_tokens(TokenStream& out) const;
};

}  // namespace pinfut

#endif  // PINFUT_VERBATIM_H_
