#include "item_generator.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <utility>

#include "abi_records.h"

namespace pinfut::gen {
namespace {

// Bounds the random loop only. Associated types that methods may name are added afterwards, at
// most two of them, so a block can reach 14 members.
constexpr size_t kMaxMembers = 12;
// One counter serves types, patterns, blocks and expressions alike, and the fourth level inside
// one another takes its first alternative. As a return type, `Vec<Vec<Vec<u8>>>` is therefore the
// deepest nesting of `Vec`.
constexpr int kMaxDepth = 4;

// How a fragment reads when spliced in place of its invisible group: a
// single token tree, a plain path or a lifetime read the same without the
// group (the engine may open it); a compound such as `a + b` or `&str` does
// not (the group must stay); nor does one that begins like an item
// (`fn(u8)`, `impl Trait`), which the engine opens as an item fragment.
enum class Shape : uint8_t { Single, Path, Compound, ItemLike };

// Hands out one byte per choice, reduced modulo `n`: byte 14 with `n` = 6 gives 2. `n` must not be
// zero, and above 256 the higher values could never be picked. The span is only a view, so the
// bytes must outlive the object.
class Choices {
 public:
  explicit Choices(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  // 0 once the bytes are used up.
  size_t pick(size_t n) { return pos_ < bytes_.size() ? bytes_[pos_++] % n : 0; }

 private:
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
};

class Generator {
 public:
  Generator(std::span<const uint8_t> bytes, bool plain) : choices_(bytes), plain_(plain) {}

  // The order of the picks gives the input bytes their meaning. Adding, dropping or moving one
  // shifts the bytes of all later choices, so a stored input would then produce a different item.
  Item run() {
    Item item;
    item.no_send = pick(4) == 3;
    is_trait_ = pick(2) == 0;
    item.is_trait = is_trait_;
    // The head is written through a temporary member because `w` appends to the current one. Only
    // its text is used afterwards.
    Member head;
    begin(head);
    if (is_trait_) {
      trait_head();
    } else {
      impl_head();
    }
    end();
    item.head = std::move(head.source);
    // Has to be the first member, since Rust accepts inner attributes only at the start of a body.
    if (pick(6) == 5) {
      Member inner;
      inner.kind = Member::Kind::InnerAttribute;
      begin(inner);
      w(pick(2) == 0 ? "#![allow(unused)]" : "#![doc = \"inner\"]");
      end();
      item.members.push_back(std::move(inner));
    }
    size_t futs = is_trait_ ? 0 : pick(3);
    // The names are reserved before any method is written, so that a return type can use one whose
    // definition comes later in the block. Traits get none.
    for (size_t i = 0; i < futs; ++i) futs_.push_back("Fut" + std::to_string(i));
    std::vector<bool> fut_written(futs, false);
    // A pick of 0 ends the loop, which is also what exhausted bytes give, so a short input
    // produces a short block instead of filling up to the cap.
    while (item.members.size() < kMaxMembers && !full() && pick(5) != 0) {
      Member m;
      begin(m);
      // The value `futs` means that no associated type is due now. If the chosen one is already in
      // the block, an ordinary member is written instead, because a second definition would clash
      // with the first.
      size_t fut = futs > 0 && pick(6) == 5 ? pick(futs) : futs;
      if (fut < futs && !fut_written[fut]) {
        impl_trait_assoc_type(fut);
        fut_written[fut] = true;
      } else {
        member(m);
      }
      // Comes before the move: `member_` points at the local `m`, and the size of its text must be
      // added while the text is still there.
      end();
      item.members.push_back(std::move(m));
    }
    // The associated types a method may name are all in the block.
    for (size_t i = 0; i < futs; ++i) {
      if (fut_written[i]) continue;
      Member m;
      begin(m);
      impl_trait_assoc_type(i);
      end();
      item.members.push_back(std::move(m));
    }
    return item;
  }

 private:
  // --- plumbing -----------------------------------------------------------

  size_t pick(size_t n) { return choices_.pick(n); }
  // Past the caps, every recursive production takes its first alternative.
  bool full() const { return written_ + (member_ != nullptr ? member_->source.size() : 0) > kMaxSourceBytes; }
  // Returns 0 without using up a byte, so the remaining input is saved for choices that can still
  // make a difference. A production that recurses through this must not recurse in its alternative
  // 0, or the caps would not stop it.
  size_t grow(size_t n) { return full() || depth_ >= kMaxDepth ? 0 : pick(n); }

  // The member being written, until `end`.
  void begin(Member& m) { member_ = &m; }
  // `written_` holds finished pieces only; `full` adds the length of the piece in progress, so the
  // cap also works in the middle of a long method.
  void end() {
    written_ += member_->source.size();
    member_ = nullptr;
  }
  void w(std::string_view s) { member_->source += s; }
  // One counter for all stems, so two names never carry the same number: `m0`, `a1`, `t2`. Nothing
  // has to check for clashes among methods, parameters and locals.
  std::string fresh(std::string_view stem) { return std::string(stem) + std::to_string(counter_++); }

  // Each `self` in an async method has to be written through here. The checker counts those tokens
  // in the input and pairs them by position with this list, so one written directly would break
  // the pairing.
  void self_token(SelfUse use) {
    w("self");
    member_->selves.push_back(use);
  }
  // A `self` in an expression of the body being written.
  void self_use() { self_token(self_mode_); }

  // Raises the nesting level for the lifetime of the object, so the many early returns in the
  // productions need not lower it themselves.
  struct Depth {
    explicit Depth(Generator& g) : g_(g) { ++g_.depth_; }
    ~Depth() { --g_.depth_; }
    Generator& g_;
  };

  // Scope saved and restored around a method or a nested item.
  struct Scope {
    std::vector<std::string> lifetimes;
    std::vector<std::string> types;
    std::vector<std::string> values;
    bool self_ok;
    SelfUse self_mode;
  };
  Scope save() const { return {lifetimes_, types_, values_, self_ok_, self_mode_}; }
  void restore(Scope s) {
    lifetimes_ = std::move(s.lifetimes);
    types_ = std::move(s.types);
    values_ = std::move(s.values);
    self_ok_ = s.self_ok;
    self_mode_ = s.self_mode;
  }

  // An invisible group around a fragment of this shape. In plain mode a
  // type, expression or pattern (`value`) is written in parentheses, which
  // read the same to other Rust tools; the rest bare.
  void fragment_open(Shape shape, bool value = false, bool in_attribute = false) {
    // Only a compound outside an attribute gets the marker for a group that has to survive, as
    // with `&str`. The other shapes get the marker that lets the checker accept the group both
    // kept and opened.
    bool kept = shape == Shape::Compound && !in_attribute;
    if (plain_) {
      if (value) w("(");
      return;
    }
    w(kept ? abi::kFragmentMarker : abi::kSplicedMarker);
    w("(");
  }
  void fragment_close(bool value = false) {
    // `value` must be the same as in the matching `fragment_open`, since in plain mode it alone
    // decides whether a parenthesis was opened. A mismatch would leave the source unbalanced.
    if (!plain_ || value) w(")");
  }

  // --- heads --------------------------------------------------------------

