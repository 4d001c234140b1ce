#pragma once

#include "base/Observation.h"
#include "platform/EventSystem.h"

#include <memory>
#include <optional>

namespace irvo::base {
class WorkItem;
}
namespace irvo::platform {
struct Platform;
}

namespace irvo {

// Keyboard tweaks for the Finder while it is in front and files, not text, have
// the focus: Command-X marks a copy as a cut that the next Command-V turns
// into a move; Return and Enter open the selection and F2 renames it; Forward
// Delete moves it to the Trash. A handler of the keyboard tap. Main loop only.
class FinderCutPaste {
public:
    explicit FinderCutPaste(platform::Platform& platform);
    ~FinderCutPaste();
    FinderCutPaste(const FinderCutPaste&) = delete;
    FinderCutPaste& operator=(const FinderCutPaste&) = delete;

    static constexpr const char* enabledKey = "finderCutPaste";
    static constexpr const char* enterOpensKey = "finderEnterOpens";
    static constexpr const char* deleteToTrashKey = "finderDeleteToTrash";
    static constexpr const char* finderBundleID = "com.apple.finder";

    base::Property<bool> isEnabled;
    base::Property<bool> enterOpens;
    base::Property<bool> deleteToTrash;
    // Each stores its key on every call, an unchanged value too.
    void setEnabled(bool on);
    void setEnterOpens(bool on);
    void setDeleteToTrash(bool on);

    // The pasteboard's change count of the last cut; none when no cut is pending.
    std::optional<int64_t> cutChangeCount() const { return m_cutChangeCount; }

    // The keyboard tap's handler; true removes the event.
    bool handle(platform::EventType type, platform::Event& event);

    // How long a cut waits for the Finder's copy to reach the pasteboard.
    static constexpr double cutWait = 1.0;
    static constexpr double cutPoll = 0.05;
    // The longest the tap waits on the Finder's Accessibility answers.
    static constexpr double messagingTimeout = 0.25;

private:
    bool handleEnter(platform::EventType type, const platform::Event& event);
    bool finderIsFrontmost();
    void cut(bool repeat);
    void pollCut(int64_t before, double waited);
    bool isBrowsingFiles();
    bool isEditingText();

    platform::Platform& m_platform;
    std::optional<int64_t> m_cutChangeCount;
    std::shared_ptr<base::WorkItem> m_cutPoll;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace irvo
