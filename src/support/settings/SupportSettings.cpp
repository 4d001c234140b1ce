/*
 * Turns the screens from the per-page builders into JSON for the support panel, and applies a
 * value sent for a keyed row. screens() rebuilds every screen on each call. json() walks each
 * screen's sections and passes every row through rowJSON. apply() rebuilds the screens, finds the
 * first row with the key and coerces the JSON value to that row's control. It then checks the
 * row's allows filter, runs its action and returns a confirmation text. sortedKeysDump copies a
 * JSON tree into plain nlohmann::json so the keys come out in sorted order.
 */
#include "support/settings/SupportSettings.h"

#include "app/Localization.h"
#include "audio/AudioScope.h"
#include "base/Json.h"

#include <charconv>
#include <cmath>

namespace irvo {

namespace support_settings_detail {

    // Merges the lambdas' call operators into one visitor for std::visit.
    template <class... F> struct Overloaded : F... {
        using F::operator()...;
    };

    std::string_view typeName(const SupportSettings::Control& control)
    {
        // The array is indexed by the variant's alternative position, so its order must match
        // Control's; a new alternative needs its name at the same index.
        static constexpr std::string_view names[] = {"toggle", "choice", "slider", "info", "bands"};
        return names[control.index()];
    }

    // A number as the staff's panel writes a choice: integral values without
    // a decimal point, others as their shortest decimal.
    std::string numberText(const base::Json& number)
    {
        // Integers are printed as they are. A float with an integral value prints without a
        // decimal point, so 2.0 gives "2" while 1.5 gives "1.5".
        if (number.is_number_integer())
            return number.dump();
        double d = number.get<double>();
        char buffer[64];
        // The 1e18 bound keeps the int64_t conversion in range; larger or non-finite values fall
        // through to the shortest-decimal form.
        if (std::isfinite(d) && d == std::trunc(d) && std::abs(d) < 1e18) {
            auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, int64_t(d));
            return std::string(buffer, end);
        }
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, d);
        return std::string(buffer, end);
    }

    std::optional<bool> toggleValue(const base::Json& value)
    {
        if (value.is_boolean())
            return value.get<bool>();
        if (value.is_number()) {
            double d = value.get<double>();
            // Only exactly 1 or 0 are accepted as numbers; 0.5 or 2 give none, which apply reports
            // as invalid.
            if (d == 1)
                return true;
            if (d == 0)
                return false;
        }
        return std::nullopt;
    }

    std::string choiceText(const base::Json& value)
    {
        if (value.is_string())
            return value.get<std::string>();
        // A boolean becomes "1" or "0", and objects, arrays and null become an empty string, which
        // an option list matches only if it holds an empty option.
        if (value.is_boolean())
            return value.get<bool>() ? "1" : "0";
        if (value.is_number())
            return numberText(value);
        return {};
    }

    std::optional<double> sliderValue(const base::Json& value)
    {
        double d = 0;
        if (value.is_boolean())
            d = value.get<bool>() ? 1 : 0;
        else if (value.is_number())
            d = value.get<double>();
        else
            return std::nullopt;
        // NaN and infinities are rejected here, so they never reach the clamp in apply.
        if (!std::isfinite(d))
            return std::nullopt;
        return d;
    }

    std::string sliderText(double value, const std::string& format)
    {
        // Percent rounds to a whole percent (0.456 gives "%46"). Other formats print one fixed
        // decimal, so 3 gives "3.0".
        if (format == "percent")
            return "%" + std::to_string(std::llround(value * 100));
        char buffer[64];
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
        return std::string(buffer, end);
    }

    bool allowed(const SupportSettings::Row& row, const SupportSettings::Value& value)
    {
        // A row without an allows filter accepts every value.
        return !row.allows || row.allows(value);
    }

    nlohmann::json sorted(const base::Json& value)
    {
        // Objects become nlohmann::json objects, whose std::map keeps keys sorted, so equal
        // content dumps the same whatever the insertion order; types not listed, such as discarded
        // or binary values, become null.
        switch (value.type()) {
        case base::Json::value_t::object: {
            nlohmann::json object = nlohmann::json::object();
            for (const auto& [key, member] : value.items())
                object[key] = sorted(member);
            return object;
        }
        case base::Json::value_t::array: {
            nlohmann::json array = nlohmann::json::array();
            for (const auto& element : value)
                array.push_back(sorted(element));
            return array;
        }
        case base::Json::value_t::string:
            return value.get_ref<const std::string&>();
        case base::Json::value_t::boolean:
            return value.get<bool>();
        case base::Json::value_t::number_integer:
            return value.get<int64_t>();
        case base::Json::value_t::number_unsigned:
            return value.get<uint64_t>();
        case base::Json::value_t::number_float:
            return value.get<double>();
        default:
            return nullptr;
        }
    }

} // namespace support_settings_detail

