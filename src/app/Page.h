#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace irvo {

// The system's standard named colours that a page can be tinted with; they
// adapt to light and dark appearance by themselves.
enum class SystemColor : uint8_t {
    red,
    orange,
    yellow,
    green,
    teal,
    cyan,
    blue,
    indigo,
    purple,
    pink,
    brown,
    gray,
    black,
};

// The colour's name: "red", "blue", "gray", …
std::string_view name(SystemColor color);

// The sixteen pages of the settings window. The raw values are fixed
// identifiers: the "app.irvo.openPage" notification and the remote support
// schema carry them.
class Page {
public:
    enum Value : uint8_t {
        mixer,
        output,
        input,
        equalizer,
        pointer,
        shortcuts,
        displays,
        windows,
        island,
        finder,
        clipboard,
        battery,
        general,
        privacy,
        support,
        about,
    };

    constexpr Page(Value value)
        : m_value(value)
    {
    }
    constexpr operator Value() const { return m_value; }

    // The sixteen pages in sidebar order, `mixer` first and `about` last.
    static constexpr std::array<Page, 16> allCases();
    // The page whose raw value is exactly `raw` (case-sensitive, no trimming).
    static std::optional<Page> fromRawValue(std::string_view raw);
    std::string_view rawValue() const;
    Page id() const { return *this; }

    // Localized anew on every read, in the language in use at that moment.
    std::string title() const;
    std::string summary() const;
    // A system symbol name, except "irvo.island", which names the app's own
    // island mark (views draw that mark for it).
    std::string_view symbol() const;
    SystemColor tint() const;

    // The settings-window notification that selects a page (its object is the `Page`).
    static constexpr const char* openPageNotification = "app.irvo.openPage";

private:
    Value m_value;
};

constexpr std::array<Page, 16> Page::allCases()
{
    return {mixer,  output, input,     equalizer, pointer, shortcuts, displays, windows,
            island, finder, clipboard, battery,   general, privacy,   support,  about};
}

} // namespace irvo

// Hashes as its raw value.
template <> struct std::hash<irvo::Page> {
    size_t operator()(irvo::Page page) const noexcept { return std::hash<std::string_view> {}(page.rawValue()); }
};
