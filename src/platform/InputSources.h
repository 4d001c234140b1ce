#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace irvo::platform {

// Carbon modifier key state bits for key translation (already shifted right by 8).
namespace KeyModifiers {
    constexpr uint32_t shift = 0x02;
    constexpr uint32_t alphaLock = 0x04;
    constexpr uint32_t option = 0x08;
}

// A keyboard layout's Unicode key data, as the "display" key translation reads it.
class KeyLayout {
public:
    virtual ~KeyLayout() = default;
    // What the key types with the given modifier state, at most `maxLength`
    // UTF-16 units, as UTF-8; none when the key types nothing.
    virtual std::optional<std::string> translate(
        uint16_t keyCode, uint32_t modifierKeyState, uint32_t keyboardType, uint32_t& deadKeyState,
        int maxLength) const = 0;
};

struct InputSource {
    std::string id; // "com.apple.keylayout.US"
    std::string localizedName;
    std::shared_ptr<const KeyLayout> keyLayoutData; // none for sources without layout data
};

// Text input sources: the current keyboard layout, read anew on every call.
class InputSources {
public:
    virtual ~InputSources() = default;
    virtual std::optional<InputSource> currentKeyboardLayoutInputSource() const = 0;
    virtual uint32_t keyboardType() const = 0;
};

} // namespace irvo::platform