  void trait_head() {
    outer_attributes();
    switch (pick(6)) {
      case 1: w("pub "); break;
      case 2: w("pub(crate) "); break;
      case 3: w("pub(in crate::m) "); break;
      case 4:
        fragment_open(Shape::Path);
        w("pub");
        fragment_close();
        w(" ");
        break;
      default: break;
    }
    if (pick(4) == 3) w("unsafe ");
    w("trait ");
    w(pick(5) == 4 ? "r#Store" : "Store");
    // True allows a default such as `Tt = u8`, which Rust permits in a trait's parameters but not
    // in an impl's.
    head_generics(true);
    if (pick(3) != 0) {
      w(": ");
      supertraits();
    }
    head_where();
  }

  void impl_head() {
    outer_attributes();
    if (pick(4) == 3) w("unsafe ");
    w("impl");
    // Must come before the trait path and the self type: it fills `lifetimes_` and `types_`, from
    // which they take their arguments. Where a list stays empty they fall back on `'static`, `u8`
    // or `String`, so no undeclared parameter is named.
    head_generics(false);
    w(" ");
    switch (pick(6)) {
      case 1: w("Store<u8>"); break;
      case 2: w("crate::Store"); break;
      case 3: w(lifetimes_.empty() ? "Store<'static>" : "Store<" + lifetimes_[0] + ">"); break;
      case 4: w(types_.empty() ? "::pinned::Store<String>" : "Store<" + types_[0] + ">"); break;
      case 5: w("r#Store"); break;
      default: w("Store"); break;
    }
    w(" for ");
    switch (pick(8)) {
      case 1: w(types_.empty() ? "Mem<u8>" : "Mem<" + types_[0] + ">"); break;
      case 2: w("Vec<u8>"); break;
      case 3: w(lifetimes_.empty() ? "&'static Mem" : "&" + lifetimes_[0] + " Mem"); break;
      case 4: w("Box<dyn Fn() + Send>"); break;
      case 5: w("(u8, String)"); break;
      case 6:
        fragment_open(Shape::Compound, true);
        w("Vec<Mem>");
        fragment_close(true);
        break;
      case 7:
        fragment_open(Shape::Single, true);
        w("Mem");
        fragment_close(true);
        break;
      default: w("Mem"); break;
    }
    head_where();
  }

  // The trait's or impl's generic parameters; their names are kept apart
  // from the methods' own.
  void head_generics(bool trait) {
    switch (pick(6)) {
      case 1: generic_list({"Tt"}, {}, trait); break;
      case 2: generic_list({}, {"'t"}, trait); break;
      case 3: generic_list({"Tt"}, {"'t"}, trait); break;
      case 4: generic_list({"Tt", "Ut"}, {"'t", "'u"}, trait); break;
      // Not entered in `types_`, because a const parameter cannot stand where a type is wanted.
      case 5: w("<const N: usize>"); break;
      default: break;
    }
  }

  // Writes lifetimes before types, as Rust requires, and the const parameter last. The names go
  // into the lists as they are written and stay there for the whole item, so members can use them.
  void generic_list(const std::vector<std::string>& types, const std::vector<std::string>& lifetimes, bool defaults) {
    w("<");
    bool first = true;
    bool defaulted = false;
    auto comma = [&] {
      if (!first) w(", ");
      first = false;
    };
    for (const std::string& l : lifetimes) {
      comma();
      if (pick(4) == 3) w("#[cfg(all())] ");
      w(l);
      // The name itself is added only afterwards, so a bound refers to an earlier parameter: with
      // `'t` and `'u` this can give `<'t, 'u: 't>` but never `'t: 't`.
      if (!lifetimes_.empty() && pick(3) == 2) w(": " + lifetimes_.back());
      lifetimes_.push_back(l);
    }
    for (const std::string& t : types) {
      comma();
      if (pick(5) == 4) w("#[cfg(all())] ");
      w(t);
      switch (pick(6)) {
        case 1: w(": Clone"); break;
        case 2: w(": Send + Sync + 'static"); break;
        case 3: w(lifetimes_.empty() ? ": ?Sized" : ": " + lifetimes_.back() + " + Clone"); break;
        case 4: w(": Into<String> + Default"); break;
        case 5: w(": Fn(&u8) -> u8"); break;
        default: break;
      }
      // Only the last parameters may have defaults.
      bool last = &t == &types.back();
      if (defaults && last && pick(4) == 3) {
        w(" = u8");
        defaulted = true;
      }
      types_.push_back(t);
    }
    // Left out once a type has a default, because a parameter without one may not follow: `<Tt =
    // u8, const K0: usize>` would not be accepted.
    if (!defaulted && pick(4) == 3) {
      comma();
      w("const " + fresh("K") + ": usize");
    }
    w(">");
  }

  void supertraits() {
    size_t n = 1 + pick(3);
    static constexpr std::string_view kBounds[] = {
        "Send", "Sync", "'static", "Clone", "::core::marker::Send", "std::marker::Sync", "core::marker::Send",
        "marker::Send", "Iterator<Item = u8>", "for<'x> Fn(&'x u8)", "Sized", "(Sync)", "r#Send"};
    for (size_t i = 0; i < n; ++i) {
      if (i > 0) w(" + ");
      // The range is one larger than the table; the extra value stands for a `Send` that arrives
      // in an invisible group.
      size_t k = pick(std::size(kBounds) + 1);
      if (k == std::size(kBounds)) {
        fragment_open(Shape::Path);
        w("Send");
        fragment_close();
      } else {
        w(kBounds[k]);
      }
    }
  }

  void head_where() {
    if (pick(4) != 3) return;
    w(" where ");
    switch (pick(4)) {
      case 1: w("Self: Sized"); break;
      case 2: w(types_.empty() ? "u8: Copy" : types_[0] + ": Clone + Send,"); break;
      case 3: w("for<'x> &'x u8: Into<u8>"); break;
      default: w("Self: 'static"); break;
    }
  }

  // --- members ------------------------------------------------------------

  void member(Member& m) {
    // Values 0 to 4 give an ordinary async method, half of the range in a trait. Values 10 and 11
    // are reachable only in an impl and give the `default` method and the bodiless one. Value 0 is
    // also what missing bytes give.
    size_t k = pick(is_trait_ ? 10 : 12);
    if (k <= 4) {
      async_fn(m, false, false);
      return;
    }
    switch (k) {
      case 5: plain_fn(); break;
      case 6:
        w(is_trait_ ? (pick(2) ? "const " + fresh("C") + ": u8;" : "const " + fresh("C") + ": u8 = 1;")
                    : "const " + fresh("C") + ": &'static str = \"c\";");
        break;
      case 7: assoc_type(); break;
      case 8: item_macro(); break;
      case 9: {
        // `$i:item`: the engine splices it and sees the method inside.
        fragment_open(Shape::ItemLike);
        if (pick(2) == 0) {
          async_fn(m, false, false);
        } else {
          plain_fn();
        }
        fragment_close();
        break;
      }
      case 10: async_fn(m, true, false); break;
      case 11: async_fn(m, false, true); break;
    }
  }

  void assoc_type() {
    std::string name = fresh("Item");
    if (is_trait_) {
      switch (pick(3)) {
        case 1: w("type " + name + ": Clone + Send;"); break;
        case 2: w("type " + name + "<'x> where Self: 'x;"); break;
        default: w("type " + name + ";"); break;
      }
    } else {
      switch (pick(3)) {
        case 1: w("type " + name + "<'x> = &'x u8 where Self: 'x;"); break;
        case 2: w("type " + name + " = Box<impl Sized>;"); break;
        default: w("type " + name + " = u8;"); break;
      }
    }
  }

  void impl_trait_assoc_type(size_t i) {
    w("type " + futs_[i] + (pick(2) ? " = impl Future<Output = u8> + Send;" : " = impl Iterator<Item = u8>;"));
  }

