/*
 * Looks up interface texts by their Turkish source. Turkish returns the source unchanged; English
 * and Spanish go through hash tables built lazily from the translation arrays. Plural texts first
 * ask ICU for the count's category and search the language's plural forms, falling back on the
 * general entry. Context texts try "context|source" before the plain source. A missing entry
 * always falls back to the source text.
 */
#include "app/Localization.h"

#include "app/AppLanguage.h"
#include "app/LocalizationTables.h"

#include <unicode/locid.h>
#include <unicode/plurrule.h>

#include <memory>

namespace irvo {

namespace localization {

    namespace {
        Table build(const std::array<Translation, translationCount>& translations)
        {
            Table table;
            table.reserve(translations.size());
            for (const auto& row : translations)
                table.emplace(row.source, row.text);
            return table;
        }

        std::string_view lookup(const Table& table, std::string_view source)
        {
            auto it = table.find(source);
            // A text with no row comes back as its source, so an untranslated string shows in
            // Turkish.
            return it == table.end() ? source : it->second;
        }
    }

    const Table& english()
    {
        // A function-local static is initialised once, on first call, even when several threads
        // call at the same time.
        static const Table table = build(englishTranslations);
        return table;
    }

    const Table& spanish()
    {
        static const Table table = build(spanishTranslations);
        return table;
    }

    const Table* table(AppLanguage language)
    {
        switch (language) {
        case AppLanguage::tr:
            return nullptr;
        case AppLanguage::en:
            return &english();
        case AppLanguage::es:
            return &spanish();
        }
        return nullptr;
    }

    std::string pluralCategory(AppLanguage language, int64_t count)
    {
        // Rules are immutable once made: one per language, shared by every thread.
        auto make = [](const char* locale) {
            UErrorCode status = U_ZERO_ERROR;
            std::unique_ptr<icu::PluralRules> rules(icu::PluralRules::forLocale(icu::Locale(locale), status));
            // A failed creation yields a null pointer, which the selection below treats as
            // "other".
            return U_SUCCESS(status) ? std::move(rules) : nullptr;
        };
        static const std::unique_ptr<icu::PluralRules> english = make("en");
        static const std::unique_ptr<icu::PluralRules> spanish = make("es");
        const icu::PluralRules* rules = language == AppLanguage::en ? english.get()
            : language == AppLanguage::es                           ? spanish.get()
                                                                    : nullptr;
        if (!rules)
            return "other";
        std::string category;
        // The count goes in as a double; in English 1 selects "one" and 2 selects "other".
        rules->select(double(count)).toUTF8String(category);
        return category;
    }

} // namespace localization

std::string L(std::string_view source)
{
    const auto* table = localization::table(AppLanguage::current());
    if (!table)
        return std::string(source);
    return std::string(localization::lookup(*table, source));
}

std::string Ln(std::string_view source, int64_t count)
{
    // The language is read once, so the table and the plural rules chosen below agree.
    const AppLanguage language = AppLanguage::current();
    const auto* table = localization::table(language);
    if (!table)
        return std::string(source);
    const std::string category = localization::pluralCategory(language, count);
    // Only a category other than "other" can have its own form. For English, a count of 1 reads
    // the "one" form when one is listed, while 5 reads the plain row.
    if (category != "other") {
        const auto& forms
            = language == AppLanguage::es ? localization::spanishPluralForms : localization::englishPluralForms;
        for (const auto& form : forms)
            if (form.source == source && form.category == category)
                return std::string(form.text);
    }
    return std::string(localization::lookup(*table, source));
}

std::string Lc(std::string_view source, std::string_view context)
{
    // One read of the language for both lookups, so a change in between
    // cannot mix two languages.
    const auto* table = localization::table(AppLanguage::current());
    if (!table)
        return std::string(source);
    std::string key;
    key.reserve(context.size() + 1 + source.size());
    key.append(context).append(1, '|').append(source);
    // Only the combined key is tried here; a miss falls through to the plain source lookup.
    if (auto it = table->find(key); it != table->end())
        return std::string(it->second);
    return std::string(localization::lookup(*table, source));
}

} // namespace irvo
