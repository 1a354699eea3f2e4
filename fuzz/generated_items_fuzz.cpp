// Valid traits and impls from the grammar of item_generator.h, through the C
// ABI, with properties of the output:
// - the item is accepted, and two expansions give the same bytes;
// - the output is records the Rust layer accepts (abi_records.h);
// - the head and every member that is not an async method come back token
//   for token at their own spans, in order (an invisible group the
//   generator marked transparent may come back opened), inner attributes at
//   the start of the body are gone, and nothing else is there;
// - every async method is rewritten: its `async` gone, `fn` at that span,
//   the boxed future with `Send` unless `?Send`, the attributes, the
//   `Box::pin(async move { .. })` body with the receiver and parameter
//   bindings and the return-type hint, each `self` rewritten or kept as the
//   generator knows it must be, and destructured parameters named;
// - the output, written as Rust source, lexes back to the same tokens,
//   parses as an item again, and expanding it changes nothing.
// The engine is reached only through the ABI and abi_buffers_from_source.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "abi_records.h"
#include "bridge/abi.h"
#include "fuzz_support.h"
#include "item_generator.h"

// The messages are built only on failure: some checks run once per token.
#define PINFUT_EXPECT(condition, message) \
  do {                                    \
    if (!(condition)) fail(message);      \
  } while (false)
// A check of the async method `which`, whose output is `text`.
#define PINFUT_NEED(condition, what) PINFUT_EXPECT(condition, which + ": " + (what) + "\n  came back as: " + text)

namespace pinfut::fuzz {
namespace {

using abi::Event;
using Kind = abi::Event::Kind;

// Result of one call of the entry: the status and a copy of the bytes. With status 0 the bytes are
// output records; with another status the checks below read them as the text of an error message.
struct Answer {
  int status = 0;
  std::vector<uint8_t> bytes;
};

// Calls the entry once and takes a copy of its result before `pinfut_free` gives the buffer back,
// so that the two answers `run` compares own their bytes. Without an output pointer nothing is
// copied and `bytes` stays empty; the buffer is handed to `pinfut_free` either way.
Answer expand(std::span<const uint8_t> args, std::span<const uint8_t> item) {
  PinfutBuffer out{};
  Answer a;
  a.status = pinfut_expand(args.data(), args.size(), item.data(), item.size(), &out);
  if (out.data != nullptr) a.bytes.assign(out.data, out.data + out.len);
  pinfut_free(out);
  return a;
}

// The generated item as the bridge would hand it over, with where each
// piece's tokens lie.
struct Built {
  // The two record buffers exactly as `expand` passes them. Argument tokens are numbered before
  // the item's, so the indices below start at the number of argument tokens, not at 0.
  std::vector<uint8_t> args;
  std::vector<uint8_t> item;
  // Input indices: the head's first, the body group's, each member's first,
  // and one past the last token.
  uint32_t head_first = 0;
  // The brace group is opened by `build` itself rather than lexed from a piece, but it takes an
  // index like any other token, and the members are numbered after it.
  uint32_t body_index = 0;
  // Parallel to `item_.members`: entry k is the first token of member k. A member ends where the
  // next one begins, so the order must stay that of the source.
  std::vector<uint32_t> member_first;
  uint32_t end = 0;
  // Invisible groups the engine may open.
  std::vector<uint32_t> spliced;
};

class Checker {
 public:
  explicit Checker(const gen::Item& item) : item_(item) {}

  // Hides the free `fail` of the namespace, so that PINFUT_EXPECT and PINFUT_NEED inside the class
  // report the item's source and the output along with the message. The abort makes the fuzzer
  // record the input as a crash.
  [[noreturn]] void fail(const std::string& what) const {
    std::fprintf(stderr, "property violated: %s\n", what.c_str());
    std::fprintf(stderr, "--- generated item (#[pinfut(%s)]):\n%s\n", item_.args_source(), item_.source().c_str());
    // `output_` is still empty while `run` has not decoded the first answer, so earlier failures
    // show the item alone.
    if (!output_.empty()) std::fprintf(stderr, "--- output:\n%s\n", abi::render(output_).c_str());
    std::abort();
  }