  void item_macro() {
    switch (pick(4)) {
      // An `async fn` that is only macro tokens: the member keeps its default kind, so the checker
      // wants it back unchanged. Its `self` is not recorded, since the list is compared for async
      // methods alone.
      case 1: w("m! { async fn hidden(&self) -> u8; }"); break;
      case 2:
        w("m!(fn g(&");
        self_token(SelfUse::Kept);
        w(") {});");
        break;
      case 3: w("m! {}"); break;
      default: w("m!();"); break;
    }
  }

  void member_attributes() {
    size_t n = pick(3) == 2 ? 1 + pick(2) : 0;
    // The line comment brings its own newline. Without it, the rest of the method would become
    // part of the comment.
    static constexpr std::string_view kAttrs[] = {
        "#[inline]", "/// Documented.\n", "#[cfg(all())]", "#[allow(clippy::all)]", "#[doc(hidden)]", "#[must_use]",
        "#[cfg_attr(all(), allow(unused))]", "/** Block doc. */"};
    for (size_t i = 0; i < n; ++i) {
      size_t k = pick(std::size(kAttrs) + 1);
      if (k == std::size(kAttrs)) {
        // `#[$m]` with a `meta` fragment: inside an attribute every group opens.
        w("#[");
        // The last argument allows the group to be opened although its content is compound.
        // `value` is false so that plain mode writes no parentheses: `#[(allow(unused))]` would
        // not be an attribute.
        fragment_open(Shape::Compound, false, true);
        w("allow(unused)");
        fragment_close();
        w("]");
      } else {
        w(kAttrs[k]);
      }
      w(" ");
    }
  }

  void outer_attributes() {
    size_t n = pick(3);
    static constexpr std::string_view kAttrs[] = {
        "#[doc = \"An item.\"]", "/// Documented.\n", "#[allow(dead_code)]", "#[cfg_attr(all(), allow(unused))]"};
    for (size_t i = 0; i < n; ++i) {
      w(kAttrs[pick(std::size(kAttrs))]);
      w(" ");
    }
  }

  // A method without `async`, in a trait with or without a body.
  void plain_fn() {
    Scope scope = save();
    // This body is never moved into a future, so whatever `self` it contains has to come back as
    // written.
    self_mode_ = SelfUse::Kept;
    member_attributes();
    if (pick(3) == 2) w("unsafe ");
    w("fn " + fresh("plain"));
    if (pick(3) == 2) w("<T: Clone>");
    w("(");
    bool receiver = pick(2) == 0;
    if (receiver) {
      w("&");
      self_token(SelfUse::Kept);
    }
    if (pick(2)) {
      if (receiver) w(", ");
      std::string name = fresh("v");
      w(name + ": u8");
      values_.push_back(name);
    }
    w(") -> u8");
    // Set only after the signature, for the body: without a receiver, expressions must not use
    // `self` as a value.
    self_ok_ = receiver;
    if (is_trait_ && pick(2) == 0) {
      w(";");
    } else {
      w(" ");
      body();
    }
    restore(std::move(scope));
  }

  // `default_kw`: `default async fn` (impls only); `bodiless`: a bodiless
  // method in an impl, which the engine reads from raw tokens.
  void async_fn(Member& m, bool default_kw, bool bodiless) {
    Scope scope = save();
    m.kind = Member::Kind::AsyncFn;
    // Must be settled before the receiver and the parameters are written, because both avoid
    // patterns when there is no body. In an impl a body is missing only when the caller asks for
    // it.
    m.has_body = is_trait_ ? pick(3) != 0 : !bodiless;
    member_attributes();
    // The qualifiers follow the one order Rust accepts: `default async unsafe extern "C" fn`.
    if (default_kw && !is_trait_) w("default ");
    w("async ");
    if (pick(4) == 3) w("unsafe ");
    if (pick(8) == 7) w("extern \"C\" ");
    w("fn ");
    switch (pick(8)) {
      case 6: w("r#" + fresh("m")); break;
      case 7:
        // A fixed name, unlike the numbered ones, so it may occur once per item; a second method
        // called `r#match` would be a duplicate. Later picks fall through to a fresh name in an
        // invisible group.
        if (!raw_keyword_used_) {
          w("r#match");
          raw_keyword_used_ = true;
          break;
        }
        [[fallthrough]];
      case 5: w(spliced(fresh("m"))); break;
      default: w(fresh("m")); break;
    }
    // Comes before the parameters and the return type, so that these can use the method's own
    // lifetimes and types.
    method_generics();
    w("(");
    receiver(m);
    size_t params = pick(4);
    for (size_t i = 0; i < params; ++i) {
      if (m.has_receiver || i > 0) w(", ");
      param(m);
    }
    // `m.params` includes the receiver, so `(&self,)` is possible. With nothing in the list no
    // comma is written, since `(,)` does not parse.
    if (!m.params.empty() && pick(6) == 5) w(",");
    w(")");
    return_type(m);
    method_where();
    if (m.has_body) {
      self_ok_ = m.has_receiver;
      // With a receiver, the body moves into the future and its `self` becomes `__self`. Without
      // one there is nothing to rename, and a `self` that still occurs, as in `self::helper`, must
      // stay.
      self_mode_ = m.has_receiver ? SelfUse::Rewritten : SelfUse::Kept;
      w(" ");
      body();
    } else {
      w(";");
    }
    // Takes the method's parameters, locals and generics out of scope again, so that the next
    // member names only what the head declared.
    restore(std::move(scope));
  }

  void method_generics() {
    switch (pick(9)) {
      case 1:
        w("<T>");
        types_.push_back("T");
        break;
      case 2:
        w("<T: Clone + Send>");
        types_.push_back("T");
        break;
      case 3:
        w("<'a>");
        lifetimes_.push_back("'a");
        break;
      case 4:
        w("<'a, 'b: 'a, T: 'a + ?Sized>");
        lifetimes_.push_back("'a");
        lifetimes_.push_back("'b");
        types_.push_back("T");
        break;
      case 5: w("<const L: usize>"); break;
      case 6:
        w("<#[cfg(all())] T: Clone, U>");
        types_.push_back("T");
        types_.push_back("U");
        break;
      case 7:
        w("<F: Fn(u8) -> u8 + Send>");
        types_.push_back("F");
        break;
      case 8:
        w("<'a, T>");
        lifetimes_.push_back("'a");
        types_.push_back("T");
        break;
      default: break;
    }
  }

  std::string some_lifetime() {
    // With no lifetime in scope, only `'_` and `'static` can be written. The first pick is skipped
    // in that case, so no byte is spent on a choice that does not exist.
    if (lifetimes_.empty() || pick(3) == 0) return pick(2) ? "'_" : "'static";
    const std::string& named = lifetimes_[pick(lifetimes_.size())];
    // `$l:lifetime`.
    return pick(6) == 5 ? spliced(named) : named;
  }

  // `text` in an invisible group the engine may open, as text.
  std::string spliced(const std::string& text) const {
    // Returns the text instead of writing it, because callers build it into a longer string: `'a`
    // in a receiver ends up between `&` and ` self`. Plain mode leaves it bare, as a lifetime or a
    // name cannot stand in parentheses.
    return plain_ ? text : std::string(abi::kSplicedMarker) + "(" + text + ")";
  }

