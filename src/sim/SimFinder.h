#pragma once

#include "platform/Accessibility.h"

#include <filesystem>
#include <string>
#include <vector>

namespace irvo::platform {
struct Event;
}

namespace irvo::sim {

class SimAccessibility;
class SimPasteboard;

// The Finder over a real folder: a window showing one folder with a selection,
// and a rename field that takes the focus while a name is edited. It acts on
// the key presses it receives while in front: Command-C copies the selected
// files' locations, Command-V copies the pasteboard's files here,
// Command-Option-V moves them, Command-Delete moves the selection to the Trash,
// Command-Down opens it, Return starts and ends renaming.
class SimFinder {
public:
    SimFinder(SimAccessibility& accessibility, SimPasteboard& pasteboard, std::filesystem::path trash);

    // Once the Finder process runs.
    void attach(int32_t pid);
    int32_t pid() const { return m_pid; }
    void showFolder(std::filesystem::path folder);
    const std::filesystem::path& folder() const { return m_folder; }
    void select(std::vector<std::string> names);
    const std::vector<std::string>& selection() const { return m_selection; }
    bool isRenaming() const { return m_renaming; }
    // What Command-Down opened, in order.
    const std::vector<std::filesystem::path>& opened() const { return m_opened; }
    const std::filesystem::path& trash() const { return m_trash; }

    // A key event delivered to the Finder.
    void receive(const platform::Event& event);

private:
    void setRenaming(bool renaming);
    void paste(bool move);

    SimAccessibility& m_ax;
    SimPasteboard& m_pasteboard;
    std::filesystem::path m_trash;
    std::filesystem::path m_folder;
    int32_t m_pid = 0;
    platform::AXElement m_window {};
    platform::AXElement m_list {};
    platform::AXElement m_nameField {};
    std::vector<std::string> m_selection;
    bool m_renaming = false;
    std::vector<std::filesystem::path> m_opened;
};

} // namespace irvo::sim
