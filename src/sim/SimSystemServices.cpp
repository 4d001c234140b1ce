/*
 * Implements four simulated system services. The pasteboard holds one Content and a change count;
 * driver copies and clearContents raise the count, but the app's own write calls change the
 * content without raising it. Preferences hand domain lookups to a supplied function and count
 * synchronizations per name. Distributed notifications keep observers in a shared list that a
 * subscription can still reach after the service is gone, and log every post before delivering it.
 * Symbolic hot keys decide whether tab events with Command, or Command and Shift, go to the system
 * switcher.
 */
#include "sim/SimSystemServices.h"

#include "platform/EventSystem.h"

namespace irvo::sim {

// Types come in a fixed order: file URL, string, TIFF, then any marker types; copyFiles with two
// files yields file URL, then string.
std::vector<std::string> SimPasteboard::types()
{
    // Counted on every call, whether or not the content has changed.
    ++m_typeReads;
    std::vector<std::string> out;
    if (!m_content.files.empty())
        out.emplace_back(platform::PasteboardType::fileURL);
    if (m_content.text)
        out.emplace_back(platform::PasteboardType::string);
    if (m_content.image)
        out.emplace_back(platform::PasteboardType::tiff);
    out.insert(out.end(), m_content.extraTypes.begin(), m_content.extraTypes.end());
    return out;
}

void SimPasteboard::clearContents()
{
    // Counts as a change even when the pasteboard was already empty.
    m_content = {};
    ++m_changeCount;
}

void SimPasteboard::copy(Content content)
{
    m_content = std::move(content);
    ++m_changeCount;
}

void SimPasteboard::copyText(std::string text)
{
    // A text copy drops any earlier files, image and marker types.
    copy({.files = {}, .text = std::move(text), .image = nullptr, .extraTypes = {}});
}

void SimPasteboard::copyFiles(std::vector<std::filesystem::path> files)
{
    std::string names;
    // Names are joined by a carriage return: "/a/x.txt" and "/b/y.png" give "x.txt\ry.png". An
    // empty list still sets the text to "", so types() lists a string.
    for (const auto& file : files)
        names += (names.empty() ? "" : "\r") + file.filename().string();
    copy({.files = std::move(files), .text = std::move(names), .image = nullptr, .extraTypes = {}});
}

void SimPasteboard::copyImage(double width, double height, std::string data)
{
    auto image = std::make_shared<platform::PasteboardImage>(
        platform::PasteboardImage {.data = std::move(data), .width = width, .height = height});
    copy({.files = {}, .text = std::nullopt, .image = std::move(image), .extraTypes = {}});
}

SimPreferences::SimPreferences(std::function<base::Defaults&(const std::string&)> domains)
    : m_domains(std::move(domains))
{
}

bool SimPreferences::synchronize(const std::string& name)
{
    // operator[] starts an unseen name at zero; synchronizing never fails here.
    ++m_syncs[name];
    return true;
}

int SimPreferences::synchronizations(const std::string& name) const
{
    auto it = m_syncs.find(name);
    return it == m_syncs.end() ? 0 : it->second;
}

base::Subscription SimDistributedNotifications::observe(const std::string& name, std::function<void()> callback)
{
    // Each observe form wraps its callback into the common two-argument form and ignores the
    // arguments it does not take.
    return add(name, [callback = std::move(callback)](const auto&, const auto&) { callback(); });
}

base::Subscription
SimDistributedNotifications::observeWithInfo(const std::string& name, std::function<void(const UserInfo&)> callback)
{
    return add(name, [callback = std::move(callback)](const auto&, const UserInfo& info) { callback(info); });
}

base::Subscription SimDistributedNotifications::observeWithObject(const std::string& name, ObjectCallback callback)
{
    return add(name, [callback = std::move(callback)](const auto& object, const auto&) { callback(object); });
}

base::Subscription SimDistributedNotifications::add(const std::string& name, Callback callback)
{
    // Tokens start at 1 and only grow, so a subscription removes only its own entry even when many
    // observers share a name.
    const uint64_t token = m_next++;
    m_observers->push_back({token, name, std::move(callback)});
    // The subscription holds the list weakly, so cancelling after the service is gone does
    // nothing.
    return base::Subscription([weak = std::weak_ptr(m_observers), token] {
        if (auto observers = weak.lock())
            std::erase_if(*observers, [token](const Observer& o) { return o.token == token; });
    });
}

void SimDistributedNotifications::post(const std::string& name) { deliver(name, std::nullopt, {}); }

void SimDistributedNotifications::post(const std::string& name, const UserInfo& userInfo)
{
    deliver(name, std::nullopt, userInfo);
}

void SimDistributedNotifications::post(const std::string& name, std::optional<std::string> object)
{
    deliver(name, object, {});
}

void SimDistributedNotifications::deliver(
    const std::string& name, const std::optional<std::string>& object, const UserInfo& userInfo)
{
    // Logged even when nobody observes; plain and object posts record an empty information
    // dictionary, keeping postedInfo aligned with posted.
    m_posted.push_back(name);
    m_postedInfo.push_back(userInfo);
    auto observers = *m_observers; // a callback may observe or cancel
    // Because the loop runs over the copy, an observer added during this post misses it, and one
    // cancelled during it still receives it.
    for (auto& o : observers)
        if (o.name == name)
            o.callback(object, userInfo);
}

SimSymbolicHotKeys::Setter SimSymbolicHotKeys::lookUpSetEnabled()
{
    // With the symbol unavailable the lookup yields an empty Setter, as when the system call is
    // not found.
    if (!m_available)
        return {};
    // The setter writes the same map as setEnabled and always reports 0 as its result.
    return [this](int32_t hotKey, bool enabled) {
        m_enabled[hotKey] = enabled;
        return int32_t(0);
    };
}

bool SimSymbolicHotKeys::isEnabled(int32_t hotKey) const
{
    auto it = m_enabled.find(hotKey);
    return it == m_enabled.end() || it->second; // on until switched off
}

bool SimSymbolicHotKeys::consume(const platform::Event& event)
{
    using namespace irvo::platform;
    constexpr uint16_t tab = 48;
    // Only key-down and key-up events of key code 48 (tab) can reach the switcher.
    if ((event.type != EventType::keyDown && event.type != EventType::keyUp) || event.keyCode() != tab)
        return false;
    // Masking to these four modifiers keeps other flag bits from affecting the match.
    const uint64_t mods
        = event.flags & (EventFlags::shift | EventFlags::control | EventFlags::alternate | EventFlags::command);
    // Command alone gives 1 and Command with Shift gives 2; Command with Option gives 0, so the
    // event is not taken.
    const int32_t hotKey = mods == EventFlags::command ? 1 : mods == (EventFlags::command | EventFlags::shift) ? 2 : 0;
    if (hotKey == 0 || !isEnabled(hotKey))
        return false;
    // Both halves of the keystroke are taken, but only the key-down counts as the switcher
    // showing.
    if (event.type == EventType::keyDown)
        ++m_switcherShown;
    return true;
}

} // namespace irvo::sim