  // A method's body, now and then a `$b:block`.
  void body() {
    if (pick(8) != 7) {
      block(true);
      return;
    }
    // Written without parentheses in plain mode, since `({ .. })` is an expression and not a
    // method body. The block is a single token tree, so the checker accepts the group opened.
    fragment_open(Shape::Single);
    block(true);
    fragment_close();
  }

  void receiver(Member& m) {
    size_t k = pick(16);
    // Exhausted bytes end here too, giving a method without receiver; `has_receiver` then stays
    // false and the body gets no `self`.
    if (k == 0) return;
    // A bodiless method takes no pattern, `mut self` included.
    if (!m.has_body && (k == 4 || k == 12)) k = 3;
    m.has_receiver = true;
    Param p;
    p.cls = ParamClass::Receiver;
    // `is_mut` tells of a `mut` in front of `self`. For `self: Pin<&mut Self>` it is false,
    // although the type contains `mut`.
    auto plain = [&](std::string_view before, bool is_mut, std::string_view after = "") {
      w(before);
      self_token(SelfUse::Receiver);
      w(after);
      m.mut_receiver = is_mut;
    };
    switch (k) {
      case 1: plain("&", false); break;
      case 2: plain("&mut ", true); break;
      case 3: plain("", false); break;
      case 4: plain("mut ", true); break;
      case 5: plain("&" + some_lifetime() + " ", false); break;
      case 6: plain("&" + some_lifetime() + " mut ", true); break;
      case 7: plain("", false, ": Self"); break;
      case 8: plain("", false, ": &Self"); break;
      case 9: plain("", false, ": Box<Self>"); break;
      case 10: plain("", false, ": Pin<&mut Self>"); break;
      case 11: plain("", false, pick(2) ? ": Arc<Self>" : ": std::sync::Arc<Self>"); break;
      case 12: plain("mut ", true, ": Box<Self>"); break;
      case 13: plain("#[allow(unused)] &", false); break;
      case 14: plain("", false, ": &" + some_lifetime() + " mut Self"); break;
      case 15: plain("", false, ": std::rc::Rc<Self>"); break;
    }
    // The receiver takes a place in the list like any parameter, because the engine's `__arg`
    // numbers count it.
    m.params.push_back(std::move(p));
  }

  void param(Member& m) {
    if (pick(6) == 5) w(pick(2) ? "#[cfg(all())] " : "#[allow(unused_variables)] ");
    Param p;
    size_t k = m.has_body ? pick(9) : pick(2);
    // Writes the type; whether it is a reference type at its top level.
    auto reference_type = [&] { return type_(true).second; };
    switch (k) {
      case 0:
      case 8: {
        p.name = fresh("a");
        size_t mode = m.has_body ? pick(6) : 0;
        bool by_pattern = mode >= 2 && mode <= 4;
        switch (mode) {
          case 1:
            w("mut " + p.name);
            p.mut_binding = true;
            break;
          case 2: w("ref " + p.name); break;
          case 3:
            w("ref mut " + p.name);
            p.mut_binding = true;
            break;
          case 4: w(p.name + " @ _"); break;
          default: w(p.name); break;
        }
        w(": ");
        bool by_reference = reference_type();
        // A top-level `ref` binds inside the future whatever the type.
        if (mode == 2 || mode == 3) {
          p.cls = ParamClass::IdentPattern;
        } else if (by_reference) {
          p.cls = ParamClass::ByReference;
        } else {
          p.cls = by_pattern ? ParamClass::IdentPattern : ParamClass::Ident;
        }
        values_.push_back(p.name);
        break;
      }
      case 1:
        w("_: ");
        p.cls = reference_type() ? ParamClass::ByReference : ParamClass::Wildcard;
        break;
      case 2: {
        std::string a = fresh("t");
        std::string b = fresh("t");
        switch (pick(4)) {
          case 1:
            w("(" + a + ", mut " + b + "): (u8, String)");
            p.mut_binding = true;
            break;
          case 2: w("(" + a + ", ..): (u8, u8, u8)"); break;
          case 3: w("((" + a + ", " + b + "), _): ((u8, u8), ())"); break;
          default: w("(" + a + ", " + b + "): (u8, String)"); break;
        }
        p.cls = ParamClass::Pattern;
        values_.push_back(a);
        break;
      }
      case 3:
        switch (pick(3)) {
          case 1: w("Point { x: px, .. }: Point"); break;
          case 2:
            w("Point { mut x, y }: Point");
            p.mut_binding = true;
            break;
          default: w("Point { x, y }: Point"); break;
        }
        p.cls = ParamClass::Pattern;
        break;
      case 4:
        if (pick(2)) {
          w("Wrapper(mut w): Wrapper");
          p.mut_binding = true;
        } else {
          w("Wrapper(w): Wrapper");
        }
        p.cls = ParamClass::Pattern;
        break;
      case 5:
        w(pick(2) ? "[first, second]: [u8; 2]" : "[first, ..]: [u8; 4]");
        p.cls = ParamClass::Pattern;
        break;
      case 6:
        switch (pick(3)) {
          case 1: w("&mut m: &mut u8"); break;
          case 2: w("&(a, b): &(u8, u8)"); break;
          default: w("&r: &u8"); break;
        }
        p.cls = ParamClass::ByReference;
        break;
      case 7: {
        // `$p:pat`: how the engine classifies a pattern in a group is its
        // business; only the round trip is checked.
        std::string name = fresh("f");
        bool compound = pick(2);
        fragment_open(compound ? Shape::Compound : Shape::Single, true);
        w(compound ? "mut " + name : name);
        fragment_close(true);
        w(": ");
        type_(true);
        p.cls = ParamClass::Unknown;
        break;
      }
    }
    m.params.push_back(std::move(p));
  }

  void return_type(Member& m) {
    size_t k = pick(9);
    // Without such associated types, which is the case in any trait, the choice turns into an
    // ordinary type so that no undefined `Self::Fut0` is named.
    if (k == 8 && futs_.empty()) k = 2;
    switch (k) {
      case 0: m.ret = ReturnClass::None; return;
      case 1: w(" -> ()"); break;
      case 6: w(" -> Self"); break;
      case 7: w(" -> impl Iterator<Item = u8> + Send"); break;
      case 8: {
        const std::string& fut = futs_[pick(futs_.size())];
        w(pick(2) ? " -> Self::" + fut : " -> Option<Self::" + fut + ">");
        m.ret = ReturnClass::AssocImplTrait;
        return;
      }
      default:
        w(" -> ");
        type_(true);
        break;
    }
    // Reached by the alternatives that did not return above, a plain `impl Iterator` included.
    // Only a missing return type and one naming a `Fut` type differ.
    m.ret = ReturnClass::Hinted;
  }

  void method_where() {
    if (pick(4) != 3) return;
    w(" where ");
    switch (pick(5)) {
      case 1: w(types_.empty() ? "Self: Sized" : types_.back() + ": Clone"); break;
      case 2: w(lifetimes_.empty() ? "'static: 'static" : lifetimes_.back() + ": 'static"); break;
      case 3: w("for<'x> &'x u8: Into<u8>,"); break;
      case 4:
        w("Self: ");
        fragment_open(Shape::Path);
        w("Send");
        fragment_close();
        break;
      default: w("Self: Sized + Send"); break;
    }
  }

  // --- types --------------------------------------------------------------