  void run() {
    build();
    Answer first = expand(built_.args, built_.item);
    // Passes the same buffers a second time. An output that depended on anything besides its
    // input, such as state left behind by the first call, would show up as a difference in the
    // bytes.
    Answer second = expand(built_.args, built_.item);
    PINFUT_EXPECT(first.status == 0, "the ABI failed: " + std::string(first.bytes.begin(), first.bytes.end()));
    PINFUT_EXPECT(first.bytes == second.bytes, "two expansions of one input differ");
    std::string error;
    // The input has to be decoded first: `decode_output` takes it as an argument, and the
    // structure checks compare output events with input events.
    PINFUT_EXPECT(abi::decode_input(built_.args, built_.item, input_, error),
                  "the built input does not decode: " + error);
    PINFUT_EXPECT(abi::decode_output(first.bytes, input_, output_, error), "the output is refused: " + error);
    // A refusal is a normal answer with status 0 whose output is a `compile_error!`, so the status
    // check above does not notice it.
    if (auto message = abi::compile_error_message(output_)) fail("a valid item is refused: " + *message);
    check_structure();
    check_reexpansion();
  }

 private:
  // Lexes the item piece by piece instead of from `source()`, so that the running index `next`
  // tells where the head, the body group and each member begin. With two argument tokens and the
  // head `trait Store`, `head_first` is 2, `body_index` is 4 and the first member starts at 5.
  void build() {
    std::vector<uint8_t> unused;
    PINFUT_EXPECT(abi_buffers_from_source(item_.args_source(), "", built_.args, unused), "the arguments do not lex");
    uint32_t next = static_cast<uint32_t>(abi::count_tokens(built_.args));
    auto piece = [&](const std::string& source) {
      std::vector<uint8_t> buffer;
      PINFUT_EXPECT(abi_buffers_from_source("", source, unused, buffer), "a generated piece does not lex: " + source);
      // Markers are turned into invisible groups before the piece is counted and appended, so that
      // `next` counts the tokens the engine will see. The returned indices are relative to the
      // piece; adding `next` makes them indices of the whole input.
      for (uint32_t i : abi::apply_fragment_markers(buffer)) built_.spliced.push_back(next + i);
      built_.item.insert(built_.item.end(), buffer.begin(), buffer.end());
      next += static_cast<uint32_t>(abi::count_tokens(buffer));
    };
    built_.head_first = next;
    piece(item_.head);
    // The group takes one index when it opens. Its Close below takes none, which is why `end` is
    // simply the index after the last member's last token.
    built_.body_index = next++;
    abi::put_open(built_.item, abi::Delim::Brace);
    for (const gen::Member& m : item_.members) {
      built_.member_first.push_back(next);
      piece(m.source);
    }
    abi::put_close(built_.item);
    built_.end = next;
  }

  // Input events of the tokens [first, last) (whole trees).
  std::pair<size_t, size_t> events_of(uint32_t first, uint32_t last) const {
    // Token indices and event positions drift apart, because a group has one index but two events.
    // `position` translates an index into the place of its event.
    size_t begin = input_.position[first];
    // One past the last token has no position to look up; the range then reaches to the end of the
    // events, closing ones included.
    size_t end = last < input_.count() ? input_.position[last] : input_.events.size();
    return {begin, end};
  }
  std::pair<size_t, size_t> member_events(size_t k) const {
    uint32_t last = k + 1 < built_.member_first.size() ? built_.member_first[k + 1] : built_.end;
    auto range = events_of(built_.member_first[k], last);
    // The last member ends before the body's Close.
    if (k + 1 == built_.member_first.size()) range.second = input_.events.size() - 1;
    return range;
  }

  bool spliced(uint32_t index) const {
    return std::find(built_.spliced.begin(), built_.spliced.end(), index) != built_.spliced.end();
  }

