// Token streams built directly from the input bytes, so that the entry also
// meets what the lexer never produces but the compiler may hand over:
// invisible groups anywhere (around `macro_rules!` fragments), raw
// identifiers and keywords in any position, punctuation with any spacing,
// nesting past every limit. The streams go through the C ABI as the Rust
// layer sends them and straight into the entry; both must agree, the
// output must be one the bridge can hand to the compiler, and the texts the
// token builder wrote for its fixed runs must reach the compiler as their
// tokens would.
//
// The bytes are a program: the first byte picks an item head (or none) to
// wrap the tokens in, then each step takes an opcode byte and an operand.
// A first byte of 0xFF instead hands the rest to the ABI as raw buffers,
// which must be refused cleanly when malformed.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/abi.h"
#include "bridge/codec.h"
#include "expand/entry.h"
#include "fuzz_support.h"
#include "lexer/lexer.h"

namespace pinfut::fuzz {
namespace {

constexpr std::string_view kIdents[] = {
    "trait", "impl", "async", "fn", "self", "Self", "for", "where", "pub", "crate", "super", "in", "unsafe",
    "extern", "dyn", "mut", "ref", "let", "return", "move", "static", "const", "type", "default", "auto",
    "union", "macro_rules", "select", "as", "if", "else", "match", "loop", "while", "await", "try", "yield",
    "gen", "Box", "Pin", "Send", "Sync", "Sized", "Future", "Output", "T", "U", "S", "x", "y", "f", "g", "u8",
    "str", "Option", "Vec", "core", "std", "marker", "_", "__self", "__arg0", "__ret", "pinfut", "life0",
    "r", "b", "c", "must_use", "allow", "doc", "cfg", "é", "über"};
// Names the compiler refuses as raw identifiers.
constexpr std::string_view kNotRaw[] = {"self", "Self", "super", "crate", "_"};
constexpr std::string_view kPuncts = "=<>!~+-*/%^&|@.,;:#$?'";
constexpr std::string_view kLiterals[] = {
    "1", "0u8", "1.5e3f64", "0x_ff", "'a'", "b'\\n'", "\"s\"", "\"Self\"", "r#\"fn\"#", "b\"x\"", "c\"c\"",
    "\"\\u{1F600}\"", "'\\''", "1_000i128", "\"multi\nline\""};
// Fragments worth more than their tokens one at a time.
constexpr std::string_view kFragments[] = {
    "async fn f(&self)", "trait T", "impl T for S", "-> u8", "{ self }", "#[must_use]", "where Self: Sized",
    "<'a, T: Send>", "mut x: u8", "Self::f()", "(a, b): (u8, u8)", "impl Fn() -> u8", "&'_ mut self",
    "self: Box<Self>", "m!(self)", "macro_rules! m { () => { self } }", "async move {}", "dyn Tr + 'a",
    "#![inner]", "unsafe extern \"C\" fn", "pub(crate)", "'static", "Box::pin(async move { __self })",
    "async fn f(&self) -> u8 { self.x }", "async fn g(self: Box<Self>, (a, b): (u8, u8)) {}", "fn h(&self);",
    "type A = impl Sized;", "const C: u8 = 1;", "m! { fn x() }", "async fn i<'a, T>(x: &'a T, y: &T) where T: Sync;",
    "async unsafe fn j(mut self) -> impl Iterator<Item = &u8>;", "default async fn k(&mut self, _: u8);"};
// Item heads that most programs are wrapped in, so that the entry gets past
// the first tokens; the program's tokens become the body.
constexpr std::string_view kHeads[] = {"trait T", "impl Tr for S", "unsafe impl<'a, T: Send> Tr<'a> for S<T>",
                                       "pub trait T: Send + Sync", "#[doc = \"d\"] trait T<T>"};

class Program {
 public:
  explicit Program(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  bool done() const { return pos_ >= bytes_.size(); }
  uint8_t next() { return done() ? 0 : bytes_[pos_++]; }

 private:
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
};

template <class T, size_t N>
const T& pick(const T (&table)[N], uint8_t byte) {
  return table[byte % N];
}

bool raw_allowed(std::string_view name) {
  for (std::string_view refused : kNotRaw) {
    if (name == refused) return false;
  }
  return true;
}

// The streams under construction, in a scratch buffer: the argument stream
// until the program switches to the item, then the item.
class Builder {
 public:
  // Large streams only slow the search down; the limit tests cover size.
  static constexpr size_t kMaxTokens = 5000;