  // Writes a type; returns its shape and whether it is a reference type at
  // its top level. `impl_ok`: an impl-Trait type may stand here.
  std::pair<Shape, bool> type_(bool impl_ok) {
    Depth d(*this);
    // Value 0 is the leaf `u8`, which is also what the caps give. Alternatives that do not fit
    // here, such as `impl` where it is not allowed or a type parameter with none in scope, break
    // out to the same leaf.
    switch (grow(18)) {
      case 1: w("String"); return {Shape::Single, false};
      case 2:
        w("&");
        if (pick(2)) w(some_lifetime() + " ");
        w("str");
        return {Shape::Compound, true};
      case 3:
        // TODO: also `&$t` with `$t` an `impl A + B` fragment, which Rust
        // accepts (the fragment is one type) but the engine refuses: it
        // opens the group as it opens an item fragment and then cannot
        // parse `&impl A + B` ("expected `,`"). To be generated once the
        // engine keeps such a group.
        w("&mut ");
        type_(false);
        return {Shape::Compound, true};
      case 4:
        w("Vec<");
        type_(impl_ok);
        w(">");
        return {Shape::Compound, false};
      case 5:
        w("Option<");
        type_(impl_ok);
        w(">");
        return {Shape::Compound, false};
      case 6:
        if (pick(3) == 0) {
          w("()");
        } else {
          w("(");
          type_(impl_ok);
          w(", ");
          type_(impl_ok);
          w(")");
        }
        // Single although it may hold several types: the parentheses make it one token tree, which
        // reads the same with or without an invisible group around it.
        return {Shape::Single, false};
      case 7:
        w("[");
        type_(false);
        w("; 4]");
        return {Shape::Single, false};
      case 8:
        w("&[");
        type_(false);
        w("]");
        return {Shape::Compound, true};
      case 9:
        if (pick(2)) {
          w("Box<dyn Fn(&u8) -> u8 + Send + " + some_lifetime() + ">");
          return {Shape::Compound, false};
        }
        // The parentheses are needed because a reference to a type with two bounds is ambiguous to
        // Rust: `&dyn A + B` is refused.
        w("&(dyn std::fmt::Debug + Sync)");
        return {Shape::Compound, true};
      case 10:
        // Callers pass false where Rust has no room for `impl Trait`, such as the type of a `let`.
        if (!impl_ok) break;
        switch (pick(4)) {
          case 1: w("impl Fn(&u8) -> u8 + Send"); break;
          case 2: w("&impl std::fmt::Display"); return {Shape::Compound, true};
          case 3: w("impl Into<String>"); break;
          default: w("impl Iterator<Item = &'static str>"); break;
        }
        return {Shape::ItemLike, false};
      case 11:
        switch (pick(3)) {
          case 1: w("Self"); return {Shape::Single, false};
          case 2: w("<Self as Clone>::Target"); return {Shape::Compound, false};
          default:
            if (is_trait_) {
              w("Self::Item");
              return {Shape::Path, false};
            }
            w("<Self as Store>::Item");
            return {Shape::Compound, false};
        }
      case 12:
        if (types_.empty()) break;
        w(types_[pick(types_.size())]);
        return {Shape::Single, false};
      case 13: w(pick(2) ? "fn(&u8) -> &u8" : "unsafe extern \"C\" fn(u8)"); return {Shape::ItemLike, false};
      case 14: w(pick(2) ? "*const u8" : "*mut String"); return {Shape::Compound, false};
      case 15:
        w(pick(2) ? "std::collections::HashMap<String, " : "::std::sync::Arc<");
        type_(false);
        w(">");
        return {Shape::Compound, false};
      case 16: w("std::string::String"); return {Shape::Path, false};
      case 17: {
        // `$t:ty`.
        std::string inner;
        // Which marker to write depends on the shape of the content, known only after it has been
        // generated. So the content goes into an empty string swapped in for the source, and is
        // appended after the marker once the source is back.
        std::swap(inner, member_->source);
        Shape shape = type_(impl_ok).first;
        std::swap(inner, member_->source);
        fragment_open(shape, true);
        w(inner);
        fragment_close(true);
        // Whatever it holds, a group counts as one token tree and not as a reference at the top
        // level. A parameter whose type is a group around `&str` is therefore classed by its
        // pattern.
        return {Shape::Single, false};
      }
      default: break;
    }
    w("u8");
    return {Shape::Single, false};
  }

  // --- bodies -------------------------------------------------------------

  // `{ statements [tail] }`.
  void block(bool tail) {
    Depth d(*this);
    w("{ ");
    size_t n = grow(5);
    for (size_t i = 0; i < n; ++i) {
      statement();
      w(" ");
    }
    // Statements pass false because the body of an `if`, `for` or `while` used as a statement must
    // have type `()`. Methods and block expressions may end in a value.
    if (tail && grow(3) != 0) expression();
    w(" }");
  }

  void statement() {
    switch (grow(13)) {
      case 1: {
        std::string name = fresh("l");
        w("let " + name + " = ");
        expression();
        w(";");
        // Added after the initialiser has been written, so that it cannot refer to the variable it
        // defines.
        values_.push_back(name);
        break;
      }
      case 2: {
        std::string name = fresh("l");
        w("let mut " + name + ": u64 = ");
        expression();
        w(";");
        values_.push_back(name);
        break;
      }
      case 3: {
        std::string a = fresh("l");
        w("let (" + a + ", _) = (");
        expression();
        w(", 2);");
        values_.push_back(a);
        break;
      }
      case 4: nested_item(); break;
      case 5: macro_statement(); break;
      case 6:
        w("if ");
        condition();
        w(" ");
        block(false);
        break;
      case 7: {
        std::string v = fresh("i");
        w("for " + v + " in 0..");
        condition();
        w(" ");
        values_.push_back(v);
        block(false);
        values_.pop_back();
        break;
      }
      case 8:
        w("let Some(");
        w(fresh("s"));
        w(") = ");
        // Always in parentheses, because the initialiser of a `let .. else` may not end in a
        // closing brace, as a struct literal or a block would.
        condition();
        w(" else { return Default::default(); };");
        break;
      case 9: w(";"); break;
      case 10:
        w("let ");
        pattern();
        if (pick(2)) {
          w(": ");
          type_(false);
        }
        w(" = ");
        expression();
        w(";");
        break;
      case 11:
        switch (pick(4)) {
          case 1:
            w("while let ");
            pattern();
            w(" = ");
            condition();
            break;
          case 2:
            w("'l: loop { if ");
            condition();
            w(" { break 'l; } continue 'l; }");
            // Returns instead of breaking, since the loop is complete; the code after the inner
            // switch would append a second block.
            return;
          case 3: w("loop { break; }"); return;
          default:
            w("while ");
            condition();
            break;
        }
        w(" ");
        block(false);
        break;
      default:
        // A block-like expression would end the statement before an
        // operator.
        operand([](Form f) { return f != Form::BlockLike && f != Form::Closure; });
        w(";");
        break;
    }
  }