std::string SupportSettings::description(ApplyError error)
{
    switch (error) {
    case ApplyError::unknown:
        return L("Bu ayar bu Irvo sürümünde yok.");
    case ApplyError::invalid:
        return L("Geçersiz değer.");
    case ApplyError::disabled:
        return L("Bu ayar şu an değiştirilemiyor (izin eksik ya da kapalı).");
    }
    // Reached only for a value outside the three enumerators.
    return {};
}

SupportSettings::SupportSettings(SupportServices& app)
    : m_app(app)
{
}

std::vector<SupportSettings::Screen> SupportSettings::screens() const
{
    std::vector<Screen> screens;
    // Eleven matches the number of screens pushed below.
    screens.reserve(11);
    screens.push_back(mixer());
    screens.push_back(device(AudioScope::output));
    screens.push_back(device(AudioScope::input));
    screens.push_back(equalizer());
    screens.push_back(pointer());
    screens.push_back(shortcuts());
    screens.push_back(displays());
    screens.push_back(windows());
    screens.push_back(finder());
    screens.push_back(clipboard());
    screens.push_back(general());
    return screens;
}

std::string_view SupportSettings::colorName(Page page)
{
    switch (page) {
    case Page::mixer:
        return "pink";
    case Page::output:
    case Page::finder:
    case Page::privacy:
        return "blue";
    case Page::input:
        return "orange";
    case Page::equalizer:
        return "purple";
    case Page::pointer:
        return "teal";
    case Page::shortcuts:
        return "indigo";
    case Page::displays:
        return "yellow";
    case Page::windows:
        return "cyan";
    case Page::island:
        return "black";
    case Page::clipboard:
        return "brown";
    case Page::battery:
        return "green";
    case Page::general:
    case Page::about:
        return "gray";
    case Page::support:
        return "red";
    }
    return "gray";
}

base::Json SupportSettings::rowJSON(const Row& row)
{
    base::Json json = base::Json::object();
    json["title"] = row.title;
    // The key is written only when the row also has an action, so the panel is offered a key only
    // for rows that apply can change.
    if (row.key && row.apply)
        json["key"] = *row.key;
    if (row.subtitle)
        json["subtitle"] = *row.subtitle;
    // The field is written only when it is true; a missing field means enabled.
    if (row.disabled)
        json["disabled"] = true;
    json["type"] = support_settings_detail::typeName(row.control);
    std::visit(
        support_settings_detail::Overloaded {
            [&](const Toggle& toggle) { json["value"] = toggle.value; },
            [&](const Choice& choice) {
                json["value"] = choice.value;
                base::Json options = base::Json::array();
                for (const auto& [value, label] : choice.options)
                    options.push_back(base::Json::array({value, label}));
                json["options"] = std::move(options);
                json["style"] = choice.style;
            },
            [&](const Slider& slider) {
                json["value"] = slider.value;
                json["min"] = slider.lower;
                json["max"] = slider.upper;
                json["format"] = slider.format;
            },
            [&](const Info& info) { json["value"] = info.value; },
            [&](const Bands& bands) {
                json["value"] = bands.gains;
                json["labels"] = bands.labels;
            },
        },
        row.control);
    return json;
}