  TokenBuffer& tokens() { return scratch_; }
  bool full() const { return scratch_.size() >= kMaxTokens; }
  void open(Delimiter d) { open_.push_back(scratch_.open_group(d, Span())); }
  void close() {
    if (open_.empty()) return;
    scratch_.close_group(open_.back());
    open_.pop_back();
  }
  // Closes what is open and starts on the item.
  void switch_to_item() {
    if (on_item_) return;
    while (!open_.empty()) close();
    item_begin_ = static_cast<uint32_t>(scratch_.size());
    on_item_ = true;
  }
  // `head`, when given, is lexed and the item's tokens become its body.
  Call finish(std::string_view head) {
    while (!open_.empty()) close();
    const auto end = static_cast<uint32_t>(scratch_.size());
    // Tokens never switched to the item are the item.
    TokenRange args = on_item_ ? TokenRange{0, item_begin_} : TokenRange{};
    TokenRange item = on_item_ ? TokenRange{item_begin_, end} : TokenRange{0, end};
    if (head.empty()) return number_like_the_bridge(scratch_, args, item);
    Call call;
    call.args = add_numbered(call.tokens, scratch_, args);
    LexedSource lexed = lex(head);
    auto item_begin = static_cast<uint32_t>(call.tokens.size());
    add_numbered(call.tokens, lexed.tokens, lexed.range);
    auto index = static_cast<uint32_t>(call.tokens.size());
    TokenId body = call.tokens.open_group(Delimiter::Brace, Span::input(index), index);
    add_numbered(call.tokens, scratch_, item);
    call.tokens.close_group(body);
    call.item = {item_begin, static_cast<uint32_t>(call.tokens.size())};
    return call;
  }

