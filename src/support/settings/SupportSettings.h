#pragma once

#include "app/Page.h"
#include "base/JsonFwd.h"

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace irvo {

enum class AudioScope;
class SupportServices;

// The app's user settings as the support staff see them: screens mirroring
// the settings pages, with sections and rows built afresh from the live models
// on every call (nothing is cached, so rows come and go with the state). A
// row with a key can be changed by that key, with the same operation the
// page's control calls. Reads memory, the user defaults and two system status
// queries only: no file or network work. Main thread only.
class SupportSettings {
public:
    struct Toggle {
        bool value = false;
    };
    struct Choice {
        std::string value;
        std::vector<std::pair<std::string, std::string>> options; // (value, label)
        std::string style; // "list", "menu", "segmented"
    };
    struct Slider {
        double value = 0;
        double lower = 0;
        double upper = 1;
        std::string format; // "percent", "number"
    };
    struct Info {
        std::string value;
    };
    struct Bands {
        std::vector<double> gains;
        std::vector<std::string> labels;
    };
    using Control = std::variant<Toggle, Choice, Slider, Info, Bands>;
    // What an action receives: the boolean of a toggle, the option value of a
    // choice, the clamped number of a slider.
    using Value = std::variant<bool, std::string, double>;

    struct Row {
        std::optional<std::string> key; // none for read-only rows
        std::string title;
        std::optional<std::string> subtitle;
        Control control;
        bool disabled = false;
        std::function<void(const Value&)> apply; // none for read-only rows
        // Values the staff may not set although the user can (the row fails
        // with `disabled` for them); none allows every value.
        std::function<bool(const Value&)> allows;
    };
    struct Section {
        std::optional<std::string> title;
        std::optional<std::string> footer;
        std::vector<Row> rows;
    };
    struct Screen {
        Page page;
        std::vector<Section> sections;
    };

    enum class ApplyError { unknown, invalid, disabled };
    // The error's text in the interface language.
    static std::string description(ApplyError error);

    explicit SupportSettings(SupportServices& app);

    // One object per screen, in order; equal for equal state.
    base::Json json() const;
    // Finds the row with this key, coerces `value` to its control and runs its
    // action; returns "title: value text". A failure changes nothing.
    std::expected<std::string, ApplyError> apply(std::string_view key, const base::Json& value) const;

private:
    // The eleven screens, in the settings window's order.
    std::vector<Screen> screens() const;
    // The colour name the staff's panel tints a page with.
    static std::string_view colorName(Page page);
    static base::Json rowJSON(const Row& row);

    Screen mixer() const;
    Screen device(AudioScope scope) const;
    Screen equalizer() const;
    Screen pointer() const;
    Screen shortcuts() const;
    Screen displays() const;
    Screen windows() const;
    Screen finder() const;
    Screen clipboard() const;
    Screen general() const;

    SupportServices& m_app;
};

// The JSON text with every object's keys in sorted order, as the support
// session compares and sends its state.
std::string sortedKeysDump(const base::Json& value);

} // namespace irvo
