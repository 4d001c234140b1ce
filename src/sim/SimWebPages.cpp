/*
 * Layers synthetic page content over a lower Accessibility layer: element ids at or above a fixed
 * base are answered from `m_nodes`, and every other id goes to the layer below. The drivers build
 * a node tree for each browser window and note which sliders advance with time. The `AXChildren`
 * call on a window then returns that tree, or Music's lazily made progress slider. Slider values
 * are never stored as they move; they are computed on read from a stored value, a `since`
 * timestamp and the clock, while Music's state is refreshed from its player notifications. All
 * calls hold one recursive mutex, and a process that exits loses its nodes and video list.
 */
#include "sim/SimWebPages.h"

#include "base/Clock.h"
#include "base/RunLoop.h"
#include "sim/SimAccessibility.h"
#include "sim/SimAudioHardware.h"
#include "sim/SimMediaPlayers.h"
#include "sim/SimPrivacy.h"
#include "sim/SimSystemServices.h"
#include "sim/SimWindowServer.h"
#include "sim/SimWorkspace.h"

#include <algorithm>
#include <array>
#include <thread>

namespace irvo::sim {

using platform::AXElement;
using platform::AXError;
using platform::AXValue;

namespace webpages_detail {
    // Page elements are numbered apart from the other trees' elements.
    constexpr uint64_t firstPageElement = uint64_t(0x50414745) << 32; // 'PAGE'
    constexpr const char* music = "com.apple.Music";
    // Matched whole and case-sensitively by a linear search in `isBrowser`.
    constexpr std::array<const char*, 7> browsers {
        "com.apple.Safari",  "com.google.Chrome",   "company.thebrowser.Browser", "com.microsoft.edgemac",
        "com.brave.Browser", "org.mozilla.firefox", "com.operasoftware.Opera"};
}

// `m_next` starts at the base, so every id `add()` hands out passes `isPageElement`.
SimWebPages::SimWebPages(
    platform::Accessibility& below, SimAccessibility& trees, SimPrivacy& privacy, SimWorkspace& workspace,
    SimWindowServer& windowServer, SimAudioHardware& audio, SimMediaPlayers& players,
    SimDistributedNotifications& notifications, base::RunLoop& loop, base::Clock& clock)
    : m_below(below)
    , m_trees(trees)
    , m_privacy(privacy)
    , m_workspace(workspace)
    , m_windowServer(windowServer)
    , m_audio(audio)
    , m_players(players)
    , m_loop(loop)
    , m_clock(clock)
    , m_next(webpages_detail::firstPageElement)
{
    // Each player-info notification replaces `m_music` wholesale; the notification's info itself
    // is unused.
    m_musicInfo = notifications.observeWithInfo("com.apple.Music.playerInfo", [this](const auto&) { musicChanged(); });
    // A process that ends takes its pages with it.
    m_exited = workspace.processExited().connect([this](int32_t pid) {
        std::lock_guard lock(m_mutex);
        // Window children may still list erased ids, which then read as `invalidUIElement`.
        // `musicChildrenLocked` recreates its slider when its node is gone.
        std::erase_if(m_nodes, [pid](const auto& entry) { return entry.second.pid == pid; });
        m_videos.erase(pid);
    });
}

SimWebPages::~SimWebPages() = default;

// Any id at or above the base counts, even one never handed out; `admitLocked` then answers
// `invalidUIElement`.
bool SimWebPages::isPageElement(AXElement element) { return element.id >= webpages_detail::firstPageElement; }

bool SimWebPages::isBrowser(const std::string& bundleID)
{
    return std::ranges::find(webpages_detail::browsers, bundleID) != webpages_detail::browsers.end();
}

// Uptime seconds: the common base for every node's `since` and for Music's `since`.
double SimWebPages::nowSeconds() const { return base::toSeconds(m_clock.uptime()); }

SimWebPages::Node SimWebPages::node(int32_t pid, std::string role)
{
    Node n;
    n.pid = pid;
    n.role = std::move(role);
    return n;
}

// Ids only grow and are never reused. The caller must hold `m_mutex`.
uint64_t SimWebPages::add(Node node)
{
    const uint64_t id = m_next++;
    m_nodes.emplace(id, std::move(node));
    return id;
}

void SimWebPages::costLocked(int32_t pid)
{
    auto latency = m_latency.find(pid);
    if (latency == m_latency.end() || latency->second <= 0)
        return;
    const auto d = base::seconds(latency->second);
    if (auto* manual = dynamic_cast<base::ManualClock*>(&m_clock))
        manual->advance(d);
    else
        std::this_thread::sleep_for(d);
}

// An element counts as an application only when the lower layer reports role `AXApplication`; any
// read error yields no pid.
std::optional<int32_t> SimWebPages::applicationPID(AXElement element)
{
    auto role = m_below.copyAttribute(element, "AXRole");
    if (!role || *role != AXValue(std::string("AXApplication")))
        return std::nullopt;
    auto owner = m_below.pid(element);
    return owner ? std::optional(*owner) : std::nullopt;
}

// Every attempt counts in `m_reads`, refused ones included. Trust is checked before lookup, so an
// untrusted caller gets `apiDisabled` even for unknown ids. Latency is charged only once the node
// is found, and `node` is set only on success.
std::optional<AXError> SimWebPages::admitLocked(AXElement element, const Node*& node)
{
    ++m_reads;
    if (!m_privacy.isProcessTrusted())
        return AXError::apiDisabled;
    auto it = m_nodes.find(element.id);
    if (it == m_nodes.end())
        return AXError::invalidUIElement;
    node = &it->second;
    costLocked(node->pid);
    return std::nullopt;
}

// Expects a Music node or one with a slider. For Music: position 10, since 100, now 103.5 and
// playing give 13.5, clamped to [0, duration]. For an advancing slider: value 0, since 5, now 12
// and maximum 30 give 7, capped at the maximum only.
double SimWebPages::valueLocked(const Node& node) const
{
    if (node.music) {
        double at = m_music.position + (m_music.playing ? nowSeconds() - m_music.since : 0);
        return std::clamp(at, 0.0, m_music.duration);
    }
    const auto& s = *node.slider;
    if (!s.advancing)
        return s.value;
    return std::min(s.maximum, s.value + nowSeconds() - node.since);
}

// ---- Accessibility ----------------------------------------------------------------------

AXElement SimWebPages::systemWide() { return m_below.systemWide(); }

void SimWebPages::setMessagingTimeout(AXElement element, double seconds)
{
    // Page elements ignore messaging timeouts.
    if (!isPageElement(element))
        m_below.setMessagingTimeout(element, seconds);
}

std::expected<AXValue, AXError> SimWebPages::copyAttribute(AXElement element, const std::string& name)
{
    std::lock_guard lock(m_mutex);
    if (!isPageElement(element)) {
        // Elements from below still pay their owner's latency before the lower layer answers.
        if (auto owner = m_below.pid(element))
            costLocked(*owner);
        return m_below.copyAttribute(element, name);
    }
    const Node* node = nullptr;
    if (auto refused = admitLocked(element, node))
        return std::unexpected(*refused);
    // Role and address come from any node; nodes without a slider have nothing else.
    if (name == "AXRole")
        return AXValue(node->role);
    if (name == "AXURL" && node->url)
        return AXValue(*node->url);
    if (!node->slider)
        return std::unexpected(AXError::noValue);
    // Music's stored slider is empty, so one is built on each read from `m_music`; its range
    // follows the current track and its value comes from `valueLocked`.
    const Slider& s = node->music ? Slider {"Şarkı konumu", 0, m_music.duration, 0, true, false} : *node->slider;
    // An empty description reads as `noValue`.
    if (name == "AXDescription" && !s.description.empty())
        return AXValue(s.description);
    if (name == "AXMinValue")
        return AXValue(s.minimum);
    if (name == "AXMaxValue")
        return AXValue(s.maximum);
    if (name == "AXValue")
        return AXValue(valueLocked(*node));
    return std::unexpected(AXError::noValue);
}

AXElement SimWebPages::application(int32_t pid) { return m_below.application(pid); }

std::vector<uint64_t> SimWebPages::musicChildrenLocked(int32_t owner)
{
    // Owner 0, which `musicChanged` stores while Music isn't running, never matches.
    if (!owner || owner != m_music.pid)
        return {};
    if (!m_musicSlider || !m_nodes.contains(m_musicSlider)) {
        Node slider = node(owner, "AXSlider");
        slider.slider = Slider {};
        slider.music = true;
        m_musicSlider = add(std::move(slider));
    }
    return {m_musicSlider};
}

std::expected<std::vector<AXElement>, AXError> SimWebPages::copyElements(AXElement element, const std::string& name)
{
    std::lock_guard lock(m_mutex);
    std::vector<uint64_t> children;
    if (isPageElement(element)) {
        const Node* node = nullptr;
        if (auto refused = admitLocked(element, node))
            return std::unexpected(*refused);
        if (name != "AXChildren")
            return std::unexpected(AXError::attributeUnsupported);
        children = node->children;
    } else if (name != "AXChildren") {
        if (auto owner = m_below.pid(element))
            costLocked(*owner);
        return m_below.copyElements(element, name);
    } else if (auto window = m_trees.windowNumber(element)) {
        ++m_reads;
        // The role value is unused; reading it lets trust refusals and errors from hung processes
        // surface first.
        auto role = m_below.copyAttribute(element, "AXRole"); // trust, hung processes
        if (!role)
            return std::unexpected(role.error());
        const int32_t owner = m_windowServer.ownerPID(*window);
        costLocked(owner);
        auto it = m_windowChildren.find(*window);
        // A page opened in the window takes precedence over Music's slider.
        children = it != m_windowChildren.end() ? it->second : musicChildrenLocked(owner);
        // Other windows keep the tree the layer below holds for them (Siri's overlay).
        if (it == m_windowChildren.end() && children.empty())
            return m_below.copyElements(element, name);
    } else if (applicationPID(element)) {
        // An application asked for `AXChildren` gets its `AXWindows` list from below.
        return m_below.copyElements(element, "AXWindows");
    } else {
        return m_below.copyElements(element, name);
    }
    std::vector<AXElement> out;
    for (uint64_t child : children)
        out.push_back({child});
    return out;
}

std::expected<void, AXError> SimWebPages::setAttributeValue(AXElement element, const std::string& name, AXValue value)
{
    std::lock_guard lock(m_mutex);
    if (!isPageElement(element)) {
        // These two attributes are kept per pid in this layer and never reach the layer below;
        // `manualAccessibility` and `enhancedUserInterface` read them back.
        if (name == "AXManualAccessibility" || name == "AXEnhancedUserInterface") {
            const bool* on = std::get_if<bool>(&value);
            auto owner = applicationPID(element);
            if (!owner)
                return std::unexpected(
                    m_privacy.isProcessTrusted() ? AXError::attributeUnsupported : AXError::apiDisabled);
            if (!on)
                return std::unexpected(AXError::illegalArgument);
            (name == "AXManualAccessibility" ? m_manual : m_enhanced)[*owner] = *on;
            return {};
        }
        return m_below.setAttributeValue(element, name, std::move(value));
    }
    const Node* found = nullptr;
    if (auto refused = admitLocked(element, found))
        return std::unexpected(*refused);
    // `found` is const; this fetches the same entry mutably.
    auto& node = m_nodes.at(element.id);
    const double* number = std::get_if<double>(&value);
    // Checked before the value's type, so a string written to a read-only slider reports
    // `attributeUnsupported`, not `illegalArgument`.
    if (name != "AXValue" || !node.slider || !node.slider->settable)
        return std::unexpected(AXError::attributeUnsupported);
    if (!number)
        return std::unexpected(AXError::illegalArgument);
    // Every accepted number is logged unclamped, Music seeks included.
    m_writes.push_back(*number);
    if (node.music) {
        // The app moves on its own thread; the change shows once it has.
        m_loop.post([this, at = *number] { m_players.seek(webpages_detail::music, at); });
        return {};
    }
    // Writing 1.4 to a 0–1 slider stores 1. Resetting `since` makes an advancing slider continue
    // from the written value.
    node.slider->value = std::clamp(*number, node.slider->minimum, node.slider->maximum);
    node.since = nowSeconds();
    return {};
}

std::expected<void, AXError> SimWebPages::performAction(AXElement element, const std::string& action)
{
    std::lock_guard lock(m_mutex);
    if (!isPageElement(element))
        return m_below.performAction(element, action);
    const Node* node = nullptr;
    if (auto refused = admitLocked(element, node))
        return std::unexpected(*refused);
    // Page elements take no actions, yet an admitted call still counts a read.
    return std::unexpected(AXError::illegalArgument);
}

std::expected<AXElement, AXError> SimWebPages::elementAtPosition(AXElement element, float x, float y)
{
    std::lock_guard lock(m_mutex);
    // Hit testing never returns page elements.
    return m_below.elementAtPosition(element, x, y);
}

std::expected<int32_t, AXError> SimWebPages::pid(AXElement element)
{
    std::lock_guard lock(m_mutex);
    if (!isPageElement(element))
        return m_below.pid(element);
    // Unlike the other calls, this neither counts a read, checks trust nor charges latency.
    auto it = m_nodes.find(element.id);
    if (it == m_nodes.end())
        return std::unexpected(AXError::invalidUIElement);
    return it->second.pid;
}

std::expected<std::unique_ptr<platform::AXObserver>, AXError>
SimWebPages::createObserver(int32_t pid, platform::AXObserverCallback callback)
{
    std::lock_guard lock(m_mutex);
    return m_below.createObserver(pid, std::move(callback));
}

std::expected<bool, AXError> SimWebPages::isAttributeSettable(AXElement element, const std::string& name)
{
    std::lock_guard lock(m_mutex);
    if (!isPageElement(element))
        return m_below.isAttributeSettable(element, name);
    const Node* node = nullptr;
    if (auto refused = admitLocked(element, node))
        return std::unexpected(*refused);
    // Music's slider is settable, because a default `Slider` is.
    return name == "AXValue" && node->slider && node->slider->settable;
}

std::expected<std::vector<std::string>, AXError> SimWebPages::copyActionNames(AXElement element)
{
    std::lock_guard lock(m_mutex);
    if (!isPageElement(element))
        return m_below.copyActionNames(element);
    const Node* node = nullptr;
    if (auto refused = admitLocked(element, node))
        return std::unexpected(*refused);
    if (!node->slider)
        return std::vector<std::string> {};
    // Listed even though `performAction` refuses every action on page elements.
    return std::vector<std::string> {"AXIncrement", "AXDecrement"};
}

// ---- Drivers ----------------------------------------------------------------------------

base::Result<uint32_t> SimWebPages::openPage(const std::string& bundleID, const std::string& title, Page page)
{
    auto pid = m_workspace.pid(bundleID);
    if (!pid)
        pid = m_workspace.launch(bundleID);
    // The window is added before the lock is taken.
    const uint32_t window = m_windowServer.addAppWindow(*pid, title, platform::Rect(300, 140, 960, 600));
    std::lock_guard lock(m_mutex);
    std::vector<uint64_t> sliders;
    for (auto& s : page.sliders) {
        const bool advancing = s.advancing;
        Node slider = node(*pid, "AXSlider");
        slider.slider = s;
        slider.since = nowSeconds();
        // Ids are allocated sliders first, then the group, the filler groups and the web area
        // last. With two sliders and `filler` 2 starting at n, that gives sliders n and n+1, group
        // n+2, filler n+3 and n+4, and web area n+5.
        const uint64_t id = add(std::move(slider));
        sliders.push_back(id);
        if (advancing)
            m_videos[*pid].push_back(id);
    }
    Node group = node(*pid, "AXGroup");
    group.children = std::move(sliders);
    Node web = node(*pid, "AXWebArea");
    web.url = page.url;
    web.children = {add(std::move(group))};
    std::vector<uint64_t> top;
    for (int i = 0; i < page.filler; ++i)
        top.push_back(add(node(*pid, "AXGroup")));
    top.push_back(add(std::move(web)));
    // Replaces any earlier page shown in the same window.
    m_windowChildren[window] = std::move(top);
    return window;
}

base::Result<uint32_t>
SimWebPages::playVideo(const std::string& bundleID, const std::string& title, const std::string& url, double seconds)
{
    Page page {
        url,
        {Slider {"Ses", 0, 1, 0.8, true, false},
         Slider {videoDescription, 0, seconds > 1 ? seconds : 1, 0, true, true}},
        0};
    // Checked before anything is launched or added.
    if (!isBrowser(bundleID))
        return base::fail("web.browser", bundleID + " is no browser");
    auto window = openPage(bundleID, title, std::move(page));
    if (window)
        (void)setVideoPlaying(bundleID, true);
    return window;
}

base::Result<void> SimWebPages::setVideoPlaying(const std::string& bundleID, bool playing)
{
    auto pid = m_workspace.pid(bundleID);
    if (!pid)
        return base::fail("web.browser", bundleID + " is not running");
    {
        std::lock_guard lock(m_mutex);
        // Indexing creates an empty list for a browser without videos.
        for (uint64_t id : m_videos[*pid]) {
            auto it = m_nodes.find(id);
            if (it == m_nodes.end() || it->second.slider->advancing == playing)
                continue;
            // The value is frozen at its current computed value before toggling. Pausing at now 25
            // with value 0 and since 10 stores 15, and resuming continues from 15.
            it->second.slider->value = valueLocked(it->second);
            it->second.slider->advancing = playing;
            it->second.since = nowSeconds();
        }
    }
    // Called outside the lock, and even when the browser has no video sliders.
    m_audio.setRunningOutput(*pid, playing, TestSignal {TestSignal::Kind::sine, 523, 0.2f});
    return {};
}

void SimWebPages::setLatency(int32_t pid, double seconds)
{
    std::lock_guard lock(m_mutex);
    // Zero or a negative value makes calls cost nothing again.
    m_latency[pid] = seconds;
}

bool SimWebPages::manualAccessibility(int32_t pid) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_manual.find(pid);
    // A pid never set reads as false.
    return it != m_manual.end() && it->second;
}

bool SimWebPages::enhancedUserInterface(int32_t pid) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_enhanced.find(pid);
    return it != m_enhanced.end() && it->second;
}

int SimWebPages::reads() const
{
    std::lock_guard lock(m_mutex);
    return m_reads;
}

std::vector<double> SimWebPages::sliderWrites() const
{
    std::lock_guard lock(m_mutex);
    return m_writes;
}

void SimWebPages::musicChanged()
{
    // The player and workspace are queried before the lock is taken. With no track, the duration
    // is 0, so the slider's value clamps to 0.
    const auto status = m_players.status(webpages_detail::music);
    const auto pid = m_workspace.pid(webpages_detail::music);
    std::lock_guard lock(m_mutex);
    m_music
        = {pid.value_or(0), status.state == SimMediaPlayers::State::playing, status.track ? status.track->duration : 0,
           status.position, nowSeconds()};
}

} // namespace irvo::sim