  // Input events [begin, end) come back at `pos` token for token; an
  // invisible group in `may_open` may come back opened.
  bool match_exact(const std::vector<Event>& in, size_t begin, size_t end, const std::vector<Event>& out, size_t& pos,
                   bool use_spliced) const {
    // One entry per input group open at the moment, telling whether its Open was found in the
    // output. The Close is then expected or skipped to match. For an invisible group around `u8`
    // that came back as plain `u8`, the Open pushes false, `u8` matches, and the Close is passed
    // over.
    std::vector<bool> kept;
    for (size_t i = begin; i < end; ++i) {
      const Event& e = in[i];
      if (e.kind == Kind::Open && e.delimiter == abi::Delim::None && use_spliced && spliced(e.origin)) {
        // Whether the group was kept is decided by the next output event alone. Nothing is
        // consumed if it was opened, since adding false leaves `pos` where it is.
        bool here = pos < out.size() && abi::same_as_input(out[pos], e);
        kept.push_back(here);
        pos += here;
        continue;
      }
      if (e.kind == Kind::Open) kept.push_back(true);
      if (e.kind == Kind::Close) {
        bool was_kept = kept.empty() || kept.back();
        if (!kept.empty()) kept.pop_back();
        if (!was_kept) continue;
      }
      if (pos >= out.size() || !abi::same_as_input(out[pos], e)) return false;
      ++pos;
    }
    return true;
  }

  static std::string describe(const Event& e) {
    switch (e.kind) {
      // The raw and joint flags are spelled out because `check_reexpansion` compares them: two
      // tokens may differ in nothing else, and the message would otherwise show the same text
      // twice.
      case Kind::Ident: return std::string(e.raw ? "raw " : "") + "identifier " + e.text;
      case Kind::Punct: return std::string(e.joint ? "joint " : "alone ") + "`" + e.punct + "`";
      case Kind::Literal: return "literal " + e.text;
      case Kind::Open: return "group " + std::to_string(static_cast<int>(e.delimiter));
      case Kind::Close: return "end of group";
    }
    return "?";
  }

  // Clamps both ends to the output, so callers can ask for a window such as `pos + 60` without
  // knowing how much is left.
  std::string shown(size_t begin, size_t end) const {
    end = std::min(end, output_.size());
    begin = std::min(begin, end);
    return abi::render(std::span(output_).subspan(begin, end - begin));
  }

  void check_structure() {
    size_t pos = 0;
    auto [head_begin, head_end] = events_of(built_.head_first, built_.body_index);
    PINFUT_EXPECT(match_exact(input_.events, head_begin, head_end, output_, pos, true),
                  "the item's head does not come back token for token: " + shown(0, pos + 8));
    const Event& body = input_.token(built_.body_index);
    PINFUT_EXPECT(pos < output_.size() && abi::same_as_input(output_[pos], body),
                  "the item's body is not its brace group");
    ++pos;
    for (size_t k = 0; k < item_.members.size(); ++k) {
      const gen::Member& m = item_.members[k];
      auto [begin, end] = member_events(k);
      switch (m.kind) {
        case gen::Member::Kind::InnerAttribute:
          for (size_t i = begin; i < end; ++i) {
            if (input_.events[i].kind != Kind::Close) dropped_.push_back(input_.events[i].origin);
          }
          break;
        case gen::Member::Kind::Other: {
          size_t at = pos;
          PINFUT_EXPECT(match_exact(input_.events, begin, end, output_, pos, true),
                        "member " + std::to_string(k) + " is not async and changed: " + m.source +
                            "\n  came back as: " + shown(at, at + (end - begin) + 4));
          break;
        }
        case gen::Member::Kind::AsyncFn: pos = check_async(k, m, begin, end, pos); break;
      }
    }
    PINFUT_EXPECT(pos + 1 == output_.size() && output_[pos].kind == Kind::Close,
                  "the output goes on after the last member: " + shown(pos, pos + 20));
    for (const Event& e : output_) {
      for (uint32_t d : dropped_) {
        PINFUT_EXPECT(e.origin != d && !(e.span.location == abi::Location::Input && e.span.first == d),
                      "an inner attribute at the start of the body is still there");
      }
    }
  }

  // What the input tells of an async method.
  struct Parts {
    // `kNoIndex` means not found, and `check_async` tests for it before using an index. At most
    // one of `body_index` and `semicolon_index` is set. `selves` is in source order, so that it
    // lines up with the fates the generator recorded.
    uint32_t async_index = abi::kNoIndex;
    uint32_t name_index = abi::kNoIndex;
    uint32_t params_index = abi::kNoIndex;
    uint32_t body_index = abi::kNoIndex;
    uint32_t semicolon_index = abi::kNoIndex;
    std::vector<uint32_t> selves;
  };

