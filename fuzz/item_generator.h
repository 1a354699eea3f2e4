// Valid traits and trait impls with async methods, generated from bytes: the
// bytes are the choices of a small grammar (generics, where clauses, every
// receiver form, parameter patterns, `impl Trait`, macros and nested items in
// bodies, `macro_rules!` fragments as invisible groups), read one byte per
// choice, so that a byte changed by the fuzzer changes one production. When
// the bytes run out or the size cap is reached every choice takes its first,
// smallest alternative, so generation always ends.
//
// Along with the source, the generator records what it knows the expansion
// must do with each member: which members are async methods, the receiver
// and the class of every parameter, and what each `self` identifier it wrote
// must become.
#ifndef PINFUT_FUZZ_ITEM_GENERATOR_H_
#define PINFUT_FUZZ_ITEM_GENERATOR_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pinfut::gen {

// Items stay below this many bytes of source, whatever the input.
inline constexpr size_t kMaxSourceBytes = 6 * 1024;

// What a `self` identifier the generator wrote becomes in the expansion.
enum class SelfUse : uint8_t {
  Receiver,   // the receiver of an async method: stays in the signature
  Rewritten,  // a use in an async body: `__self` at this token's span
  Kept,       // in a macro holding `fn`, a nested item, a `self::` path, or
              // anywhere in a member that is not an async method: unchanged
};

// The classes of the body transformation's binding statements.
enum class ParamClass : uint8_t {
  Receiver,
  ByReference,   // declared type a reference: no statement, pattern kept
  Ident,         // `x`, `mut x`: `let [mut] x = x;`
  IdentPattern,  // `ref x`, `ref mut x`, `x @ P`: `let [mut] x = x; let PAT = x;`
  Wildcard,      // `_`: `let __argN = __argN;`
  Pattern,       // anything else: `let __argN = __argN; let PAT = __argN;`
  Unknown,       // a pattern in an invisible group: not checked
};

struct Param {
  ParamClass cls = ParamClass::Unknown;
  // Ident and IdentPattern: the binding's name.
  std::string name;
  // Ident: `let mut x = x;`. IdentPattern: `ref mut`, so `let mut x = x;`.
  // Pattern: the signature's name is `mut __argN`.
  bool mut_binding = false;
};

enum class ReturnClass : uint8_t {
  None,            // no `->`: `let _: () = BLOCK;`
  Hinted,          // `-> T`: the return-type hint and `__ret`
  AssocImplTrait,  // an impl method returning `Self::Fut` of an impl-Trait type
};

struct Member {
  enum class Kind : uint8_t {
    AsyncFn,
    Other,           // comes back token for token
    InnerAttribute,  // `#![...]` at the start of the body: dropped
  };
  Kind kind = Kind::Other;
  std::string source;
  // AsyncFn only.
  bool has_body = false;
  bool has_receiver = false;
  bool mut_receiver = false;
  std::vector<Param> params;  // the receiver first when there is one
  ReturnClass ret = ReturnClass::None;
  // Every `self` identifier of `source`, in source order.
  std::vector<SelfUse> selves;
};

struct Item {
  bool is_trait = true;
  bool no_send = false;
  std::string head;  // everything before the body's brace
  std::vector<Member> members;

  const char* args_source() const { return no_send ? "?Send" : ""; }
  // The whole item, for messages.
  std::string source() const;
};

// `plain`: invisible groups written as parentheses (or not at all, where
// parentheses would not parse), to hand the item to other Rust tools.
Item generate(std::span<const uint8_t> bytes, bool plain = false);

}  // namespace pinfut::gen

#endif  // PINFUT_FUZZ_ITEM_GENERATOR_H_
