// The compiler hands `macro_rules!` fragments (`$t:ty`, `$l:lifetime`,
// `$v:vis`, `$m:meta`, `$b:block`, ...) to an attribute inside invisible
// groups. The grammar reads such a group as one unit where a type, an
// expression or a pattern stands; everywhere else the group must read as
// the tokens it holds.
#ifndef PINFUT_SYNTAX_INVISIBLE_GROUPS_H_
#define PINFUT_SYNTAX_INVISIBLE_GROUPS_H_

#include "token/token.h"

namespace pinfut {

// Replaces, at every depth, each invisible group whose content cannot change
// meaning when spliced in place by that content: an empty one, one holding
// a single token tree, a lifetime, a visibility, a plain path or an item,
// and every invisible group inside an attribute. Groups holding anything
// else (an expression like `a + b`, a type like `dyn A + B`) stay, so
// operator precedence is kept. Recursion follows group nesting, which the
// caller must have bounded.
// Returns whether any invisible group was there to look at.
bool open_transparent_groups(TokenStream& tokens);

// Whether any invisible group occurs, at any depth.
bool contains_invisible_group(const TokenStream& tokens);

}  // namespace pinfut

#endif  // PINFUT_SYNTAX_INVISIBLE_GROUPS_H_
