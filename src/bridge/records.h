// The C ABI's byte format (records.def) as C++ tables and predicates, for
// the codec and for the harnesses that read the buffers themselves. It
// depends on no engine type: the harnesses that reach the engine only
// through the C ABI include it as they are.
#ifndef PINFUT_BRIDGE_RECORDS_H_
#define PINFUT_BRIDGE_RECORDS_H_

#include <cstddef>
#include <cstdint>

namespace pinfut::bridge {

enum class Tag : uint8_t {
#define PINFUT_RECORD(Name, tag, buffers, span, fields) Name = tag,
#include "bridge/records.def"
};

enum class SpanLocationCode : uint8_t {
#define PINFUT_SPAN_LOCATION(Name, code, indices) Name = code,
#include "bridge/records.def"
};

enum class SpanResolutionCode : uint8_t {
#define PINFUT_SPAN_RESOLUTION(Name, code) Name = code,
#include "bridge/records.def"
};

enum class DelimiterCode : uint8_t {
#define PINFUT_DELIMITER(Name, code, open, close) Name = code,
#include "bridge/records.def"
};

enum class SpacingCode : uint8_t {
#define PINFUT_SPACING(Name, code) Name = code,
#include "bridge/records.def"
};

enum class FieldKind : uint8_t { Flag, Char, Spacing, Delimiter, Index, Count, Id, Text };

// The bytes a field takes; for a text, those of its length.
constexpr size_t fixed_bytes(FieldKind kind) {
  switch (kind) {
    case FieldKind::Flag:
    case FieldKind::Char:
    case FieldKind::Spacing:
    case FieldKind::Delimiter:
      return 1;
    case FieldKind::Index:
    case FieldKind::Count:
    case FieldKind::Id:
    case FieldKind::Text:
      return 4;
  }
  return 4;
}

// Whether records with this tag occur in the input buffers.
constexpr bool in_input_buffers(Tag tag) {
  constexpr bool Both = true;
  constexpr bool Output = false;
  switch (tag) {
#define PINFUT_RECORD(Name, tag, buffers, span, fields) \
  case Tag::Name:                                         \
    return buffers;
#include "bridge/records.def"
  }
  return false;
}

// kSpanResolutionShift.
#define PINFUT_CONSTANT(Name, value) inline constexpr unsigned k##Name = value;
#include "bridge/records.def"

// The span byte of a location and a resolution, and back.
constexpr uint8_t span_code(SpanLocationCode location, SpanResolutionCode resolution) {
  return static_cast<uint8_t>(static_cast<unsigned>(resolution) << kSpanResolutionShift |
                              static_cast<unsigned>(location));
}
constexpr uint8_t span_location_of(uint8_t code) {
  return static_cast<uint8_t>(code & ((1u << kSpanResolutionShift) - 1));
}
constexpr uint8_t span_resolution_of(uint8_t code) { return static_cast<uint8_t>(code >> kSpanResolutionShift); }

namespace records_detail {

struct SpanIndices {
  int8_t by_location[1u << kSpanResolutionShift];
};

constexpr SpanIndices span_indices_table() {
  SpanIndices table{};
  for (int8_t& indices : table.by_location) indices = -1;
#define PINFUT_SPAN_LOCATION(Name, code, indices) table.by_location[code] = indices;
#include "bridge/records.def"
  return table;
}

inline constexpr SpanIndices kSpanIndices = span_indices_table();

}  // namespace records_detail

// The indices that follow a span byte of this location, or -1 for no
// location's code. A table: the encoder asks for every span it writes.
constexpr int span_indices(uint8_t location) {
  return location < sizeof(records_detail::kSpanIndices.by_location) ? records_detail::kSpanIndices.by_location[location]
                                                                     : -1;
}

constexpr bool is_span_resolution_code(uint8_t code) {
  switch (code) {
#define PINFUT_SPAN_RESOLUTION(Name, code) case code:
#include "bridge/records.def"
    return true;
    default:
      return false;
  }
}

constexpr bool is_delimiter_code(uint8_t code) {
  switch (code) {
#define PINFUT_DELIMITER(Name, code, open, close) case code:
#include "bridge/records.def"
    return true;
    default:
      return false;
  }
}

constexpr bool is_spacing_code(uint8_t code) {
  switch (code) {
#define PINFUT_SPACING(Name, code) case code:
#include "bridge/records.def"
    return true;
    default:
      return false;
  }
}

namespace records_detail {

constexpr size_t max_span_indices() {
  constexpr size_t kIndices[] = {
#define PINFUT_SPAN_LOCATION(Name, code, indices) indices,
#include "bridge/records.def"
  };
  size_t most = 0;
  for (size_t indices : kIndices) most = indices > most ? indices : most;
  return most;
}

constexpr size_t max_fixed_output_record() {
  constexpr bool Spanned = true;
  constexpr bool Unspanned = false;
  constexpr size_t span_bytes = 1 + 4 * max_span_indices();
  size_t most = 0;
#define PINFUT_FIELD(name, Kind) +fixed_bytes(FieldKind::Kind)
#define PINFUT_RECORD(Name, tag, buffers, span, fields)        \
  {                                                            \
    size_t bytes = 1 + ((span) ? span_bytes : 0) fields;       \
    most = bytes > most ? bytes : most;                        \
  }
#include "bridge/records.def"
  return most;
}

}  // namespace records_detail

// The bytes of the largest output record but its text: the tag, a span
// with all its indices, the fields.
inline constexpr size_t kMaxFixedOutputRecord = records_detail::max_fixed_output_record();

}  // namespace pinfut::bridge

#endif  // PINFUT_BRIDGE_RECORDS_H_
