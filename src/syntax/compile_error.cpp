#include "syntax/compile_error.h"

#include <cstdio>

namespace pinfut {

std::string string_literal(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        out += c;
    }
  }
  out += '"';
  return out;
}

TokenStream to_compile_error(const Error& error) {
  TokenStream out;
  append_punct(out, "::", error.start);
  out.push_back(TokenTree::ident("core", error.start));
  append_punct(out, "::", error.start);
  out.push_back(TokenTree::ident("compile_error", error.start));
  out.push_back(TokenTree::punct_char('!', Spacing::Alone, error.start));
  TokenStream message;
  message.push_back(TokenTree::literal(string_literal(error.message), error.end));
  out.push_back(TokenTree::group(Delimiter::Brace, std::move(message), error.end));
  return out;
}

}  // namespace pinfut