  // Top level: not inside a visible group (a member may lie in an invisible
  // one, as an item fragment).
  Parts parts_of(size_t begin, size_t end) const {
    Parts p;
    std::vector<const Event*> opens;
    size_t depth = 0;
    // Counts open generic brackets between the name and the parameter list. In `fn m1<F: Fn(u8) ->
    // u8>(&self)` the `<` makes it 1, so `(u8)` is passed over; the `>` of the arrow is ignored,
    // the last `>` brings it back to 0, and `(&self)` is taken as the parameters.
    int angles = 0;
    bool after_fn = false;
    const Event* last = nullptr;
    const Event* previous = nullptr;
    for (size_t i = begin; i < end; ++i) {
      const Event& e = input_.events[i];
      // Counted before the depth test below, so those in bodies, nested items and macro tokens are
      // included, just as the generator records them.
      if (e.is_ident("self")) p.selves.push_back(e.origin);
      if (e.kind == Kind::Close) {
        const Event* open = opens.back();
        opens.pop_back();
        if (open->delimiter != abi::Delim::None) --depth;
        // A visible group counts as the last thing seen only once it has closed at the top level.
        // That is how the method's body is told from the other brace groups in it.
        if (depth == 0 && open->delimiter != abi::Delim::None) last = open;
        previous = &e;
        continue;
      }
      bool top = depth == 0;
      if (e.kind == Kind::Open) {
        opens.push_back(&e);
        if (e.delimiter != abi::Delim::None) ++depth;
      }
      if (top && e.kind != Kind::Open) last = &e;
      // An invisible group is looked through (a name may be a fragment).
      if (!top || (e.kind == Kind::Open && e.delimiter == abi::Delim::None)) continue;
      if (p.async_index == abi::kNoIndex && e.is_ident("async")) p.async_index = e.origin;
      // The name is the first identifier right after `fn`, so `unsafe` and `extern` between
      // `async` and `fn` are passed over. An invisible group around the name does not reset
      // `after_fn`, because it has already been skipped above.
      if (p.async_index != abi::kNoIndex && p.name_index == abi::kNoIndex) {
        if (after_fn && e.kind == Kind::Ident) p.name_index = e.origin;
        after_fn = e.is_ident("fn");
      } else if (p.name_index != abi::kNoIndex && p.params_index == abi::kNoIndex) {
        bool arrow = previous != nullptr && previous->is_punct('-') && previous->joint;
        if (e.is_punct('<')) ++angles;
        if (e.is_punct('>') && !arrow) --angles;
        if (angles == 0 && e.kind == Kind::Open && e.delimiter == abi::Delim::Parenthesis) p.params_index = e.origin;
      }
      previous = &e;
    }
    if (last != nullptr && last->kind == Kind::Open && last->delimiter == abi::Delim::Brace) {
      p.body_index = last->origin;
    } else if (last != nullptr && last->is_punct(';')) {
      p.semicolon_index = last->origin;
    }
    return p;
  }

  // Position just past the group opening at `open`.
  size_t after_group(size_t open) const {
    size_t depth = 0;
    for (size_t i = open; i < output_.size(); ++i) {
      if (output_[i].kind == Kind::Open) ++depth;
      if (output_[i].kind == Kind::Close && --depth == 0) return i + 1;
    }
    return output_.size();
  }

  // Position of the event at depth 0 of [begin, end) that `matches`, or `end`.
  template <class Match>
  size_t find_top(size_t begin, size_t end, Match matches) const {
    size_t depth = 0;
    for (size_t i = begin; i < end; ++i) {
      const Event& e = output_[i];
      // Tested before the depth changes, so that a group's own Open can match. A Close at depth 0
      // ends the group the search began in, and the search gives up there instead of running on
      // into whatever follows.
      if (depth == 0 && matches(e)) return i;
      if (e.kind == Kind::Open) ++depth;
      if (e.kind == Kind::Close) {
        if (depth == 0) return end;
        --depth;
      }
    }
    return end;
  }