  void nested_item() {
    Scope scope = save();
    // In a nested item `self` is that item's own, so it is kept even though the surrounding
    // method's is rewritten. If the item stands among macro tokens, the enclosing `MacroScope`
    // replaces this fate when it ends.
    self_mode_ = SelfUse::Kept;
    switch (pick(10)) {
      case 1:
        w("struct Local(u8); impl Local { fn get(&");
        self_token(SelfUse::Kept);
        w(") -> u8 { ");
        self_token(SelfUse::Kept);
        w(".0 } }");
        break;
      case 2: w("const K: u8 = 1;"); break;
      case 3: w("use std::fmt::Write as _;"); break;
      case 4:
        // A `macro_rules!` without `fn` is rewritten like any macro body.
        w("macro_rules! mm { () => { ");
        // Uses the mode saved from the enclosing body, because `self_mode_` has just been set to
        // Kept for nested items, which would be wrong here.
        self_token(scope.self_mode);
        w(".len() }; }");
        break;
      case 5:
        w("macro_rules! mf { () => { fn q(");
        self_token(SelfUse::Kept);
        w(") {} }; }");
        break;
      case 6: w(pick(2) ? "enum E { A, B(u8), C { x: u8 } }" : "struct S2<T: Clone> { f: T, g: Vec<T> }"); break;
      case 7:
        w("trait Local2 { fn f(&");
        self_token(SelfUse::Kept);
        w(") -> u8; }");
        break;
      case 8:
        // `self` in a use tree is not the receiver either.
        w("use std::io::{");
        self_token(SelfUse::Kept);
        w(", Write};");
        break;
      case 9: w(pick(2) ? "static S: &str = \"s\";" : "type Alias<'x> = &'x [u8];"); break;
      default: {
        // An inner function sees neither the receiver nor the locals of the method around it. Both
        // come back with `restore` at the end.
        self_ok_ = false;
        values_.clear();
        std::string v = fresh("n");
        w(pick(3) == 2 ? "const fn inner(" + v + ": u8) -> u8 " : "fn inner(" + v + ": u8) -> u8 ");
        values_.push_back(v);
        block(true);
        break;
      }
    }
    restore(std::move(scope));
  }

  // A pattern of a `let`, `if let` or `match` arm.
  Shape pattern() {
    Depth d(*this);
    // Cleared on entry so that a range written by an earlier pattern does not count for this one.
    // The range alternative sets it just before returning, for the caller to read.
    range_pattern_ = false;
    switch (grow(16)) {
      case 1: {
        std::string name = fresh("p");
        bool plain = pick(2);
        w(plain ? name : "mut " + name);
        values_.push_back(name);
        // `mut p3` is two tokens, so an invisible group around it must stay, while a bare name
        // reads the same without one.
        return plain ? Shape::Single : Shape::Compound;
      }
      case 2: w("ref " + fresh("p")); return Shape::Compound;
      case 3:
        w("(");
        pattern();
        w(", ");
        pattern();
        w(")");
        return Shape::Single;
      case 4:
        w("[");
        pattern();
        w(", .., ");
        pattern();
        w("]");
        return Shape::Single;
      case 5:
        w("Some(");
        pattern();
        w(")");
        return Shape::Compound;
      case 6:
        w("Point { x: ");
        pattern();
        w(", .. }");
        return Shape::Compound;
      case 7: {
        static constexpr std::string_view kLiterals[] = {"1", "\"s\"", "'c'", "-1", "b'x'", "true"};
        std::string_view l = kLiterals[pick(std::size(kLiterals))];
        w(l);
        // A negative literal is two tokens, `-` and `1`, and therefore compound, unlike the other
        // entries of the table.
        return l == "-1" ? Shape::Compound : Shape::Single;
      }
      case 8:
        w(pick(2) ? "0..=9" : "'a'..='z'");
        range_pattern_ = true;
        return Shape::Compound;
      case 9:
        w("(");
        pattern();
        w(" | ");
        pattern();
        w(")");
        return Shape::Single;
      case 10: {
        w(pick(2) ? "&" : "&mut ");
        std::string text;
        // Whether parentheses are needed is known only after the inner pattern has been written,
        // so it is collected aside: `0..=9` becomes `&(0..=9)`, and `_` becomes `&_`.
        std::swap(text, member_->source);
        pattern();
        std::swap(text, member_->source);
        // `&0..=9` is ambiguous.
        w(range_pattern_ ? "(" + text + ")" : text);
        // The finished pattern begins with `&` and is no longer a range, so a further `&` in front
        // of it needs no parentheses.
        range_pattern_ = false;
        return Shape::Compound;
      }
      case 11: {
        std::string name = fresh("p");
        w(name + " @ 1..=5");
        return Shape::Compound;
      }
      case 12: w(pick(2) ? "None" : "std::cmp::Ordering::Less"); return Shape::Path;
      case 13: w("Wrapper(..)"); return Shape::Compound;
      case 14: {
        // `$p:pat`.
        std::string text;
        std::swap(text, member_->source);
        Shape shape = pattern();
        std::swap(text, member_->source);
        fragment_open(shape, true);
        w(text);
        fragment_close(true);
        return Shape::Single;
      }
      case 15: w("Self::A"); return Shape::Path;
      default: w("_"); return Shape::Single;
    }
  }

  // A macro invocation being written. Where the engine rewrites `self`,
  // it rewrites every `self` of a macro's tokens (in a `use` tree or a
  // nested item too), unless they hold `fn` anywhere; then it leaves the
  // whole macro alone. The `self` uses written inside get their fate when
  // the macro is done; an enclosing macro decides last.
  class MacroScope {
   public:
    // Has to be created before the first character of the macro is written: the marks are the
    // lengths of the text and of the `self` list at that moment, and the destructor treats all
    // that follows them as the macro's.
    explicit MacroScope(Generator& g)
        : g_(g),
          text_mark_(g.member_->source.size()),
          self_mark_(g.member_->selves.size()),
          outer_(g.in_macro_),
          mode_(g.self_mode_) {
      g_.in_macro_ = true;
    }
    ~MacroScope() {
      g_.in_macro_ = outer_;
      // In `m!(fn g(&self) {} self.x);` the second `self` was recorded as the body's mode says,
      // but the text holds `fn`, so both entries become Kept. Without `fn` they would both take
      // the mode of the body around the macro.
      SelfUse use = holds_fn(std::string_view(g_.member_->source).substr(text_mark_)) ? SelfUse::Kept : mode_;
      auto& selves = g_.member_->selves;
      std::fill(selves.begin() + static_cast<std::ptrdiff_t>(self_mark_), selves.end(), use);
    }
    MacroScope(const MacroScope&) = delete;
    MacroScope& operator=(const MacroScope&) = delete;

   private:
    // The generator writes `fn` only as a keyword, never in a literal.
    static bool holds_fn(std::string_view text) {
      for (size_t at = text.find("fn"); at != std::string_view::npos; at = text.find("fn", at + 1)) {
        // Counts `fn` only as a whole word, with no letter, digit or underscore on either side.
        // The cast is needed because `isalnum` is undefined for negative `char` values.
        bool starts = at == 0 || !(std::isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '_');
        bool ends =
            at + 2 == text.size() || !(std::isalnum(static_cast<unsigned char>(text[at + 2])) || text[at + 2] == '_');
        if (starts && ends) return true;
      }
      return false;
    }

    Generator& g_;
    size_t text_mark_;
    size_t self_mark_;
    bool outer_;
    SelfUse mode_;
  };

  void macro_statement() {
    MacroScope scope(*this);
    switch (pick(6)) {
      case 1:
        w("println!(\"{} {:?}\", ");
        expression();
        w(", ");
        expression();
        w(");");
        break;
      case 2:
        w("assert!(");
        expression();
        w(", \"message {}\", 1);");
        break;
      case 3:
        w("m!(fn g(&");
        self_token(SelfUse::Kept);
        w(") {} ");
        if (self_ok_) {
          self_use();
          w(".x");
        }
        w(");");
        break;
      case 4:
        w("m! { ");
        expression();
        w(" }");
        break;
      case 5:
        w("tokio::select! { v = ");
        expression();
        w(" => {} }");
        break;
      default:
        w("m![");
        expression();
        w("];");
        break;
    }
  }

