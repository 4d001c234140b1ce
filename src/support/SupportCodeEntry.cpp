/*
 * Collects a six-character support code from typing or pasting and submits it to SupportSession.
 * `type` uppercases the input in full and keeps only `SupportID::codeCharacters`. `deleteBackward`
 * drops the last character. `confirm` joins with a complete code and reacts to the result.
 * `handleKey` maps key presses to these three actions. While `working` is set, typing and
 * confirming do nothing.
 */
#include "support/SupportCodeEntry.h"

#include "base/Text.h"
#include "support/SupportID.h"
#include "support/SupportSession.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace irvo {

namespace support_code_entry_detail {
    constexpr size_t length = 6;

    std::string fullUppercase(const std::string& text)
    {
        icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
        // The root locale makes the uppercasing the same in every user locale; full uppercasing
        // can lengthen text, so ß becomes SS.
        unicode.toUpper(icu::Locale::getRoot());
        std::string out;
        unicode.toUTF8String(out);
        return out;
    }
}

void SupportCodeEntry::type(const std::string& text)
{
    using namespace support_code_entry_detail;
    if (working.peek())
        return;
    std::string kept;
    // Multi-byte characters never match the ASCII code characters.
    for (char c : fullUppercase(text))
        if (SupportID::codeCharacters.find(c) != std::string_view::npos)
            kept.push_back(c);
    if (kept.empty())
        return;
    // Example: the code "AB12" plus pasted "cdef9" gives "AB12CDEF9", which is cut to "AB12CD".
    std::string next = code.peek().substr(0, length) + kept;
    code = next.substr(0, length);
    // Any accepted character clears the previous error.
    error = std::nullopt;
}

void SupportCodeEntry::deleteBackward()
{
    if (code.peek().empty())
        return;
    code.modify([](std::string& text) { text.pop_back(); });
}

void SupportCodeEntry::confirm(SupportSession& session)
{
    // Only a full six-character code is sent, and only while no join is in flight.
    if (code.peek().size() != support_code_entry_detail::length || working.peek())
        return;
    working = true;
    // If the entry is not owned by a shared_ptr, this weak pointer is empty and the result is
    // ignored.
    std::weak_ptr<SupportCodeEntry> weak = weak_from_this();
    session.join(code.peek(), [weak](std::optional<SupportSession::JoinError> failure) {
        auto self = weak.lock();
        if (!self)
            return;
        if (!failure) { // working stays on: the sheet closes
            if (self->onJoined)
                self->onJoined();
            return;
        }
        // On failure, input reopens, the error is shown, the code is cleared and the shake counter
        // goes up by one.
        self->working = false;
        self->error = SupportSession::description(*failure);
        self->code = std::string();
        self->shakes = self->shakes.peek() + 1;
        if (self->onRejected)
            self->onRejected();
    });
}

bool SupportCodeEntry::handleKey(const KeyPress& press, SupportSession& session)
{
    // Both delete keys, as well as raw DEL and backspace characters, delete backward.
    if (press.key == Key::deleteBackward || press.key == Key::forwardDelete || press.characters == "\x7f"
        || press.characters == "\x08") {
        deleteBackward();
        return true;
    }
    if (press.key == Key::returnKey) {
        confirm(session);
        return true;
    }
    // Command combinations other than ⌘V are left unhandled. ⌘V types the pasteboard text; a
    // missing pasteboard types nothing.
    if (press.command) {
        if (base::lowercased(press.characters) != "v")
            return false;
        type(press.pasteboard.value_or(""));
        return true;
    }
    // Escape, tab and presses without characters are not consumed.
    if (press.characters.empty() || press.key == Key::escape || press.key == Key::tab)
        return false;
    type(press.characters);
    return true;
}

} // namespace irvo
