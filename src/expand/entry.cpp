#include "expand/entry.h"

#include "expand/args.h"
#include "expand/expand.h"
#include "expand/item.h"
#include "syntax/compile_error.h"
#include "syntax/fragments.h"
#include "syntax/print.h"

namespace pinfut {

TokenRange pinfut(TokenBuffer& tokens, TokenRange args, TokenRange item, bridge::EncoderHints* hints) {
  Tree tree(tokens);
  Args parsed_args;
  {
    ParseStream input(tree, args, Span::call_site());
    if (!parse_all(input, [&](ParseStream& s) { return Args::parse(s, parsed_args); })) {
      return to_compile_error(tokens, input.last_error());
    }
  }
  TokenRange item_tokens = open_transparent_groups(tokens, item);
  ParseStream input(tree, item_tokens, Span::call_site());
  Item parsed;
  if (!parse_all(input, [&](ParseStream& s) { return Item::parse(s, parsed); })) {
    return to_compile_error(tokens, input.last_error());
  }
  expand(tree, parsed, parsed_args.no_send);
  if (hints == nullptr) return print(tree, parsed.node);
  // Fragments come only in invisible groups, which most items never hold.
  if (contains_invisible_group(tokens, item_tokens)) {
    fragments_to_parenthesize(tree, parsed.node, hints->parenthesized);
  }
  return print(tree, parsed.node, &hints->fixed_runs);
}

}  // namespace pinfut
