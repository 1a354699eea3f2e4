// A compact S-expression rendering of a syntax tree for tests and debugging:
// `(ExprBinary (ExprPath (Path (PathSegment a))) + (ExprLit 1))`. Leaves
// print as their token text; delimited nodes show their delimiters.
#ifndef PINFUT_SYNTAX_DUMP_H_
#define PINFUT_SYNTAX_DUMP_H_

#include <string>

#include "syntax/node.h"

namespace pinfut {

std::string dump(const Node& node);

}  // namespace pinfut

#endif  // PINFUT_SYNTAX_DUMP_H_
