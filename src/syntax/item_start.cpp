#include "syntax/item_start.h"

namespace pinfut {
namespace {

bool start_keyword(const ItemLookahead& t, Keyword k, size_t ahead) {
  const Token* token = t.peek(ahead);
  return token != nullptr && token->is(k);
}

bool start_ident(const ItemLookahead& t, size_t ahead) {
  const Token* token = t.peek(ahead);
  return token != nullptr && token->is_ident();
}

bool start_literal(const ItemLookahead& t, size_t ahead) {
  const Token* token = t.peek(ahead);
  return token != nullptr && token->is_literal();
}

bool start_punct(const ItemLookahead& t, char ch, size_t ahead) {
  const Token* token = t.peek(ahead);
  return token != nullptr && token->is_punct(ch);
}

// `::`: a joint `:`, then `:`.
bool start_path_sep(const ItemLookahead& t, size_t ahead) {
  const Token* first = t.peek(ahead);
  return first != nullptr && first->is_punct(':') && first->spacing == Spacing::Joint && start_punct(t, ':', ahead + 1);
}

bool start_fn_qualifier(const ItemLookahead& t, size_t ahead) {
  return start_keyword(t, Keyword::Const, ahead) || start_keyword(t, Keyword::Async, ahead) ||
         start_keyword(t, Keyword::Unsafe, ahead) || start_keyword(t, Keyword::Safe, ahead);
}

// A path that may start a macro invocation: `name`, `::name`, `a::b`,
// `$crate::name` arrives as an ident too.
bool start_macro_path(const ItemLookahead& t) { return start_ident(t, 0) || start_path_sep(t, 0); }

// An identifier that can name an item: raw, or no keyword.
bool start_name(const ItemLookahead& t, size_t ahead) {
  const Token* token = t.peek(ahead);
  return token != nullptr && token->is_ident() && !is_reserved(token->keyword);
}

// `extern "abi"? {`
bool start_foreign_mod(const ItemLookahead& t, size_t ahead) {
  if (!start_keyword(t, Keyword::Extern, ahead)) return false;
  if (start_literal(t, ahead + 1)) ++ahead;
  const Token* body = t.peek(ahead + 1);
  return body != nullptr && body->is_group(Delimiter::Brace);
}

// The cases after `unsafe`: `unsafe impl`, `unsafe trait`, `unsafe auto
// trait`, `unsafe mod`, `unsafe extern {`, `unsafe static` (extern blocks).
ItemStart start_after_unsafe(const ItemLookahead& t) {
  if (start_keyword(t, Keyword::Impl, 1)) return ItemStart::Impl;
  if (start_keyword(t, Keyword::Trait, 1) ||
      (start_keyword(t, Keyword::Auto, 1) && start_keyword(t, Keyword::Trait, 2))) {
    return ItemStart::Trait;
  }
  if (start_keyword(t, Keyword::Mod, 1)) return ItemStart::Mod;
  if (start_foreign_mod(t, 1)) return ItemStart::ForeignMod;
  if (start_keyword(t, Keyword::Static, 1)) return ItemStart::Static;
  return ItemStart::Unknown;
}

// The items that start with a word that is a name elsewhere.
ItemStart start_contextual(const ItemLookahead& t, const Token& first) {
  if (first.is(Keyword::Safe) && start_keyword(t, Keyword::Static, 1)) return ItemStart::Static;
  if (first.is(Keyword::Auto) && start_keyword(t, Keyword::Trait, 1)) return ItemStart::Trait;
  if (first.is(Keyword::Default) && (start_keyword(t, Keyword::Impl, 1) ||
                                     (start_keyword(t, Keyword::Unsafe, 1) && start_keyword(t, Keyword::Impl, 2)))) {
    return ItemStart::Impl;
  }
  if (first.is(Keyword::Union) && start_name(t, 1)) return ItemStart::Union;
  if (first.is(Keyword::Macro) && start_ident(t, 1)) return ItemStart::DeclMacro;
  return start_macro_path(t) ? ItemStart::MacroCall : ItemStart::Unknown;
}

}  // namespace

bool starts_fn(const ItemLookahead& t, size_t ahead) {
  while (start_fn_qualifier(t, ahead)) ++ahead;
  if (start_keyword(t, Keyword::Extern, ahead)) {
    ++ahead;
    if (start_literal(t, ahead)) ++ahead;
  }
  return start_keyword(t, Keyword::Fn, ahead);
}

ItemStart classify_item(const ItemLookahead& t) {
  if (starts_fn(t)) return ItemStart::Fn;
  const Token* first = t.peek(0);
  if (first == nullptr) return ItemStart::Unknown;
  if (first->is(Keyword::Extern)) {
    if (start_keyword(t, Keyword::Crate, 1)) return ItemStart::ExternCrate;
    return start_foreign_mod(t, 0) ? ItemStart::ForeignMod : ItemStart::Unknown;
  }
  if (first->is(Keyword::Unsafe)) return start_after_unsafe(t);
  if (first->is(Keyword::Use)) return ItemStart::Use;
  // `static ||` and `const {` begin expressions (closures, inline consts).
  if (first->is(Keyword::Static) &&
      (start_keyword(t, Keyword::Mut, 1) || (start_ident(t, 1) && start_punct(t, ':', 2)))) {
    return ItemStart::Static;
  }
  if (first->is(Keyword::Const) && start_ident(t, 1) && !start_keyword(t, Keyword::Move, 1)) return ItemStart::Const;
  if (first->is(Keyword::Mod)) return ItemStart::Mod;
  if (first->is(Keyword::Type)) return ItemStart::TypeAlias;
  if (first->is(Keyword::Struct)) return ItemStart::Struct;
  if (first->is(Keyword::Enum)) return ItemStart::Enum;
  if (first->is(Keyword::Trait)) return ItemStart::Trait;
  if (first->is(Keyword::Impl)) return ItemStart::Impl;
  return start_contextual(t, *first);
}

}  // namespace pinfut
