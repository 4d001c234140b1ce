#pragma once

#include "base/Clock.h"
#include "ui/View.h"

#include <optional>
#include <string>
#include <vector>

namespace irvo {

// The small dark card under the glass drop with Siri's answer, one part per
// line of the overlay, shown as they are. A part that is a temperature
// ("18°", "-3°") makes it a weather row with a condition symbol; else a part
// that is a time of day ("7:05", "07:05:30") a timer or alarm row; else the
// parts are one centred text. Its place and width are the island's.
struct SiriResultCard : ui::Component {
    std::vector<std::string> parts;

    explicit SiriResultCard(std::vector<std::string> parts)
        : parts(std::move(parts))
    {
    }

    // The first whole part of the form "^-?\d+°$" (any decimal digit,
    // hyphen-minus, the degree sign U+00B0).
    std::optional<size_t> temperatureIndex() const;
    // The first whole part of the form "^\d{1,2}:\d{2}(:\d{2})?$".
    std::optional<size_t> timeIndex() const;
    static bool isTemperature(std::string_view part);
    static bool isTime(std::string_view part);
    // The weather symbol of a condition: by its words, by day (6:00 to 18:59) or night.
    static std::string symbol(const std::string& condition, int hour);
    // The current hour of the local calendar.
    static int hour(base::Date now);

    bool operator==(const SiriResultCard&) const = default;
    ui::View body(ui::Context& cx) const override;

private:
    ui::View weather(size_t index, int hour) const;
    ui::View clock(const std::string& time, const std::vector<std::string>& labels) const;
};

} // namespace irvo