  // How an expression binds, for where it may stand without parentheses.
  enum class Form : uint8_t {
    Atom,        // literal, path, call, macro, tuple, struct literal, group
    Postfix,     // `e.x`, `e.await`, `e?`
    Prefix,      // `!e`, `&e`
    Binary,      // `a + b`, also `e as T`
    Comparison,  // `a == b`, which does not chain
    Range,       // `a..b`, lowest of all: an operand only in parentheses
    BlockLike,   // block, `if`, `match`, `loop`, `unsafe`, `async` block
    Closure,
  };
  // Two separate judgements of the same text: `shape` decides which marker an invisible group
  // around it gets, `form` whether an operand needs parentheses. A block is Single but BlockLike;
  // `a + b` is Compound and Binary.
  struct Expr {
    Shape shape;
    Form form;
  };

  // An expression written into a string of its own; its `self` uses are
  // recorded in source order all the same, since nothing is written
  // between.
  std::pair<std::string, Expr> detached() {
    // These swaps nest strictly, so an offset taken by a `MacroScope` refers to the right string
    // again by the time its destructor runs. The caller has to write the returned text in the same
    // place, or the recorded order of `self` tokens would no longer be that of the source.
    std::string text;
    std::swap(text, member_->source);
    Expr e = expression();
    std::swap(text, member_->source);
    return {std::move(text), e};
  }

  // An operand, in parentheses unless `fits(form)`.
  template <class Fits>
  void operand(Fits fits) {
    auto [text, e] = detached();
    // A range is put in parentheses whatever the predicate says, so the predicates need not
    // mention it.
    bool wrap = e.form == Form::Range || !fits(e.form);
    if (wrap) w("(");
    w(text);
    if (wrap) w(")");
  }
  // Where any expression reads as one (a condition: no struct literal may
  // stand there unparenthesised).
  void condition() {
    operand([](Form) { return false; });
  }
  // Of `+` or `as`; at the start of a statement a block-like expression
  // would end the statement before the operator.
  void left_operand() {
    // Binary operands are left bare: `a + b` followed by ` * c` may group otherwise than it was
    // generated, but it still parses. Comparisons are wrapped because they do not chain.
    operand([](Form f) { return f != Form::BlockLike && f != Form::Closure && f != Form::Comparison; });
  }
  void right_operand() {
    // A block-like expression may stand bare here, unlike on the left, since it does not begin the
    // statement.
    operand([](Form f) { return f != Form::Closure && f != Form::Comparison; });
  }
  void postfix_operand() {
    // Prefix operators bind less tightly than postfix ones: without parentheses, `.await` after
    // `-a` would apply to `a` alone instead of the whole operand.
    operand([](Form f) { return f == Form::Atom || f == Form::Postfix; });
  }

  // An expression; the first alternative is the literal `1`.
  Expr expression() {
    Depth d(*this);
    switch (grow(5)) {
      case 1: return atom();
      case 2: return operation();
      case 3: return postfix();
      case 4: return control();
      default: break;
    }
    w("1");
    return {Shape::Single, Form::Atom};
  }

  // Literals, names, calls, macros, aggregates.
  Expr atom() {
    // Only the syntax has to hold: `helper`, `Point` and `Wrapper` are declared nowhere, because
    // the expansion works on tokens before names are resolved.
    switch (pick(11)) {
      case 0: {
        // Covers many kinds of literals, with suffixes, raw strings, escapes, bytes and C strings,
        // since each must survive being written as source and lexed again.
        static constexpr std::string_view kLiterals[] = {
            "\"text\"", "1.5f64", "b'x'", "'c'", "0x_ff_u8", "1_000i64", "2.5e3", "r#\"raw\"#", "b\"bytes\"", "true",
            "\"\\u{1F600}\"", "c\"cstr\""};
        w(kLiterals[pick(std::size(kLiterals))]);
        return {Shape::Single, Form::Atom};
      }
      case 1:
        if (!values_.empty()) {
          w(values_[pick(values_.size())]);
          return {Shape::Single, Form::Atom};
        }
        break;
      case 2:
        w(pick(2) ? "Self::assoc(" : "Self::new(");
        expression();
        w(")");
        return {Shape::Compound, Form::Atom};
      case 3:
        if (pick(3) == 0) {
          // A path of two segments: its `self` is not the receiver, but in
          // a macro's tokens every `self` is rewritten.
          self_token(in_macro_ ? self_mode_ : SelfUse::Kept);
          w("::helper(");
          expression();
          w(")");
          return {Shape::Compound, Form::Atom};
        }
        w("helper(");
        expression();
        w(", ");
        expression();
        w(")");
        return {Shape::Compound, Form::Atom};
      case 4: {
        MacroScope scope(*this);
        w("format!(\"{}\", ");
        expression();
        w(")");
      }
        return {Shape::Compound, Form::Atom};
      case 5: {
        MacroScope scope(*this);
        w("vec![");
        expression();
        w(", 2]");
      }
        return {Shape::Compound, Form::Atom};
      case 6:
        w("(");
        expression();
        w(", ");
        expression();
        w(")");
        return {Shape::Single, Form::Atom};
      case 7:
        w("Self { field: ");
        expression();
        w(", ..Default::default() }");
        // Classed as an atom although a struct literal is not allowed bare in a condition;
        // `condition` wraps whatever it gets, so that needs no form of its own.
        return {Shape::Compound, Form::Atom};
      case 8:
        w("[");
        expression();
        w(pick(2) ? "; 3]" : ", 2]");
        return {Shape::Single, Form::Atom};
      case 9:
        w(pick(2) ? "<Self as Default>::default()" : "<u8 as From<bool>>::from(true)");
        return {Shape::Compound, Form::Atom};
      case 10:
        if (pick(2)) {
          w("Point { x: ");
          expression();
          w(", y: 2 }");
        } else {
          w("Wrapper(");
          expression();
          w(")");
        }
        return {Shape::Compound, Form::Atom};
      default: break;
    }
    w("1");
    return {Shape::Single, Form::Atom};
  }

