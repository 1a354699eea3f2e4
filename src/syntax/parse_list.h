// Comma-separated lists, the grammar's commonest shape, for every grammar
// file: `a, b, c` with a trailing comma allowed.
#ifndef PINFUT_SYNTAX_PARSE_LIST_H_
#define PINFUT_SYNTAX_PARSE_LIST_H_

#include "syntax/parse_stream.h"
#include "syntax/parser.h"

namespace pinfut {

// Every element up to the end of `input` (a group's content), each read by
// `parse_one` into what the caller builds, separated by commas, a trailing
// comma allowed.
template <class ParseOne>
bool parse_comma_separated(ParseStream& input, ParseOne&& parse_one) {
  while (!input.is_empty()) {
    if (!parse_one(input)) return false;
    if (input.is_empty()) break;
    if (!expect_punct(input, ',')) return false;
  }
  return true;
}

// The group that is the next token, made a delimited node of `kind` around
// such a list.
template <class ParseOne>
bool parse_comma_group(ParseStream& input, NodeKind kind, ParseOne&& parse_one) {
  ParseStream::Group list = input.enter_group();
  if (!parse_comma_separated(input, parse_one)) return false;
  input.finish_group(list, kind);
  return true;
}

}  // namespace pinfut

#endif  // PINFUT_SYNTAX_PARSE_LIST_H_
