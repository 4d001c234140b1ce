/*
 * Turns certain Finder key presses into other keystrokes while the Finder is frontmost. The
 * keyboard tap's handler first tries the Return, Enter, F2 and Forward Delete remaps, which ask
 * Accessibility whether file browsing, not a text field, has the focus. Only then does it try the
 * Command-X and Command-V pair. A cut posts Command-C and polls the pasteboard's change count;
 * when the count moves, the new count is remembered. A Command-V seen while the pasteboard still
 * has that count is replaced with Command-Option-V, and the three switches live in properties
 * mirrored to the defaults.
 */
#include "input/FinderCutPaste.h"

#include "app/KeyboardLayout.h"
#include "app/Localization.h"
#include "app/SyntheticEvent.h"
#include "base/Defaults.h"
#include "base/RunLoop.h"
#include "controls/VolumeHUD.h"
#include "platform/Accessibility.h"
#include "platform/Pasteboard.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"

#include <array>
#include <string_view>

namespace irvo {

using namespace irvo::platform;

namespace finder_cut_paste_detail {
    constexpr uint16_t returnKey = 36, enterKey = 76, f2Key = 120, forwardDeleteKey = 117, deleteKey = 51,
                       downArrowKey = 125;
    // Flags outside this mask, such as Caps Lock, are ignored by every check below.
    constexpr uint64_t modifierMask
        = EventFlags::shift | EventFlags::control | EventFlags::alternate | EventFlags::command;
    constexpr std::array<std::string_view, 3> textRoles {"AXTextField", "AXTextArea", "AXComboBox"};

    // Only "x" and "v" matter, so an ASCII fold is enough.
    bool isKey(const std::string& characters, char lower)
    {
        // Matches only a one-character string: "x" matches "x" and "X", while an empty string or
        // "xy" does not.
        return characters.size() == 1 && (characters[0] == lower || characters[0] == lower - 'a' + 'A');
    }

    // Empty both when the read failed and when the attribute holds something other than an
    // element.
    std::optional<AXElement> elementOf(const std::expected<AXValue, AXError>& value)
    {
        if (value && std::holds_alternative<AXElement>(*value))
            return std::get<AXElement>(*value);
        return std::nullopt;
    }

    std::optional<AXElement> focusedElement(Accessibility& ax, double timeout)
    {
        // A hung Finder must not stall every key press for the system's default wait.
        const AXElement system = ax.systemWide();
        ax.setMessagingTimeout(system, timeout);
        // The timeout is set on the focused element too, since the later reads go to it rather
        // than to the system-wide element.
        auto focused = elementOf(ax.copyAttribute(system, "AXFocusedUIElement"));
        if (focused)
            ax.setMessagingTimeout(*focused, timeout);
        return focused;
    }