  // Prefix, binary and range operators, casts, a fragment as an operand.
  Expr operation() {
    switch (pick(8)) {
      case 0: {
        if (pick(2)) {
          left_operand();
          w(" + ");
          right_operand();
          return {Shape::Compound, Form::Binary};
        }
        auto fits = [](Form f) {
          return f != Form::BlockLike && f != Form::Closure && f != Form::Binary && f != Form::Comparison;
        };
        operand(fits);
        w(" == ");
        operand(fits);
        return {Shape::Compound, Form::Comparison};
      }
      case 1:
        w(pick(2) ? "&" : "!");
        // Without parentheses around a binary operand, `!` in front of `a + b` would apply to `a`
        // only.
        operand([](Form f) {
          return f != Form::BlockLike && f != Form::Binary && f != Form::Comparison && f != Form::Closure;
        });
        return {Shape::Compound, Form::Prefix};
      case 2:
        left_operand();
        w(" as u64");
        // Counting a cast as Binary is what makes the comparison and shift operators below put it
        // in parentheses: `1 as u64` before ` < ` becomes `(1 as u64) < `.
        return {Shape::Compound, Form::Binary};
      case 3: {
        // `$e:expr`: a compound keeps its group, so `(a + b) * 2` stays.
        auto [text, e] = detached();
        fragment_open(e.shape, true);
        w(text);
        fragment_close(true);
        w(" * 2");
        return {Shape::Compound, Form::Binary};
      }
      case 4: {
        static constexpr std::string_view kOps[] = {
            " - ", " * ", " / ", " % ", " && ", " || ", " & ", " | ", " ^ ", " >> "};
        left_operand();
        w(kOps[pick(std::size(kOps))]);
        right_operand();
        return {Shape::Compound, Form::Binary};
      }
      case 5: {
        // After a cast, `<` would open generic arguments.
        static constexpr std::string_view kOps[] = {" != ", " < ", " <= ", " > ", " >= ", " << "};
        std::string_view op = kOps[pick(std::size(kOps))];
        auto fits = [](Form f) {
          return f != Form::BlockLike && f != Form::Closure && f != Form::Binary && f != Form::Comparison;
        };
        operand(fits);
        w(op);
        operand(fits);
        // `<<` is in this table for the sake of the cast rule only. Unlike the comparisons it can
        // be chained, so it is reported as Binary.
        return {Shape::Compound, op == " << " ? Form::Binary : Form::Comparison};
      }
      case 6:
        w(pick(2) ? "-" : "*");
        operand([](Form f) {
          return f != Form::BlockLike && f != Form::Binary && f != Form::Comparison && f != Form::Closure;
        });
        return {Shape::Compound, Form::Prefix};
      case 7:
        left_operand();
        w(pick(2) ? ".." : "..=");
        right_operand();
        return {Shape::Compound, Form::Range};
      default: break;
    }
    w("1");
    return {Shape::Single, Form::Atom};
  }

  // Field and method access, `.await`, `?`, indexing.
  Expr postfix() {
    switch (pick(6)) {
      case 0:
        // Without a receiver in scope, or in an inner function, this falls through to the literal
        // at the end instead of naming a `self` that does not exist.
        if (!self_ok_) break;
        self_use();
        w(pick(2) ? ".field" : ".0");
        return {Shape::Compound, Form::Postfix};
      case 1: {
        if (!self_ok_) break;
        bool borrow = pick(2);
        if (borrow) w("&");
        self_use();
        w(".method(");
        expression();
        w(")");
        // With the borrow, the expression begins with a prefix operator, so a later `.await` must
        // wrap it: `(&self.method(1)).await` and not an await inside the borrow.
        return {Shape::Compound, borrow ? Form::Prefix : Form::Postfix};
      }
      case 2:
        postfix_operand();
        w(".await");
        return {Shape::Compound, Form::Postfix};
      case 3:
        postfix_operand();
        w("?");
        return {Shape::Compound, Form::Postfix};
      case 4: {
        static constexpr std::string_view kCalls[] = {
            ".iter().map(|x| x + 1).collect::<Vec<_>>()", ".clone()", ".into_iter().sum::<u64>()", ".get(0).copied()"};
        postfix_operand();
        w(kCalls[pick(std::size(kCalls))]);
        return {Shape::Compound, Form::Postfix};
      }
      case 5: {
        auto [text, e] = detached();
        // `1.0` would lex as a float.
        bool wrap = !(e.form == Form::Atom || e.form == Form::Postfix) || (!text.empty() && std::isdigit(text[0]));
        // The literal `1` gives `(1).0`, a prefix expression `&x` gives `(&x)[0]`, and `vec![1,
        // 2]` stays bare as `vec![1, 2][0]`.
        w(wrap ? "(" + text + ")" : text);
        w(pick(2) ? "[0]" : ".0");
        return {Shape::Compound, Form::Postfix};
      }
      default: break;
    }
    w("1");
    return {Shape::Single, Form::Atom};
  }

  // Blocks, branches, loops, closures.
  Expr control() {
    switch (pick(11)) {
      // A block is one brace group and so Single, but at the start of a statement it would end
      // that statement, hence BlockLike.
      case 0: block(true); return {Shape::Single, Form::BlockLike};
      case 1:
        w("if ");
        condition();
        w(" ");
        block(true);
        w(" else ");
        block(true);
        return {Shape::Compound, Form::BlockLike};
      case 2:
        w("match ");
        condition();
        w(" { Some(v) => v, None if ");
        condition();
        w(" => 0, _ => ");
        expression();
        w(" }");
        return {Shape::Compound, Form::BlockLike};
      case 3:
        w(pick(2) ? "move || " : "|c: u8| ");
        expression();
        return {Shape::Compound, Form::Closure};
      case 4:
        // Begins with a keyword that can begin an item.
        w("async move ");
        block(true);
        return {Shape::ItemLike, Form::BlockLike};
      case 5:
        w("'outer: loop { break 'outer ");
        expression();
        w("; }");
        return {Shape::Compound, Form::BlockLike};
      case 6:
        w("unsafe ");
        block(true);
        return {Shape::ItemLike, Form::BlockLike};
      case 7:
        w("return ");
        expression();
        // `return` takes everything to its right as its value, just as a closure takes its body,
        // so it shares the closure's form and is wrapped wherever it is an operand.
        return {Shape::Compound, Form::Closure};
      case 8:
        w("|a: u8, b: &str| -> u8 ");
        block(true);
        return {Shape::Compound, Form::Closure};
      case 9:
        w("if let ");
        pattern();
        w(" = ");
        condition();
        w(" ");
        block(true);
        w(" else if ");
        condition();
        w(" ");
        block(true);
        w(" else ");
        block(true);
        return {Shape::Compound, Form::BlockLike};
      case 10:
        w("match ");
        condition();
        w(" { ");
        pattern();
        w(" => ");
        expression();
        w(", ");
        pattern();
        w(" if ");
        condition();
        w(" => ");
        block(true);
        // No comma goes before this arm, because the one before it ends in a block; the arm with
        // an expression further up needs its comma.
        w(" _ => ");
        expression();
        w(" }");
        return {Shape::Compound, Form::BlockLike};
      default: break;
    }
    w("1");
    return {Shape::Single, Form::Atom};
  }

  Choices choices_;
  bool plain_;
  bool is_trait_ = true;
  // Set between `begin` and `end` only. `w` and `self_token` write through it without a test, so
  // text can be produced only in that span.
  Member* member_ = nullptr;
  size_t written_ = 0;
  int depth_ = 0;
  unsigned counter_ = 0;
  bool raw_keyword_used_ = false;
  std::vector<std::string> futs_;
  std::vector<std::string> lifetimes_;
  std::vector<std::string> types_;
  // Parameters and locals that an expression may name. Emptied for an inner function and put back
  // by `restore`.
  std::vector<std::string> values_;
  bool self_ok_ = false;
  SelfUse self_mode_ = SelfUse::Kept;
  // Tells `atom` that a path such as `self::helper` stands among macro tokens. Each `MacroScope`
  // puts back the previous value, so leaving an inner macro does not end the outer one.
  bool in_macro_ = false;
  // Whether the pattern just written is a range.
  bool range_pattern_ = false;
};

}  // namespace

// Puts the head and the members together for printing and messages. The checker lexes the pieces
// one at a time instead, as it needs the token index at which each begins.
std::string Item::source() const {
  std::string out = head + " {\n";
  for (const Member& m : members) out += "    " + m.source + "\n";
  return out + "}\n";
}

// The same bytes and mode give the same item. No choice looks at `plain` directly, but the size
// cap counts the written text, which the markers lengthen, so near the cap the two modes can take
// different choices.
Item generate(std::span<const uint8_t> bytes, bool plain) { return Generator(bytes, plain).run(); }

}  // namespace pinfut::gen
