// Making an expansion's spans and errors visible: source positions of spans,
// the `--spans` listing and the diagnostics of `compile_error!` output.
//
// Spans name input tokens by index into the lexer's `ranges` table of the
// file; the call site is the removed attribute's `#`.
#ifndef PINFUT_TOOLS_SUPPORT_SPAN_REPORT_H_
#define PINFUT_TOOLS_SUPPORT_SPAN_REPORT_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lexer/lexer.h"
#include "support/expand_file.h"
#include "token/token.h"

namespace pinfut::tools {

// Where a span starts: an input span's first token; the call site and mixed
// site map to `call_site`. None for an index outside `ranges`.
std::optional<SourcePosition> span_start(Span span, const std::vector<SourceRange>& ranges,
                                         SourcePosition call_site);

// `call_site`, `mixed_site`, `L:C` (the start of an input span), `L:C..L:C`
// (a join, from the start of its first span to the start of its last), then
// ` @call_site` or ` @mixed_site` when resolved at a site other than where it
// is located. An index outside `ranges` prints as `invalid#N`.
std::string format_span(Span span, const std::vector<SourceRange>& ranges);

// The `--spans` listing of each expansion's output: a line `== L:C` (the
// attribute's `#`), then one line `TOKEN<TAB>SPAN` per token:
// - an identifier as written (`r#x` for a raw one), a literal as written with
//   line breaks and tabs inside it shown as `\n`, `\r`, `\t`;
// - each punctuation character on its own line, except that a lifetime `'a`
//   is one line with the span of its `'` when its two tokens share a span or
//   are adjacent input tokens (as lexed);
// - a group as a line for its opening delimiter, its content, and a line for
//   its closing delimiter, both with the group's span; an invisible group's
//   delimiters are shown as `⟦` and `⟧`.
// The expansions' ranges are of `tokens`.
std::string list_spans(const TokenBuffer& tokens, const std::vector<Expansion>& expansions,
                       const std::vector<SourceRange>& ranges);

struct Diagnostic {
  SourcePosition position;
  std::string message;
};

// One diagnostic for each `::core::compile_error! { "message" }` at the top
// level of the expansion's output, at the start of the span of its
// `compile_error` identifier, with the string literal's value as message.
std::vector<Diagnostic> compile_errors(const TokenBuffer& tokens, const Expansion& expansion,
                                       const std::vector<SourceRange>& ranges);

// The value of a string literal (`"..."` with escapes, or raw `r#"..."#`);
// any other text is returned as it is.
std::string string_literal_value(std::string_view literal);

}  // namespace pinfut::tools

#endif  // PINFUT_TOOLS_SUPPORT_SPAN_REPORT_H_