 private:
  TokenBuffer scratch_;
  std::vector<TokenId> open_;
  uint32_t item_begin_ = 0;
  bool on_item_ = false;
};

Call build(Program& program) {
  Builder b;
  uint8_t mode = program.next();
  // One program in eight builds the whole item itself.
  std::string_view head = mode % 8 == 0 ? std::string_view() : pick(kHeads, mode / 8);
  // Tokens go to the arguments until an opcode switches to the item, or
  // straight to the item.
  if (mode & 0x80) b.switch_to_item();
  while (!program.done() && !b.full()) {
    uint8_t op = program.next();
    uint8_t arg = program.next();
    switch (op % 16) {
      case 0:
      case 1:
      case 2:
      case 3: {
        std::string_view name = pick(kIdents, arg);
        b.tokens().add_ident(name, Span(), (op & 0x80) != 0 && raw_allowed(name));
        break;
      }
      case 4:
      case 5:
      case 6:
        b.tokens().add_punct(kPuncts[arg % kPuncts.size()], (op & 0x80) != 0 ? Spacing::Joint : Spacing::Alone,
                             Span());
        break;
      case 7:
        b.tokens().add_literal(pick(kLiterals, arg), Span());
        break;
      case 8:
      case 9:
        b.open(static_cast<Delimiter>(arg % 4));
        break;
      case 10:
      case 11:
        b.close();
        break;
      case 12:
        b.tokens().add_punct('\'', Spacing::Joint, Span());
        b.tokens().add_ident(pick(kIdents, arg), Span());
        break;
      case 13:
        b.switch_to_item();
        break;
      case 14:
        // Now and then up to just past the entry's nesting bound in a few
        // bytes, which the entry refuses at once; else one invisible group,
        // as around a `macro_rules!` fragment.
        if ((op & 0x30) == 0x30) {
          for (size_t i = 0; i < (size_t{arg} % 4 + 1) * 260; ++i) b.open(static_cast<Delimiter>(op >> 6));
        } else {
          b.open(Delimiter::None);
        }
        break;
      case 15: {
        LexedSource lexed = lex(pick(kFragments, arg));
        b.tokens().add_copies(lexed.tokens, lexed.range);
        break;
      }
    }
  }
  return b.finish(head);
}

struct AbiResult {
  int status;
  std::vector<uint8_t> bytes;
};

AbiResult call_abi(std::span<const uint8_t> args, std::span<const uint8_t> item) {
  PinfutBuffer out{};
  int status = pinfut_expand(args.data(), args.size(), item.data(), item.size(), &out);
  AbiResult result{status, {}};
  if (out.data != nullptr) result.bytes.assign(out.data, out.data + out.len);
  pinfut_free(out);
  return result;
}

void run_raw(std::span<const uint8_t> bytes) {
  // The first byte splits the rest into the two buffers.
  size_t split = bytes.empty() ? 0 : bytes[0] % (bytes.size());
  std::span<const uint8_t> rest = bytes.empty() ? bytes : bytes.subspan(1);
  split = split < rest.size() ? split : rest.size();
  AbiResult result = call_abi(rest.first(split), rest.subspan(split));
  PINFUT_FUZZ_CHECK(result.status == 0 || result.status == 1, "the ABI failed with status " + std::to_string(result.status));
  if (result.status == 1) PINFUT_FUZZ_CHECK(!result.bytes.empty(), "a refused buffer comes without a message");
}

}  // namespace
}  // namespace pinfut::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pinfut;
  using namespace pinfut::fuzz;
  if (size > kMaxInputBytes) return 0;
  std::span<const uint8_t> bytes(data, size);
  if (!bytes.empty() && bytes[0] == 0xFF) {
    run_raw(bytes.subspan(1));
    return 0;
  }
  Program program(bytes);
  Call call = build(program);
  std::vector<uint8_t> args_buffer;
  std::vector<uint8_t> item_buffer;
  append_abi_input(call.tokens, call.args, args_buffer);
  append_abi_input(call.tokens, call.item, item_buffer);

  bridge::EncoderHints hints;
  TokenRange output = pinfut::pinfut(call.tokens, call.args, call.item, &hints);
  TokenRange again = pinfut::pinfut(call.tokens, call.args, call.item);
  const Shown shown{&call.tokens, output};
  PINFUT_FUZZ_CHECK(identical(call.tokens, output, call.tokens, again), "two expansions of one input differ", shown,
                    Shown{&call.tokens, again});
  check_output(call, output);

  AbiResult through_abi = call_abi(args_buffer, item_buffer);
  PINFUT_FUZZ_CHECK(through_abi.status == 0,
                    "the ABI refused a well-formed call: " + std::string(through_abi.bytes.begin(), through_abi.bytes.end()));
  std::vector<uint8_t> encoded;
  Error error;
  PINFUT_FUZZ_CHECK(bridge::encode_output(call.tokens, output, call.input_count(), hints, encoded, error),
                    "the output cannot be encoded: " + error.message, shown);
  PINFUT_FUZZ_CHECK(encoded == through_abi.bytes, "the ABI and the entry disagree", shown);

  // The fixed runs' texts are sent as their tokens would be, whatever
  // stands next to them.
  bridge::EncoderHints without_texts;
  without_texts.parenthesized = hints.parenthesized;
  std::vector<uint8_t> encoded_tokens;
  PINFUT_FUZZ_CHECK(
      bridge::encode_output(call.tokens, output, call.input_count(), without_texts, encoded_tokens, error),
      "the output's tokens cannot be encoded: " + error.message, shown);
  PINFUT_FUZZ_CHECK(encoded_tokens == encoded, "a fixed run's text is sent otherwise than its tokens", shown);
  return 0;
}
