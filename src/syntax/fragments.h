// The one home of the fragment rule: what a `macro_rules!` fragment
// (`$t:ty`, `$e:expr`, `$p:pat`, `$i:item`, `$l:lifetime`, `$v:vis`, ...),
// which the compiler hands to an attribute inside an invisible group, means
// where it stands, and how it must come back.
//
// The compiler keeps a fragment's meaning only for an invisible group that
// comes back inside an input group the attribute returns unchanged; a
// fragment's group that is rebuilt is read as if its tokens stood there
// bare. So:
// - before parsing, the groups whose bare tokens mean the same wherever they
//   stand are opened (`open_transparent_groups`);
// - the grammar reads every other group as one unit where it stands: a type
//   (TypeGroup), an expression (ExprGroup; a statement when it is
//   block-like, `is_block_like_fragment`), a pattern (kept raw), a `let`
//   statement, a block, items, kept raw elsewhere;
// - before printing, the fragments whose tokens alone would read otherwise
//   where they stand are listed (`fragments_to_parenthesize`), and the
//   encoder sends those in parentheses where it rebuilds them
//   (bridge/encoder_hints.h).
#ifndef PINFUT_SYNTAX_FRAGMENTS_H_
#define PINFUT_SYNTAX_FRAGMENTS_H_

#include <cstdint>
#include <vector>

#include "syntax/tree.h"
#include "token/token.h"

namespace pinfut {

// A copy of `range`, appended to `tokens`, in which each invisible group
// whose content cannot change meaning when spliced in place (judged after
// the groups inside it are opened) is replaced by that content: an empty
// one, one holding a single token tree, a lifetime, a visibility, a path
// whose generic arguments (if any) follow `::`, or an item as the grammar
// tells one, and every invisible group inside an attribute. (A `let` statement fragment is read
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

// An expression fragment (ExprGroup, nested or not) holding a block-like
// expression (`is_block_like`), or a braced macro invocation: the compiler
// reads it as the same statement, needing no `;`.
bool is_block_like_fragment(const Tree& tree, NodeId expr);

// Whether any invisible group occurs, at any depth.
bool contains_invisible_group(const TokenBuffer& tokens, TokenRange range);

}  // namespace pinfut

#endif  // PINFUT_SYNTAX_FRAGMENTS_H_
