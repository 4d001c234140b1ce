#pragma once

#include "base/Error.h"
#include "base/Signal.h"
#include "platform/Accessibility.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace irvo::base {
class Clock;
class ManualClock;
class RunLoop;
}

namespace irvo::sim {

class SimAccessibility;
class SimAudioHardware;
class SimDistributedNotifications;
class SimMediaPlayers;
class SimPrivacy;
class SimWindowServer;
class SimWorkspace;

// Accessibility as the app reaches it, over the menu bars: besides what lies
// below, the pages that browser windows show (groups, a web area with its
// address, sliders with their description, range and value) and the progress
// slider of Music's window, whose value follows Music's playback and whose
// writes seek it. An application element lists its windows as "AXChildren"
// and takes "AXManualAccessibility" and "AXEnhancedUserInterface". A process
// can be made slow: each call then costs it some time, on a manual clock by
// moving it on. Any thread, behind one lock; the drivers are for the main
// thread.
class SimWebPages final : public platform::Accessibility {
public:
    struct Slider {
        std::string description;
        double minimum = 0;
        double maximum = 0;
        double value = 0;
        bool settable = true;
        bool advancing = false; // the value moves on with time, up to the maximum
    };
    // What a window shows: `filler` empty groups before the web area (a busy
    // page), the web area with its address, and the sliders inside it.
    struct Page {
        std::optional<std::string> url;
        std::vector<Slider> sliders;
        int filler = 0;
    };
    static constexpr const char* videoDescription = "Video ilerleme çubuğu";

    SimWebPages(
        platform::Accessibility& below, SimAccessibility& trees, SimPrivacy& privacy, SimWorkspace& workspace,
        SimWindowServer& windowServer, SimAudioHardware& audio, SimMediaPlayers& players,
        SimDistributedNotifications& notifications, base::RunLoop& loop, base::Clock& clock);
    ~SimWebPages() override;

    platform::AXElement systemWide() override;
    void setMessagingTimeout(platform::AXElement element, double seconds) override;
    std::expected<platform::AXValue, platform::AXError>
    copyAttribute(platform::AXElement element, const std::string& name) override;
    platform::AXElement application(int32_t pid) override;
    std::expected<std::vector<platform::AXElement>, platform::AXError>
    copyElements(platform::AXElement element, const std::string& name) override;
    std::expected<void, platform::AXError>
    setAttributeValue(platform::AXElement element, const std::string& name, platform::AXValue value) override;
    std::expected<void, platform::AXError>
    performAction(platform::AXElement element, const std::string& action) override;
    std::expected<platform::AXElement, platform::AXError>
    elementAtPosition(platform::AXElement element, float x, float y) override;
    std::expected<int32_t, platform::AXError> pid(platform::AXElement element) override;
    std::expected<std::unique_ptr<platform::AXObserver>, platform::AXError>
    createObserver(int32_t pid, platform::AXObserverCallback callback) override;
    std::expected<bool, platform::AXError>
    isAttributeSettable(platform::AXElement element, const std::string& name) override;
    std::expected<std::vector<std::string>, platform::AXError> copyActionNames(platform::AXElement element) override;

    // ---- Drivers (main thread) -------------------------------------------------
    static bool isBrowser(const std::string& bundleID);
    // A new window of the app (launched when needed) titled `title`, showing `page`.
    base::Result<uint32_t> openPage(const std::string& bundleID, const std::string& title, Page page);
    // A playing video: a window with the video's page (a volume slider and
    // the video's progress slider), and the browser's sound on.
    base::Result<uint32_t>
    playVideo(const std::string& bundleID, const std::string& title, const std::string& url, double seconds);
    // Pauses or resumes the browser's videos and its sound.
    base::Result<void> setVideoPlaying(const std::string& bundleID, bool playing);
    // Each call on the process's elements costs `seconds` from now on.
    void setLatency(int32_t pid, double seconds);
    bool manualAccessibility(int32_t pid) const;
    bool enhancedUserInterface(int32_t pid) const;
    // Calls on the pages' elements and on windows' children, and slider writes.
    int reads() const;
    std::vector<double> sliderWrites() const;

private:
    struct Node {
        int32_t pid = 0;
        std::string role;
        std::optional<std::string> url;
        std::optional<Slider> slider;
        double since = 0; // uptime seconds when an advancing value was set
        bool music = false;
        std::vector<uint64_t> children;
    };
    struct MusicState {
        int32_t pid = 0;
        bool playing = false;
        double duration = 0;
        double position = 0;
        double since = 0;
    };
    static bool isPageElement(platform::AXElement element);
    static Node node(int32_t pid, std::string role);
    uint64_t add(Node node);
    void costLocked(int32_t pid);
    double nowSeconds() const;
    double valueLocked(const Node& node) const;
    std::optional<int32_t> applicationPID(platform::AXElement element);
    std::optional<platform::AXError> admitLocked(platform::AXElement element, const Node*& node);
    void musicChanged();
    std::vector<uint64_t> musicChildrenLocked(int32_t owner);

    platform::Accessibility& m_below;
    SimAccessibility& m_trees;
    SimPrivacy& m_privacy;
    SimWorkspace& m_workspace;
    SimWindowServer& m_windowServer;
    SimAudioHardware& m_audio;
    SimMediaPlayers& m_players;
    base::RunLoop& m_loop;
    base::Clock& m_clock;
    mutable std::recursive_mutex m_mutex;
    std::map<uint64_t, Node> m_nodes;
    std::map<uint32_t, std::vector<uint64_t>> m_windowChildren;
    std::map<int32_t, std::vector<uint64_t>> m_videos; // advancing sliders per browser
    std::map<int32_t, double> m_latency;
    std::map<int32_t, bool> m_manual;
    std::map<int32_t, bool> m_enhanced;
    MusicState m_music;
    uint64_t m_musicSlider = 0;
    uint64_t m_next;
    int m_reads = 0;
    std::vector<double> m_writes;
    base::Subscription m_musicInfo;
    base::Subscription m_exited;
};

} // namespace irvo::sim
