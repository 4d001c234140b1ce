#pragma once

#include "base/Observation.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace irvo {

class SupportSession;

// The code the user types into the support code sheet: up to six characters
// of the join code alphabet, the last join's error, and the join under way.
// One per sheet; main loop.
class SupportCodeEntry : public std::enable_shared_from_this<SupportCodeEntry> {
public:
    base::Property<std::string> code;
    base::Property<std::optional<std::string>> error;
    base::Property<bool> working {false};
    base::Property<double> shakes {0}; // failed joins, animated into the shake
    // Set when a join succeeded (the sheet closes) or failed (focus returns).
    std::function<void()> onJoined;
    std::function<void()> onRejected;

    // Typed or pasted text: upper-cased with the full Unicode mapping (no
    // locale), filtered to the code characters, appended up to six.
    void type(const std::string& text);
    void deleteBackward();
    // Joins with exactly six characters; a rejection empties the code.
    void confirm(SupportSession& session);

    enum class Key { other, deleteBackward, forwardDelete, returnKey, escape, tab };
    struct KeyPress {
        Key key = Key::other;
        std::string characters {};
        bool command = false;
        std::optional<std::string> pasteboard {}; // plain text, for ⌘V
    };
    // True when the key press was taken; unhandled ⌘ combinations, Escape and
    // Tab pass on.
    bool handleKey(const KeyPress& press, SupportSession& session);
};

} // namespace irvo
