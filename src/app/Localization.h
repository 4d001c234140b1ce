#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace irvo {

// The text of `source` (a Turkish interface text) in the interface language:
// the source itself in Turkish, else its entry in the English or Spanish
// table, or the source when the table has none. Format strings are looked up
// first and filled afterwards; a translation keeps its source's placeholders
// in the same order. Callable from any thread; the language is read anew on
// every call.
std::string L(std::string_view source);

// The same with a context word ("tema", "fare", "eq") for a text whose
// translation depends on where it appears: "context|source" is looked up
// first, then the plain source. The text comes first, as in `L`.
std::string Lc(std::string_view source, std::string_view context);

// The text of `source`, a Turkish text with a count in it, in the form the
// interface language gives that count: English and Spanish choose by their
// plural rules ("%d item" for 1, "%d items" otherwise); Turkish says every
// count alike. The general form is the text's plain entry, so `L` of the same
// source still reads it. Format afterwards, as with `L`.
std::string Ln(std::string_view source, int64_t count);

// The About page's description, a source text like any other; kept here
// because the About page and the tables must agree on every character.
inline constexpr std::string_view aboutDescription
    = "Irvo, Mac'i daha kullanışlı hale getirmek için geliştirilen ücretsiz bir uygulamadır; kaynak kodu GitHub'da. "
      "Irvo Labs yapımıdır ve Irvo topluluğu tarafından geliştirilir.";

} // namespace irvo