  bool has_origin(uint32_t index, size_t begin, size_t end) const {
    // Asks for origin and span together: the token has to be the input's own and still sit where
    // it was written, not a copy placed at another span.
    for (size_t i = begin; i < end; ++i) {
      if (output_[i].origin == index && output_[i].span.is_input(index)) return true;
    }
    return false;
  }

  size_t check_async(size_t k, const gen::Member& m, size_t begin, size_t end, size_t pos) {
    std::string which = "async method " + std::to_string(k) + " (" + m.source + ")";
    Parts p = parts_of(begin, end);
    PINFUT_EXPECT(p.async_index != abi::kNoIndex && p.name_index != abi::kNoIndex && p.params_index != abi::kNoIndex,
                  "the harness cannot find the parts of " + which);
    PINFUT_EXPECT(p.selves.size() == m.selves.size(),
                  "the harness counts other `self` tokens than the generator wrote");
    PINFUT_EXPECT(m.has_body == (p.body_index != abi::kNoIndex), "the harness misreads the end of " + which);

    // The method's extent in the output: up to its body or its `;`.
    size_t region_end = output_.size();
    size_t closing = find_top(pos, output_.size(), [&](const Event& e) {
      return m.has_body ? e.kind == Kind::Open && e.span.is_input(p.body_index)
                        : e.is_punct(';') && e.origin == p.semicolon_index;
    });
    PINFUT_EXPECT(closing < output_.size(), which + ": its body or `;` is not in the output: " + shown(pos, pos + 60));
    region_end = m.has_body ? after_group(closing) : closing + 1;
    std::string text = abi::spaced(std::span(output_).subspan(pos, region_end - pos));

    for (const Event& e : output_) PINFUT_NEED(e.origin != p.async_index, "`async` is still there");
    size_t fn =
        find_top(pos, region_end, [&](const Event& e) { return e.is_ident("fn") && e.span.is_input(p.async_index); });
    PINFUT_NEED(
        fn + 1 < region_end && output_[fn + 1].origin == p.name_index && output_[fn + 1].span.is_input(p.name_index),
        "no `fn` at the span of `async` before the name");
    PINFUT_NEED(
        text.find(":: core :: pin :: Pin < Box < dyn :: core :: future :: Future < Output =") != std::string::npos,
        "the return type is not the boxed future");
    bool send = text.find("+ :: core :: marker :: Send + 'pinfut >>") != std::string::npos;
    PINFUT_NEED(send == !item_.no_send,
                item_.no_send ? "the future is `Send` under `?Send`" : "the future is not `Send`");
    PINFUT_NEED(text.find("+ 'pinfut >>") != std::string::npos || send, "the future does not outlive `'pinfut`");
    PINFUT_NEED(!item_.is_trait || text.find("# [ must_use ]") != std::string::npos, "no `#[must_use]`");
    PINFUT_NEED(text.find("# [ allow (") != std::string::npos, "no lint attribute");

    size_t params = find_top(fn, region_end,
                             [&](const Event& e) { return e.kind == Kind::Open && e.span.is_input(p.params_index); });
    PINFUT_NEED(params < region_end, "the parameter list is not at its span");
    std::string sig = abi::spaced(std::span(output_).subspan(params, after_group(params) - params));
    for (size_t i = 0; i < m.params.size(); ++i) {
      const gen::Param& param = m.params[i];
      std::string arg = "__arg" + std::to_string(i);
      switch (param.cls) {
        case gen::ParamClass::Wildcard:
        case gen::ParamClass::Pattern:
          PINFUT_NEED(sig.find(" " + arg + " :") != std::string::npos,
                      "parameter " + std::to_string(i) + " is not " + arg);
          PINFUT_NEED(param.cls == gen::ParamClass::Wildcard ||
                          (sig.find("mut " + arg + " :") != std::string::npos) == param.mut_binding,
                      "parameter " + std::to_string(i) + " has the wrong `mut`");
          break;
        case gen::ParamClass::Ident:
        case gen::ParamClass::IdentPattern:
          // The bare name: binding modes and a subpattern are bound inside.
          PINFUT_NEED(sig.find(" " + param.name + " :") != std::string::npos &&
                          sig.find("mut " + param.name + " :") == std::string::npos &&
                          sig.find("ref " + param.name) == std::string::npos &&
                          sig.find(" " + param.name + " @") == std::string::npos,
                      "parameter " + param.name + " keeps its binding mode or pattern in the signature");
          break;
        case gen::ParamClass::Receiver:
        case gen::ParamClass::ByReference:
        case gen::ParamClass::Unknown: break;
      }
    }

    if (m.has_body) check_body(m, p, closing, region_end - 1, which, text);
    for (size_t i = 0; i < p.selves.size(); ++i) {
      uint32_t index = p.selves[i];
      std::string nth = "`self` number " + std::to_string(i + 1);
      switch (m.selves[i]) {
        case gen::SelfUse::Receiver:
          PINFUT_NEED(has_origin(index, pos, region_end), "the receiver's " + nth + " is gone");
          break;
        case gen::SelfUse::Kept: PINFUT_NEED(has_origin(index, pos, region_end), nth + " must stay as written"); break;
        case gen::SelfUse::Rewritten: {
          bool rewritten = false;
          for (size_t j = pos; j < region_end; ++j) {
            rewritten = rewritten || (output_[j].is_ident("__self") && output_[j].span.is_input(index));
          }
          PINFUT_NEED(rewritten, nth + " is not `__self` at its span");
          for (const Event& e : output_) PINFUT_NEED(e.origin != index, nth + " is still `self`");
          break;
        }
      }
    }
    return region_end;
  }

