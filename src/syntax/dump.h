// A compact S-expression rendering of a syntax tree for tests and debugging:
// `(ExprBinary (ExprPath (Path (PathSegment a))) + (ExprLit 1))`. Token
// children print as their text; delimited nodes show their delimiters.
#ifndef PINFUT_SYNTAX_DUMP_H_
#define PINFUT_SYNTAX_DUMP_H_

#include <string>

#include "syntax/tree.h"

namespace pinfut {

std::string dump(const Tree& tree, Element root);

}  // namespace pinfut

#endif  // PINFUT_SYNTAX_DUMP_H_
