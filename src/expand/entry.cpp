#include "expand/entry.h"

#include <vector>

#include "expand/args.h"
#include "expand/expand.h"
#include "expand/item.h"
#include "syntax/compile_error.h"
#include "syntax/invisible_groups.h"
#include "syntax/print.h"

namespace pinfut {
namespace {

// The first group, in source order, nested more than `max_depth` groups
// deep (a group at the top level of `range` is one deep), or invalid.
TokenId entry_group_deeper_than(const TokenBuffer& tokens, TokenRange range, size_t max_depth) {
  std::vector<uint32_t> ends;
  for (uint32_t i = range.begin; i < range.end; ++i) {
    while (!ends.empty() && ends.back() <= i) ends.pop_back();
    const Token& t = tokens.at(i);
    if (!t.is_group()) continue;
    if (ends.size() >= max_depth) return TokenId{i};
    ends.push_back(t.end);
  }
  return {};
}

}  // namespace

TokenRange pinfut(TokenBuffer& tokens, TokenRange args, TokenRange item) {
  Tree tree(tokens);
  Args parsed_args;
  {
    ParseStream input(tree, args, Span::call_site());
    if (!parse_all(input, [&](ParseStream& s) { return Args::parse(s, parsed_args); })) {
      return to_compile_error(tokens, input.last_error());
    }
  }
  // Before anything that recurses sees the item. The arguments need no such
  // check: their parser looks at two tokens and enters no group.
  if (TokenId deep = entry_group_deeper_than(tokens, item, kMaxInputNesting); deep.valid()) {
    return to_compile_error(tokens, Error::at(tokens[deep].span, "nesting is too deep"));
  }
  TokenRange item_tokens = open_transparent_groups(tokens, item);
  ParseStream input(tree, item_tokens, Span::call_site());
  Item parsed;
  if (!parse_all(input, [&](ParseStream& s) { return Item::parse(s, parsed); })) {
    return to_compile_error(tokens, input.last_error());
  }
  expand(tree, parsed, parsed_args.no_send);
  mark_fragments_to_parenthesize(tree, parsed.node);
  return print(tree, parsed.node);
}

}  // namespace pinfut