  // The body [open, close]: `Box::pin(async move { .. })` at the span of
  // `async`, with the bindings of the receiver and the parameters.
  void check_body(const gen::Member& m, const Parts& p, size_t open, size_t close, const std::string& which,
                  const std::string& text) const {
    std::string body = abi::spaced(std::span(output_).subspan(open + 1, close - open - 1));
    PINFUT_NEED(open + 1 < close && output_[open + 1].is_ident("Box") && output_[open + 1].span.is_input(p.async_index),
                "the body does not start with `Box` at the span of `async`");
    PINFUT_NEED(
        body.rfind("Box :: pin ( async move {", 0) == 0 && body.size() >= 3 && body.substr(body.size() - 3) == "} )",
        "the body is not `Box::pin(async move { .. })`");
    auto has = [&](const std::string& s) { return body.find(s) != std::string::npos; };
    // `let [mut] NAME = NAME ;`, then (after the parameter's `#[cfg]`s, if
    // any) a statement matching the pattern against NAME.
    auto moved_then_matched = [&](bool is_mut, const std::string& name) {
      std::string moved = "let " + std::string(is_mut ? "mut " : "") + name + " = " + name + " ;";
      size_t at = body.find(moved);
      return at != std::string::npos && body.find("= " + name + " ;", at + moved.size()) != std::string::npos;
    };
    if (m.has_receiver) {
      PINFUT_NEED(has(m.mut_receiver ? "let mut __self = self ;" : "let __self = self ;"), "no receiver binding");
      PINFUT_NEED(m.mut_receiver || !has("let mut __self"), "the receiver binding is `mut`");
    }
    for (size_t i = 0; i < m.params.size(); ++i) {
      const gen::Param& param = m.params[i];
      std::string arg = "__arg" + std::to_string(i);
      switch (param.cls) {
        case gen::ParamClass::Ident:
          PINFUT_NEED(
              has("let " + std::string(param.mut_binding ? "mut " : "") + param.name + " = " + param.name + " ;"),
              "no binding statement for " + param.name);
          break;
        case gen::ParamClass::IdentPattern:
          PINFUT_NEED(moved_then_matched(param.mut_binding, param.name), "no move and pattern statements for " + param.name);
          break;
        case gen::ParamClass::Wildcard:
          PINFUT_NEED(has("let " + arg + " = " + arg + " ;"), "no binding statement for " + arg);
          break;
        case gen::ParamClass::Pattern:
          PINFUT_NEED(moved_then_matched(false, arg), "no move and destructuring statements for " + arg);
          break;
        case gen::ParamClass::Receiver:
        case gen::ParamClass::ByReference:
        case gen::ParamClass::Unknown: break;
      }
    }
    switch (m.ret) {
      case gen::ReturnClass::None:
        PINFUT_NEED(has("let _ : ( ) ="), "no `let _: () =` for a method without return type");
        break;
      case gen::ReturnClass::Hinted:
        PINFUT_NEED(
            has("if let :: core :: option :: Option :: Some ( __ret ) = :: core :: option :: Option :: None ::") &&
                has("let __ret :"),
            "no return-type hint");
        break;
      case gen::ReturnClass::AssocImplTrait:
        PINFUT_NEED(!has("__ret"), "a return-type hint on a method returning an impl-Trait associated type");
        break;
    }
  }

