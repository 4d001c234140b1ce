/*
 * Simulates a Finder window over a real folder. attach publishes its accessibility elements,
 * showFolder and select set its state, and receive turns key downs into file operations on disk
 * and on the shared pasteboard. While renaming is on, the rename field holds focus and receive
 * ignores every key but the one that ends renaming. Copies, moves and trashing all pick a free
 * name through freeName, so no existing item is overwritten.
 */
#include "sim/SimFinder.h"

#include "platform/EventSystem.h"
#include "sim/SimAccessibility.h"
#include "sim/SimSystemServices.h"

#include <system_error>

namespace irvo::sim {

using namespace irvo::platform;

namespace sim_finder_detail {
    namespace fs = std::filesystem;

    // A free name in `folder`, as the Finder names a second copy.
    fs::path freeName(const fs::path& folder, const fs::path& name)
    {
        // The unchanged name is tried first. If "Notes.txt" exists the loop tries "Notes 2.txt",
        // then "Notes 3.txt", keeping the extension after the number.
        fs::path target = folder / name;
        for (int n = 2; fs::exists(target); ++n)
            target = folder / (name.stem().string() + " " + std::to_string(n) + name.extension().string());
        return target;
    }
}

SimFinder::SimFinder(SimAccessibility& accessibility, SimPasteboard& pasteboard, std::filesystem::path trash)
    : m_ax(accessibility)
    , m_pasteboard(pasteboard)
    , m_trash(std::move(trash))
{
}

void SimFinder::attach(int32_t pid)
{
    m_pid = pid;
    // Both child elements point at this window through AXWindow, so the window must be created
    // first; the outline list starts with the focus.
    m_window
        = m_ax.addElement(pid, {{"AXRole", std::string("AXWindow")}, {"AXSubrole", std::string("AXStandardWindow")}});
    m_list = m_ax.addElement(pid, {{"AXRole", std::string("AXOutline")}, {"AXWindow", m_window}});
    m_nameField = m_ax.addElement(pid, {{"AXRole", std::string("AXTextField")}, {"AXWindow", m_window}});
    m_ax.setFocused(pid, m_list);
}

void SimFinder::showFolder(std::filesystem::path folder)
{
    m_folder = std::move(folder);
    m_selection.clear();
    setRenaming(false);
}

void SimFinder::select(std::vector<std::string> names) { m_selection = std::move(names); }

void SimFinder::setRenaming(bool renaming)
{
    m_renaming = renaming;
    // Before attach the pid is 0, so only the flag changes and the accessibility focus is left
    // alone.
    if (m_pid)
        m_ax.setFocused(m_pid, renaming ? m_nameField : m_list);
}

void SimFinder::receive(const Event& event)
{
    if (event.type != EventType::keyDown)
        return;
    // Only these four modifier bits are compared, so any other flag bit still allows an exact
    // match such as Command alone.
    const uint64_t mods
        = event.flags & (EventFlags::shift | EventFlags::control | EventFlags::alternate | EventFlags::command);
    const std::string& key = event.charactersIgnoringModifiers;
    const uint16_t code = event.keyCode();
    if (m_renaming) {
        // Only an unmodified press of one of these two codes ends renaming.
        if ((code == 36 || code == 76) && mods == 0)
            setRenaming(false);
        return; // the name field takes the rest
    }
    if (mods == EventFlags::command && key == "c") {
        if (m_selection.empty())
            return; // nothing to copy: the pasteboard stays as it was
        std::vector<std::filesystem::path> files;
        for (auto& name : m_selection)
            files.push_back(m_folder / name);
        m_pasteboard.copyFiles(std::move(files));
    } else if (mods == EventFlags::command && key == "v") {
        paste(false);
    } else if (mods == (EventFlags::command | EventFlags::alternate) && key == "v") {
        paste(true);
    } else if (mods == EventFlags::command && code == 51) {
        std::error_code ec;
        std::filesystem::create_directories(m_trash, ec);
        for (auto& name : m_selection)
            std::filesystem::rename(m_folder / name, sim_finder_detail::freeName(m_trash, name), ec);
        m_selection.clear();
    } else if (mods == EventFlags::command && code == 125) {
        for (auto& name : m_selection)
            m_opened.push_back(m_folder / name);
    } else if (mods == 0 && (code == 36 || code == 76) && m_selection.size() == 1) {
        setRenaming(true);
    }
}

void SimFinder::paste(bool move)
{
    std::error_code ec;
    std::vector<std::string> pasted;
    for (const auto& source : m_pasteboard.files()) {
        if (!std::filesystem::exists(source))
            continue;
        auto target = sim_finder_detail::freeName(m_folder, source.filename());
        if (move && source.parent_path() == m_folder)
            continue; // moving into its own folder changes nothing
        if (move)
            std::filesystem::rename(source, target, ec);
        else
            std::filesystem::copy(source, target, std::filesystem::copy_options::recursive, ec);
        // Only items that arrived become the new selection, named by their target file names; when
        // none arrived, the old selection stays.
        if (!ec)
            pasted.push_back(target.filename().string());
    }
    if (!pasted.empty())
        m_selection = std::move(pasted);
}

} // namespace irvo::sim
