// The C ABI's buffers (bridge/records.def) read and written by the harnesses
// themselves, without the engine's token types: a buffer becomes a flat list
// of events (tokens, group openings and closings in pre-order), an output's
// references to input tokens are resolved against the input, and a list of
// events is written back as Rust source. The harnesses built on this file
// (the generated-items target, the thread and memory harnesses) reach the
// engine only through `pinfut_expand` and `abi_buffers_from_source`, so they
// keep working whatever the engine's data model.
#ifndef PINFUT_FUZZ_ABI_RECORDS_H_
#define PINFUT_FUZZ_ABI_RECORDS_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/records.h"

namespace pinfut::abi {

inline constexpr uint32_t kNoIndex = UINT32_MAX;

using Delim = bridge::DelimiterCode;
using Location = bridge::SpanLocationCode;
using Resolution = bridge::SpanResolutionCode;

// A span as the output buffer writes it: an input's `first`, a join's
// `first` and `last`.
struct SpanRef {
  Location location = Location::CallSite;
  Resolution resolution = Resolution::Own;
  uint32_t first = 0;
  uint32_t last = 0;

  static SpanRef input(uint32_t index) { return {Location::Input, Resolution::Own, index, 0}; }
  bool is_input(uint32_t index) const {
    return location == Location::Input && resolution == Resolution::Own && first == index;
  }
  friend bool operator==(const SpanRef&, const SpanRef&) = default;
};

// One token, or the opening or closing of a group, in pre-order.
struct Event {
  enum class Kind : uint8_t { Ident, Punct, Literal, Open, Close };
  Kind kind = Kind::Punct;
  bool raw = false;                      // Ident
  bool joint = false;                    // Punct
  char punct = 0;                        // Punct
  Delim delimiter = Delim::Parenthesis;  // Open
  std::string text;                      // Ident (without `r#`), Literal
  SpanRef span;                          // not for Close
  // The input index this token or group is: set for every input event, and
  // for an output event standing for an input token (Input, InputRun, Same).
  uint32_t origin = kNoIndex;

  bool is_ident(std::string_view name) const { return kind == Kind::Ident && !raw && text == name; }
  bool is_punct(char c) const { return kind == Kind::Punct && punct == c; }
};

// The tokens of one call, numbered as the bridge numbers them: the argument
// buffer's records first, then the item's.
struct Input {
  std::vector<Event> events;
  // Per input index, its position in `events`.
  std::vector<uint32_t> position;
  // Per event, for a group's opening the position of its closing.
  std::vector<uint32_t> matching;
  // Where the item's events start.
  size_t item_start = 0;

  uint32_t count() const { return static_cast<uint32_t>(position.size()); }
  const Event& token(uint32_t index) const { return events[position[index]]; }
  // Position of the Close event that ends the group at `position`.
  size_t close_of(size_t position) const;
};

// Decodes the two input buffers; false with `error` set when one is
// malformed.
bool decode_input(std::span<const uint8_t> args, std::span<const uint8_t> item, Input& input, std::string& error);

// Decodes an output buffer with everything the Rust layer checks before it
// builds a token: known records, spans and indices that name input tokens,
// Input and InputRun records that name leaves and Same records that name
// groups, Text records that hold only identifiers, punctuation, lifetimes
// and balanced visible groups, balanced groups overall, identifiers,
// punctuation and literals the compiler accepts. A Text record's tokens get
// the call-site span. Input references are resolved: the events of a Same
// record are the input group's, each token at its own span.
bool decode_output(std::span<const uint8_t> buffer, const Input& input, std::vector<Event>& out, std::string& error);

// Whether `out` is `in` unchanged: the same input token at its own span, or a
// group opening of the same delimiter at the input group's span.
bool same_as_input(const Event& out, const Event& in);

// The marker identifiers that stand for an invisible group in source text:
// `__pinfut_fragment(...)` is a fragment whose group must survive (an
// expression or type whose meaning depends on it), `__pinfut_spliced(...)`
// one the engine may open because its content reads the same without it (a
// single token, a lifetime, a plain path).
inline constexpr std::string_view kFragmentMarker = "__pinfut_fragment";
inline constexpr std::string_view kSplicedMarker = "__pinfut_spliced";

// Turns every marker identifier followed by a parenthesis group in an input
// buffer into an invisible group, as the compiler hands over a
// `macro_rules!` fragment. Returns the indices (counted from the buffer's
// first record) of the groups made from `kSplicedMarker`.
std::vector<uint32_t> apply_fragment_markers(std::vector<uint8_t>& buffer);

// Appends an input buffer's Open record of this delimiter, or a Close.
void put_open(std::vector<uint8_t>& buffer, Delim delimiter);
void put_close(std::vector<uint8_t>& buffer);

// Writes `events` as Rust source that lexes back to the same tokens, each
// invisible group written with `kFragmentMarker`; or, not `markers`, as
// parentheses, which other Rust tools read the same where a group stays
// (around an expression, a type or a pattern).
std::string render(std::span<const Event> events, bool markers = true);

// The tokens separated by single spaces, but for joint punctuation before
// more punctuation (`::`, `->`, `>>`) and the `'` of a lifetime before its
// name, invisible groups as their content: the form the checks search in.
std::string spaced(std::span<const Event> events);

// The message of an output that is `::core::compile_error! { "..." }` alone.
std::optional<std::string> compile_error_message(std::span<const Event> events);

// Splits an input buffer into its top-level items by their records: an item
// ends with a top-level `;`, with a top-level brace group (and a `;` right
// after it), or, for an inner attribute `#![...]`, with its brackets.
// Returns byte ranges; a malformed buffer gives the ranges up to the fault.
struct Range {
  size_t begin;
  size_t end;
};
std::vector<Range> top_level_items(std::span<const uint8_t> buffer);

// Records of an input buffer that are not Close: its token and group count.
size_t count_tokens(std::span<const uint8_t> buffer);

}  // namespace pinfut::abi

#endif  // PINFUT_FUZZ_ABI_RECORDS_H_