  // The output as source: it lexes to the same tokens, parses as an item and
  // expands to itself.
  void check_reexpansion() {
    std::string text = abi::render(output_);
    std::vector<uint8_t> args;
    std::vector<uint8_t> item;
    // No arguments are passed, even if the first expansion had them: the async methods are already
    // rewritten, so `?Send` has nothing left to act on.
    PINFUT_EXPECT(abi_buffers_from_source("", text, args, item), "the output written as source does not lex");
    abi::apply_fragment_markers(item);
    abi::Input again;
    std::string error;
    PINFUT_EXPECT(abi::decode_input(args, item, again, error),
                  "the output written as source does not decode: " + error);
    PINFUT_EXPECT(again.events.size() == output_.size(), "the output written as source lexes to other tokens");
    for (size_t i = 0; i < output_.size(); ++i) {
      const Event& a = output_[i];
      const Event& b = again.events[i];
      // No operator contains the `'` of a lifetime.
      bool spacing_matters = a.kind == Kind::Punct && i + 1 < output_.size() && output_[i + 1].kind == Kind::Punct &&
                             output_[i + 1].punct != '\'';
      // Spans and origins are left out, since the reparsed text has numbers of its own. Joint
      // counts only between two punctuation characters, where it separates `> >` from `>>`; before
      // any other token it does not change how the source reads.
      bool same = a.kind == b.kind && a.text == b.text && a.raw == b.raw && a.punct == b.punct &&
                  (a.kind != Kind::Open || a.delimiter == b.delimiter) && (!spacing_matters || a.joint == b.joint);
      PINFUT_EXPECT(same, "the output written as source lexes to other tokens at token " + std::to_string(i) + " (" +
                              describe(a) + " against " + describe(b) + "): " + shown(i > 5 ? i - 5 : 0, i + 5));
    }
    Answer answer = expand({}, item);
    PINFUT_EXPECT(answer.status == 0,
                  "the ABI failed on the output: " + std::string(answer.bytes.begin(), answer.bytes.end()));
    std::vector<Event> twice;
    PINFUT_EXPECT(abi::decode_output(answer.bytes, again, twice, error), "the second output is refused: " + error);
    if (auto message = abi::compile_error_message(twice)) fail("the output does not parse as an item: " + *message);
    size_t pos = 0;
    // No invisible group may be opened this time: `built_.spliced` holds indices of the first
    // input, which mean nothing in `again`. The size is compared too, because `match_exact` stops
    // after the input's last event and would not see extra tokens.
    PINFUT_EXPECT(
        match_exact(again.events, again.item_start, again.events.size(), twice, pos, false) && pos == twice.size(),
        "expanding the output changes it:\n  " + abi::render(twice));
  }

  const gen::Item& item_;
  Built built_;
  abi::Input input_;
  std::vector<Event> output_;
  // Input indices of the tokens of inner attributes, collected member by member and searched for
  // only once the whole output has been walked.
  std::vector<uint32_t> dropped_;
};

}  // namespace
}  // namespace pinfut::fuzz

// Any byte string, the empty one included, yields an item, so no input is rejected for its
// content. A broken property ends in `abort` inside the checker; returning means that all the
// checks held.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pinfut;
  if (size > fuzz::kMaxInputBytes) return 0;
  gen::Item item = gen::generate(std::span(data, size));
  fuzz::Checker(item).run();
  return 0;
}