    std::string role(Accessibility& ax, AXElement element)
    {
        auto value = ax.copyAttribute(element, "AXRole");
        if (value && std::holds_alternative<std::string>(*value))
            return std::get<std::string>(*value);
        // An empty role matches none of the text roles and not "AXButton", so a missing role is
        // not taken for a text field or a button.
        return {};
    }
}

namespace fcp = finder_cut_paste_detail;

// Each switch starts from its stored value, and is on when nothing was stored.
FinderCutPaste::FinderCutPaste(Platform& platform)
    : isEnabled(platform.defaults.boolValue(enabledKey, true))
    , enterOpens(platform.defaults.boolValue(enterOpensKey, true))
    , deleteToTrash(platform.defaults.boolValue(deleteToTrashKey, true))
    , m_platform(platform)
{
}

FinderCutPaste::~FinderCutPaste()
{
    // Cancels a poll that is still queued; m_alive is destroyed with this object, which stops a
    // poll that runs anyway.
    if (m_cutPoll)
        m_cutPoll->cancel();
}

void FinderCutPaste::setEnabled(bool on)
{
    isEnabled.assign(on);
    m_platform.defaults.set(enabledKey, on);
    // Dropping the pending cut makes a paste after toggling an ordinary paste, even if the switch
    // comes back on.
    m_cutChangeCount.reset();
}

void FinderCutPaste::setEnterOpens(bool on)
{
    enterOpens.assign(on);
    m_platform.defaults.set(enterOpensKey, on);
}

void FinderCutPaste::setDeleteToTrash(bool on)
{
    deleteToTrash.assign(on);
    m_platform.defaults.set(deleteToTrashKey, on);
}

bool FinderCutPaste::finderIsFrontmost()
{
    auto front = m_platform.workspace.frontmostApplication();
    return front && front->bundleIdentifier == finderBundleID;
}

bool FinderCutPaste::handle(EventType type, Event& event)
{
    // The open and trash remaps run before the enabled check, since each follows its own switch.
    if (handleEnter(type, event))
        return true;
    if (type != EventType::keyDown || !isEnabled.peek())
        return false;
    // The flags first: an ordinary key leaves here without asking the workspace.
    if ((event.flags & fcp::modifierMask) != EventFlags::command)
        return false;
    // Reached only when Command is the sole masked flag, so Command-Shift-X or Command-Option-V
    // pass through untouched.
    if (!finderIsFrontmost())
        return false;
    const std::string& characters = event.charactersIgnoringModifiers;
    if (characters.empty())
        return false;
    if (fcp::isKey(characters, 'x')) {
        if (isEditingText())
            return false; // a text cut in a name field stays one
        // The event is consumed even for a repeat, so a held Command-X never reaches the Finder as
        // repeated copies.
        cut(event.integerField(EventField::keyboardEventAutorepeat) != 0);
        return true;
    }
    if (fcp::isKey(characters, 'v')) {
        if (isEditingText())
            return false;
        // The paste becomes a move only while the pasteboard still has the count the cut saw. Any
        // copy since, by any app, changes the count and leaves an ordinary paste.
        if (m_cutChangeCount && *m_cutChangeCount == m_platform.pasteboard.changeCount()) {
            // Reset first so one cut is moved once; a second Command-V pastes as a copy.
            m_cutChangeCount.reset();
            SyntheticEvent::postKey(
                m_platform.events, KeyboardLayout::keyCode(m_platform.inputSources, "v", 9),
                EventFlags::command | EventFlags::alternate);
            return true;
        }
        return false; // an ordinary paste, which copies
    }
    return false;
}

void FinderCutPaste::cut(bool repeat)
{
    if (repeat)
        return; // a held Command-X copies once
    // The count before the copy: only a change proves the copy happened, so
    // that a copy that took nothing never turns a later paste into a move of
    // what was copied before.
    const int64_t before = m_platform.pasteboard.changeCount();
    // A cut still pending from before is dropped now, so it cannot be pasted while this copy is in
    // flight.
    m_cutChangeCount.reset();
    SyntheticEvent::postKey(
        m_platform.events, KeyboardLayout::keyCode(m_platform.inputSources, "c", 8), EventFlags::command);
    // The result arrives asynchronously: the first check runs one poll interval later.
    pollCut(before, 0);
}

void FinderCutPaste::pollCut(int64_t before, double waited)
{
    // Each poll replaces the last, so only one chain of checks runs at a time.
    if (m_cutPoll)
        m_cutPoll->cancel();
    m_cutPoll = base::WorkItem::make([this, alive = std::weak_ptr(m_alive), before, waited] {
        if (!alive.lock())
            return;
        // With cutPoll 0.05 and cutWait 1.0, the checks run at 0.05, 0.10 … 1.00 seconds, twenty
        // in all. The small tolerance keeps rounding in the summed times from dropping the last
        // check.
        const double now = waited + cutPoll;
        const int64_t count = m_platform.pasteboard.changeCount();
        if (count != before) {
            // Stores the new count, since a later paste compares against the pasteboard as the
            // copy left it.
            m_cutChangeCount = count;
            VolumeHUD::shared().show(std::nullopt, "scissors", L("Kesildi"), std::nullopt, 1, false);
            return;
        }
        // When no change comes within the wait, the cut lapses: nothing is stored and the next
        // paste copies.
        if (now + cutPoll <= cutWait + 1e-9)
            pollCut(before, now);
    });
    m_platform.mainLoop.postAfter(base::seconds(cutPoll), m_cutPoll);
}

bool FinderCutPaste::handleEnter(EventType type, const Event& event)
{
    const uint16_t key = event.keyCode();
    const bool openKey = key == fcp::returnKey || key == fcp::enterKey || key == fcp::f2Key;
    if (type != EventType::keyDown)
        return false;
    // Return, Enter and F2 follow enterOpens, and Forward Delete follows deleteToTrash; every
    // other key leaves here.
    if (!((openKey && enterOpens.peek()) || (key == fcp::forwardDeleteKey && deleteToTrash.peek())))
        return false;
    // Any of the four modifiers leaves the key to the Finder, unlike the cut, which needs exactly
    // Command.
    if (event.flags & fcp::modifierMask)
        return false;
    // The Accessibility check comes last because it messages the Finder and may wait up to
    // messagingTimeout per read.
    if (!finderIsFrontmost() || !isBrowsingFiles())
        return false;
    if (key == fcp::f2Key)
        SyntheticEvent::postKey(m_platform.events, fcp::returnKey, 0); // the Finder's rename
    else if (key == fcp::forwardDeleteKey)
        SyntheticEvent::postKey(m_platform.events, fcp::deleteKey, EventFlags::command); // move to the Trash
    else
        SyntheticEvent::postKey(m_platform.events, fcp::downArrowKey, EventFlags::command); // open
    return true;
}

bool FinderCutPaste::isBrowsingFiles()
{
    auto& ax = m_platform.accessibility;
    auto focused = fcp::focusedElement(ax, messagingTimeout);
    if (!focused)
        return false;
    const std::string role = fcp::role(ax, *focused);
    // A text role or a button keeps the key as typed.
    if (std::ranges::find(fcp::textRoles, role) != fcp::textRoles.end() || role == "AXButton")
        return false;
    auto window = fcp::elementOf(ax.copyAttribute(*focused, "AXWindow"));
    // A focused element with no readable window counts as browsing. One inside a window counts
    // only when the window's subrole reads AXStandardWindow.
    if (!window)
        return true;
    ax.setMessagingTimeout(*window, messagingTimeout);
    auto subrole = ax.copyAttribute(*window, "AXSubrole");
    if (!subrole || !std::holds_alternative<std::string>(*subrole))
        return false;
    return std::get<std::string>(*subrole) == "AXStandardWindow";
}

bool FinderCutPaste::isEditingText()
{
    auto& ax = m_platform.accessibility;
    auto focused = fcp::focusedElement(ax, messagingTimeout);
    // Without a focused element, the cut and paste go ahead as file operations.
    if (!focused)
        return false;
    return std::ranges::find(fcp::textRoles, fcp::role(ax, *focused)) != fcp::textRoles.end();
}

} // namespace irvo
