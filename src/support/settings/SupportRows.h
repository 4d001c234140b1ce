/*
 * Builds SupportSettings rows and sections for the screen builders. Each control maker pairs the
 * control's current value with an action that unpacks the variant Value into the typed setter it
 * was given, so SupportSettings::apply can run every row the same way. withSubtitle and disabledIf
 * take a row by value and return the changed copy, so they can wrap a maker call inline.
 */
#pragma once

#include "support/settings/SupportSettings.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace irvo::base {
class Defaults;
}

// Row makers shared by the screen builders: each takes the typed action the
// row's control hands on.
namespace irvo::support_rows {

using Row = SupportSettings::Row;
using Options = std::vector<std::pair<std::string, std::string>>;
using Section = SupportSettings::Section;

inline Row make(
    std::optional<std::string> key, std::string title, SupportSettings::Control control,
    std::function<void(const SupportSettings::Value&)> apply)
{
    // The aggregate is positional: key, title, subtitle (none), control, disabled (false), apply,
    // allows (none, so every value passes).
    return Row {std::move(key), std::move(title), std::nullopt, std::move(control), false, std::move(apply), nullptr};
}

inline Section section(std::optional<std::string> title, std::vector<Row> rows = {})
{
    Section section;
    section.title = std::move(title);
    section.rows = std::move(rows);
    return section;
}

inline Row toggle(std::string key, std::string title, bool value, std::function<void(bool)> set)
{
    // std::get<bool> relies on the caller passing the alternative that fits the control;
    // SupportSettings::apply passes a bool for a toggle, the option string for a choice and the
    // clamped double for a slider.
    return make(
        std::move(key), std::move(title), SupportSettings::Toggle {value},
        [set = std::move(set)](const SupportSettings::Value& v) { set(std::get<bool>(v)); });
}

inline Row choice(
    std::string key, std::string title, std::string value, Options options, std::string style,
    std::function<void(const std::string&)> set)
{
    return make(
        std::move(key), std::move(title),
        SupportSettings::Choice {std::move(value), std::move(options), std::move(style)},
        [set = std::move(set)](const SupportSettings::Value& v) { set(std::get<std::string>(v)); });
}

inline Row slider(
    std::string key, std::string title, double value, double lower, double upper, std::string format,
    std::function<void(double)> set)
{
    return make(
        std::move(key), std::move(title), SupportSettings::Slider {value, lower, upper, std::move(format)},
        [set = std::move(set)](const SupportSettings::Value& v) { set(std::get<double>(v)); });
}

inline Row info(std::string title, std::string value)
{
    // With no key and no apply, rowJSON writes no "key" for an info row, and applying it reports
    // unknown.
    return make(std::nullopt, std::move(title), SupportSettings::Info {std::move(value)}, nullptr);
}

inline Row withSubtitle(Row row, std::string subtitle)
{
    // Replaces any subtitle set earlier.
    row.subtitle = std::move(subtitle);
    return row;
}

inline Row disabledIf(Row row, bool disabled)
{
    // Sets the flag either way, so disabledIf(row, false) also clears an earlier true.
    row.disabled = disabled;
    return row;
}

// A single-precision model value as the double of its shortest decimal, so
// that 0.8f shows as 0.8.
double shortestDouble(float value);

// The per-app volume's upper bound: "maxBoost", 1.5 when absent or not a number.
double maxBoost(const base::Defaults& defaults);

} // namespace irvo::support_rows
