// A source span as the engine sees it: a small value naming either one input
// span by index, or a composition that the compiler's span API can build
// (call site, mixed site, a join of two input spans, any location resolved at
// the call site or mixed site).
//
// The engine never resolves spans itself. Input indices refer to a table the
// caller owns (the Rust layer's table of the compiler's spans, or the lexer's
// table of source positions), so a Span is meaningful only together with the
// call that produced it.
#ifndef PINFUT_TOKEN_SPAN_H_
#define PINFUT_TOKEN_SPAN_H_

#include <cstdint>

namespace pinfut {

class Span {
 public:
  // Where the span points in the source, and which hygiene context names
  // spelled at it resolve in: the C ABI's span codes (bridge/records.def).
  // Input's index is `first()`; a Join is from input span `first()` to input
  // span `last()`.
  enum class Location : uint8_t {
#define PINFUT_SPAN_LOCATION(Name, code, indices) Name = code,
#include "bridge/records.def"
  };
  enum class Resolution : uint8_t {
#define PINFUT_SPAN_RESOLUTION(Name, code) Name = code,
#include "bridge/records.def"
  };

  // The default span is the call site: generated tokens carry it unless
  // a rule names another.
  constexpr Span() = default;

  static constexpr Span call_site() { return Span(); }
  static constexpr Span mixed_site() {
    return Span(Location::MixedSite, 0, 0, Resolution::Own);
  }
  static constexpr Span input(uint32_t index) {
    return Span(Location::Input, index, index, Resolution::Own);
  }

  // The span covering `*this` through `end`. Only two input spans can be
  // joined; otherwise the result is `*this`, which is also what the compiler
  // gives on toolchains without span joining.
  constexpr Span join(Span end) const {
    bool joinable = (location() == Location::Input || location() == Location::Join) &&
                    (end.location() == Location::Input || end.location() == Location::Join) &&
                    resolution() == Resolution::Own && end.resolution() == Resolution::Own;
    if (!joinable) return *this;
    if (end.last_ == first() && location() == Location::Input) return *this;
    return Span(Location::Join, first(), end.last_, Resolution::Own);
  }

  // The compiler's `resolved_at`: the location of `*this`, names resolved as
  // at `other`. Only call-site and mixed-site resolutions are expressible;
  // any other `other` keeps `*this` unchanged.
  constexpr Span resolved_at(Span other) const {
    Resolution r = resolution();
    if (other.location() == Location::MixedSite) r = Resolution::MixedSite;
    if (other.location() == Location::CallSite) r = Resolution::CallSite;
    if (other.resolution() != Resolution::Own) r = other.resolution();
    return Span(location(), first(), last_, r);
  }
  // The compiler's `located_at`: the location of `other`, the resolution of
  // `*this`.
  constexpr Span located_at(Span other) const { return other.resolved_at(*this); }

  constexpr Location location() const { return static_cast<Location>(packed_ & 3); }
  constexpr Resolution resolution() const { return static_cast<Resolution>((packed_ >> 2) & 3); }
  // Meaningful for Input and Join locations.
  constexpr uint32_t first() const { return packed_ >> 4; }
  constexpr uint32_t last() const { return last_; }

  constexpr bool operator==(const Span&) const = default;

  // Input indices take 28 bits of a span: larger inputs are refused before
  // any span is made of them.
  static constexpr uint32_t kMaxInputIndex = (uint32_t{1} << 28) - 1;

 private:
  constexpr Span(Location location, uint32_t first, uint32_t last, Resolution resolution)
      : packed_(first << 4 | static_cast<uint32_t>(resolution) << 2 | static_cast<uint32_t>(location)),
        last_(last) {}

  // The first index, the resolution and the location in one word, so that a
  // span is eight bytes and a token, which holds one, thirty-two.
  uint32_t packed_ = 0;
  uint32_t last_ = 0;
};

static_assert(sizeof(Span) == 8, "Span is passed by value everywhere; keep it small");
#define PINFUT_SPAN_LOCATION(Name, code, indices) static_assert((code) < 4, "a span keeps its location in two bits");
#define PINFUT_SPAN_RESOLUTION(Name, code) static_assert((code) < 4, "a span keeps its resolution in two bits");
#include "bridge/records.def"

}  // namespace pinfut

#endif  // PINFUT_TOKEN_SPAN_H_
