#pragma once

#include "app/AppLanguage.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace irvo::localization {

// One row of a translation table: the Turkish source text (the key, matched
// exactly: case, punctuation, spaces, line breaks and placeholders) and its
// translation. A key of the form "context|text" holds a text's translation
// in one context.
struct Translation {
    std::string_view source;
    std::string_view text;
};

inline constexpr size_t translationCount = 610;

// Both lists hold the same source texts in the same order.
extern const std::array<Translation, translationCount> englishTranslations;
extern const std::array<Translation, translationCount> spanishTranslations;

// Another form of a text that carries a count, for the counts of one plural
// category of the language ("one", "many"…, as its plural rules name them).
// The text's row in the translations above is its general form ("other"); a
// category without a row here reads that one. Keyed like the translations.
struct PluralForm {
    std::string_view source;
    std::string_view category;
    std::string_view text;
};

inline constexpr size_t pluralFormCount = 7;

// Turkish says every count alike and has none.
extern const std::array<PluralForm, pluralFormCount> englishPluralForms;
extern const std::array<PluralForm, pluralFormCount> spanishPluralForms;

using Table = std::unordered_map<std::string_view, std::string_view>;

// The lookup tables, each built on its first use (safe under concurrent first
// use) and never changed. A process that never shows Spanish never builds it.
const Table& english();
const Table& spanish();

// The table of a language; none for Turkish, the source language.
const Table* table(AppLanguage language);

// The plural category of `count` in a language by its plural rules ("one",
// "other"…); "other" for Turkish and when the rules cannot be had.
std::string pluralCategory(AppLanguage language, int64_t count);

} // namespace irvo::localization
