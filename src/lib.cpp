#include "lib.h"

#include <utility>

#include "args.h"
#include "expand/expand.h"
#include "parse.h"
#include "syntax/compile_error.h"
#include "syntax/invisible_groups.h"

namespace pinfut {

TokenStream pinfut(const TokenStream& args, const TokenStream& input) {
  Result<Args> parsed_args = parse_all(args, Span::call_site(), Args::parse);
  if (!parsed_args.ok()) return to_compile_error(parsed_args.error());
  // Before anything that recurses sees the item. The arguments need no such
  // check: their parser looks at two tokens and recurses into no group.
  if (const TokenTree* deep = find_group_deeper_than(input, kMaxInputNesting)) {
    return to_compile_error(Error::at(deep->span, "nesting is too deep"));
  }
  // Only input from `macro_rules!` has invisible groups; spare the copy for
  // the rest.
  TokenStream opened;
  const TokenStream* item_tokens = &input;
  if (contains_invisible_group(input)) {
    opened = input;
    open_transparent_groups(opened);
    item_tokens = &opened;
  }
  Result<Item> item = parse_all(*item_tokens, Span::call_site(), Item::parse);
  if (!item.ok()) return to_compile_error(item.error());
  expand(*item, parsed_args->no_send);
  TokenStream out;
  std::move(*item).to_tokens(out);
  return out;
}

}  // namespace pinfut