base::Json SupportSettings::json() const
{
    base::Json screens = base::Json::array();
    for (const Screen& screen : this->screens()) {
        base::Json sections = base::Json::array();
        for (const Section& section : screen.sections) {
            base::Json rows = base::Json::array();
            for (const Row& row : section.rows)
                rows.push_back(rowJSON(row));
            base::Json object = base::Json::object();
            object["rows"] = std::move(rows);
            if (section.title)
                object["title"] = *section.title;
            if (section.footer)
                object["footer"] = *section.footer;
            sections.push_back(std::move(object));
        }
        // Each screen object carries the page's id, title, symbol and colour next to its sections.
        screens.push_back({
            {"id", screen.page.rawValue()},
            {"title", screen.page.title()},
            {"symbol", screen.page.symbol()},
            {"color", colorName(screen.page)},
            {"sections", std::move(sections)},
        });
    }
    return screens;
}

std::expected<std::string, SupportSettings::ApplyError>
SupportSettings::apply(std::string_view key, const base::Json& value) const
{
    using namespace support_settings_detail;
    // The screens are kept in a local so that `found` still points into live storage when the
    // row's action runs below.
    const std::vector<Screen> screens = this->screens();
    const Row* found = nullptr;
    for (const Screen& screen : screens) {
        for (const Section& section : screen.sections) {
            for (const Row& row : section.rows) {
                // The first match in screen order wins, so if a key appeared twice the later row
                // could not be reached.
                if (row.key && *row.key == key) {
                    found = &row;
                    break;
                }
            }
            if (found)
                break;
        }
        if (found)
            break;
    }
    // A key that is not found and a read-only row both report unknown.
    if (!found || !found->apply)
        return std::unexpected(ApplyError::unknown);
    const Row& row = *found;
    // Before the value is looked at: a row that cannot change reports so
    // whatever it was sent.
    if (row.disabled)
        return std::unexpected(ApplyError::disabled);

    return std::visit(
        Overloaded {
            [&](const Toggle&) -> std::expected<std::string, ApplyError> {
                auto on = toggleValue(value);
                if (!on)
                    return std::unexpected(ApplyError::invalid);
                // The filter sees the same coerced Value that the action would receive.
                if (!allowed(row, Value(*on)))
                    return std::unexpected(ApplyError::disabled);
                row.apply(Value(*on));
                return row.title + ": " + (*on ? L("Açık") : L("Kapalı"));
            },
            [&](const Choice& choice) -> std::expected<std::string, ApplyError> {
                const std::string text = choiceText(value);
                for (const auto& [option, label] : choice.options) {
                    // Matching is on exact text. A number 2 and a string "2" both match option
                    // "2", while the number 1.0 becomes "1" and does not match an option "1.0";
                    // only the string "1.0" does.
                    if (option == text) {
                        if (!allowed(row, Value(option)))
                            return std::unexpected(ApplyError::disabled);
                        row.apply(Value(option));
                        return row.title + ": " + label;
                    }
                }
                return std::unexpected(ApplyError::invalid);
            },
            [&](const Slider& slider) -> std::expected<std::string, ApplyError> {
                auto number = sliderValue(value);
                if (!number)
                    return std::unexpected(ApplyError::invalid);
                // Out-of-range numbers are clamped, not rejected: 1.4 on a 0–1 slider applies 1.0
                // and reports "%100" for percent format.
                double clamped = std::min(std::max(*number, slider.lower), slider.upper);
                if (!allowed(row, Value(clamped)))
                    return std::unexpected(ApplyError::disabled);
                row.apply(Value(clamped));
                return row.title + ": " + sliderText(clamped, slider.format);
            },
            [&](const Info&) -> std::expected<std::string, ApplyError> { return std::unexpected(ApplyError::unknown); },
            [&](const Bands&) -> std::expected<std::string, ApplyError> {
                return std::unexpected(ApplyError::unknown);
            },
        },
        row.control);
}

std::string sortedKeysDump(const base::Json& value)
{
    // The dump is compact (indent -1), and invalid UTF-8 is replaced instead of throwing.
    return support_settings_detail::sorted(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace irvo
