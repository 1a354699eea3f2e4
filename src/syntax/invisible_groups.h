// The compiler hands `macro_rules!` fragments (`$t:ty`, `$l:lifetime`,
// `$v:vis`, `$m:meta`, `$b:block`, ...) to an attribute inside invisible
// groups. The grammar reads such a group as one unit where a type, an
// expression or a pattern stands; everywhere else the group must read as
// the tokens it holds.
#ifndef PINFUT_SYNTAX_INVISIBLE_GROUPS_H_
#define PINFUT_SYNTAX_INVISIBLE_GROUPS_H_

#include <cstdint>
#include <vector>

#include "syntax/tree.h"
#include "token/token.h"

namespace pinfut {

// A copy of `range`, appended to `tokens`, in which each invisible group
// whose content cannot change meaning when spliced in place (judged after
// the groups inside it are opened) is replaced by that content: an empty
// one, one holding a single token tree, a lifetime, a visibility, a path
// whose generic arguments (if any) follow `::`, or an item, and every
// invisible group inside an attribute. (A `let` statement fragment is read
// by the statement parser, which knows where it ends.) Groups
// holding anything else (an expression like `a + b`, a type like `dyn A +
// B`) stay, so operator precedence is kept. Copies keep their spans and
// origins. Without any invisible group, `range` itself is returned.
TokenRange open_transparent_groups(TokenBuffer& tokens, TokenRange range);

// A fragment keeps its meaning where its group comes back to the compiler as
// it came (inside an input group sent back unchanged). Where its group is
// rebuilt, the compiler reads the tokens inside as if they stood there
// bare; this appends to `parenthesized` the input indices of the fragments
// under `root` whose tokens alone would read differently, to be sent in
// parentheses instead (each fragment is an input group, and every copy of
// it stands where it stood):
// - an expression fragment, as one operand, everywhere but where it stands
//   as a statement (or a match arm's body) and is block-like (`if`, `match`,
//   a block, a loop), which stays a statement as its bare tokens;
// - a type fragment where the grammar takes one bound only (after `&`, a raw
//   pointer's `*const`/`*mut`, a function pointer's or `Fn(..)`'s `->`, and
//   `as`), so that `dyn A + B` stays one type;
// - a pattern fragment under `&` or after `x @`, so that `A | B` stays one
//   pattern.
// The same holds inside macro invocations, whose tokens are read for this
// as expressions separated by `,` or `;` or else as statements, where they
// read so, and inside a local `macro_rules!` so are its transcribers; a
// fragment that is a whole argument stays as it is there.
// A `let` statement fragment ends without a `;` of its own where none is
// written after it (at the end of a block): it gets one here.
void fragments_to_parenthesize(Tree& tree, Element root, std::vector<uint32_t>& parenthesized);

// Whether any invisible group occurs, at any depth.
bool contains_invisible_group(const TokenBuffer& tokens, TokenRange range);

}  // namespace pinfut

#endif  // PINFUT_SYNTAX_INVISIBLE_GROUPS_H_
