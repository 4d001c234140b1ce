#include "app/Localization.h"

#include "app/AppLanguage.h"
#include "app/LocalizationTables.h"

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
            return it == table.end() ? source : it->second;
        }
    }

    const Table& english()
    {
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

} // namespace localization

std::string L(std::string_view source)
{
    const auto* table = localization::table(AppLanguage::current());
    if (!table)
        return std::string(source);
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
    if (auto it = table->find(key); it != table->end())
        return std::string(it->second);
    return std::string(localization::lookup(*table, source));
}

} // namespace irvo
