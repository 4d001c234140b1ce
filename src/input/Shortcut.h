#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace irvo {

// The twenty-one global shortcuts, in a fixed order: a shortcut's position
// plus one is its hot key's id. The raw values are the case names; settings
// keys and the remote support schema carry them.
class Shortcut {
public:
    enum Value : uint8_t {
        frontVolumeUp,
        frontVolumeDown,
        frontMute,
        toggleEqualizer,
        nextOutput,
        clipboardHistory,
        switchWindows,
        switchWindowsBackward,
        microphoneMute,
        keepAwake,
        snapLeft,
        snapRight,
        snapMaximize,
        snapCenter,
        snapTopHalf,
        snapBottomHalf,
        snapLeftThird,
        snapCenterThird,
        snapRightThird,
        snapLeftTwoThirds,
        snapRightTwoThirds,
    };
    static constexpr size_t count = 21;
    // The signature every hot key of the app carries: 'IRVO'.
    static constexpr uint32_t signature = 0x4952564F;

    constexpr Shortcut(Value value)
        : m_value(value)
    {
    }
    constexpr operator Value() const { return m_value; }

    static std::array<Shortcut, count> allCases();
    // Every case but `switchWindowsBackward`, which follows `switchWindows`:
    // the twenty rows of the Shortcuts page.
    static std::vector<Shortcut> listed();
    static std::optional<Shortcut> fromRawValue(std::string_view raw);
    // The shortcut whose hot-key id this is (position + 1); none for an
    // unknown id.
    static std::optional<Shortcut> fromHotKeyID(uint32_t id);

    std::string_view rawValue() const;
    Shortcut id() const { return *this; }
    size_t position() const { return m_value; }

    // Localized on every read.
    std::string title() const;
    // The key caps the page shows, such as "⌃" "⌥" "↑".
    std::vector<std::string> keys() const;
    // "shortcut." and the raw value; the backward switcher shares the
    // switcher's key, so the pair is switched together.
    std::string defaultsKey() const;
    // The hot key: its virtual key code (none for the switcher pair), its
    // modifier mask in the hot-key convention, and its id (position + 1).
    std::optional<uint16_t> keyCode() const;
    uint32_t modifiers() const;
    uint32_t hotKeyID() const { return uint32_t(m_value) + 1; }
    bool isSnap() const { return m_value >= snapLeft; }

private:
    Value m_value;
};

} // namespace irvo
