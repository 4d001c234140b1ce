#pragma once

#include "platform/DistributedNotifications.h"
#include "platform/Pasteboard.h"
#include "platform/Preferences.h"
#include "platform/SymbolicHotKeys.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace irvo::base {
class RunLoop;
}
namespace irvo::platform {
struct Event;
}

namespace irvo::sim {

// The general pasteboard. Drivers stand for another app's copy, which may
// carry several representations at once (files plus their names as text, text
// plus a concealed marker type); the app's own writes go through the interface.
class SimPasteboard final : public platform::Pasteboard {
public:
    // One copy by another app.
    struct Content {
        std::vector<std::filesystem::path> files;
        std::optional<std::string> text;
        std::shared_ptr<const platform::PasteboardImage> image;
        std::vector<std::string> extraTypes; // marker types ("org.nspasteboard.ConcealedType")
    };

    int64_t changeCount() override { return m_changeCount; }
    std::vector<std::string> types() override;
    std::vector<std::filesystem::path> fileURLs() override { return m_content.files; }
    std::optional<std::string> string() override { return m_content.text; }
    std::shared_ptr<const platform::PasteboardImage> image() override { return m_content.image; }
    void clearContents() override;
    void writeString(const std::string& text) override { m_content.text = text; }
    void writeImage(std::shared_ptr<const platform::PasteboardImage> image) override
    {
        m_content.image = std::move(image);
    }
    void writeFileURLs(const std::vector<std::filesystem::path>& files) override { m_content.files = files; }

    // Drivers: a new content, each raising the count by one.
    void copy(Content content);
    void copyText(std::string text);
    // As the Finder copies: the files, and their names as text, one a line.
    void copyFiles(std::vector<std::filesystem::path> files);
    // An image of `width` × `height` points.
    void copyImage(double width, double height, std::string data = "image");
    const std::vector<std::filesystem::path>& files() const { return m_content.files; }
    std::string text() const { return m_content.text.value_or(""); }
    // How often an app asked for the types, which it does only for a new content.
    int typeReads() const { return m_typeReads; }

private:
    int64_t m_changeCount = 0;
    Content m_content;
    int m_typeReads = 0;
};

// Other domains, kept by the simulated Mac; a synchronize is counted.
class SimPreferences final : public platform::Preferences {
public:
    explicit SimPreferences(std::function<base::Defaults&(const std::string&)> domains);
    base::Defaults& domain(const std::string& name) override { return m_domains(name); }
    bool synchronize(const std::string& name) override;
    int synchronizations(const std::string& name) const;

private:
    std::function<base::Defaults&(const std::string&)> m_domains;
    std::map<std::string, int> m_syncs;
};

// Notifications between processes; every post is logged by name.
class SimDistributedNotifications final : public platform::DistributedNotifications {
public:
    base::Subscription observe(const std::string& name, std::function<void()> callback) override;
    void post(const std::string& name) override;
    base::Subscription observeWithInfo(const std::string& name, std::function<void(const UserInfo&)> callback) override;
    void post(const std::string& name, const UserInfo& userInfo) override;
    base::Subscription observeWithObject(const std::string& name, ObjectCallback callback) override;
    void post(const std::string& name, std::optional<std::string> object) override;
    const std::vector<std::string>& posted() const { return m_posted; }
    // The information dictionary of each post, in the order of `posted`.
    const std::vector<UserInfo>& postedInfo() const { return m_postedInfo; }

private:
    using Callback = std::function<void(const std::optional<std::string>& object, const UserInfo& userInfo)>;
    base::Subscription add(const std::string& name, Callback callback);
    void deliver(const std::string& name, const std::optional<std::string>& object, const UserInfo& userInfo);
    struct Observer {
        uint64_t token;
        std::string name;
        Callback callback;
    };
    std::shared_ptr<std::vector<Observer>> m_observers = std::make_shared<std::vector<Observer>>();
    uint64_t m_next = 1;
    std::vector<std::string> m_posted;
    std::vector<UserInfo> m_postedInfo;
};

// Symbolic hot keys 1 (Command-Tab) and 2 (Command-Shift-Tab): while enabled,
// the system's own switcher takes those keys before any tap sees them.
class SimSymbolicHotKeys final : public platform::SymbolicHotKeys {
public:
    Setter lookUpSetEnabled() override;
    // Drivers.
    void setSymbolAvailable(bool available) { m_available = available; }
    bool isEnabled(int32_t hotKey) const;
    void setEnabled(int32_t hotKey, bool enabled) { m_enabled[hotKey] = enabled; }
    // True when the system switcher took the event (it is then recorded).
    bool consume(const platform::Event& event);
    int systemSwitcherShown() const { return m_switcherShown; }

private:
    bool m_available = true;
    std::map<int32_t, bool> m_enabled;
    int m_switcherShown = 0;
};

} // namespace irvo::sim
