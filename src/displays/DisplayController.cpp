/*
 * Keeps the list of external displays and drives their brightness. Each screen-parameters change
 * runs `refresh`, which pairs the external screens with DDC channels, rebuilds `displays` and dims
 * displays without a channel with a translucent black overlay window. A channel's first read
 * returns through the main loop to `readCompleted`: the display either keeps its channel and takes
 * the level it reported, or loses the channel and falls back to the overlay. `setBrightness` sends
 * a level to the channel or the overlay and stores it under the display's vendor-model-serial key.
 */
#include "displays/DisplayController.h"

#include "app/Localization.h"
#include "appkit/Window.h"
#include "base/Defaults.h"
#include "base/RunLoop.h"
#include "base/Value.h"
#include "platform/Platform.h"
#include "platform/Screens.h"

#include <algorithm>
#include <cmath>

namespace irvo {

namespace displaycontroller_detail {
    // Window level given to every dimming overlay that `applyOverlay` creates.
    constexpr int32_t overlayLevel = 1000;

    // The stored levels; a value of another type counts as empty, and
    // entries that are not numbers are skipped.
    std::map<std::string, double> storedLevels(const base::Defaults& defaults)
    {
        std::map<std::string, double> levels;
        if (auto stored = defaults.dictionary(DisplayController::brightnessKey))
            for (const auto& [key, value] : *stored) {
                // Integers are accepted as well, so a level stored as 1 reads as 1.0.
                if (const auto* d = std::get_if<double>(&value.v))
                    levels[key] = *d;
                else if (const auto* i = std::get_if<int64_t>(&value.v))
                    levels[key] = double(*i);
            }
        return levels;
    }
}

using namespace displaycontroller_detail;

// Only the size and the HiDPI flag make up the id, so `modes` treats modes that differ only in
// refresh rate as one option.
std::string DisplayModeOption::id() const
{
    return std::to_string(mode.width) + "x" + std::to_string(mode.height) + "-" + (isHiDPI() ? "true" : "false");
}

std::string DisplayModeOption::title() const
{
    auto text = std::to_string(mode.width) + " × " + std::to_string(mode.height);
    // HiDPI means more pixels than points across, for example a pixel width of 3840 for a width of
    // 1920.
    if (isHiDPI())
        text += " " + L("(keskin)");
    return text;
}

// `m_self` is a shared box holding `this`; completions keep only weak copies of it and look the
// controller up through it.
DisplayController::DisplayController(platform::Platform& platform)
    : m_platform(platform)
    , m_functions(std::make_shared<DDCFunctions>(platform.displayServices))
    , m_keysEnabled(platform.defaults.boolValue(keysKey, false))
    , m_self(std::make_shared<DisplayController*>(this))
{
    m_screensChanged = platform.screens.didChangeScreenParameters().connect([this] { refresh(); });
    // Fills the list once at start, before the first screen change arrives.
    refresh();
}

DisplayController::~DisplayController()
{
    // Completions still on the way find no controller.
    m_self.reset();
    // Orders out and drops every overlay window.
    restore();
    // Blocks until every channel that is still alive has drained its queue; completions that reach
    // the main loop afterwards find `m_self` expired and do nothing.
    waitForChannels();
}

std::string DisplayController::displayKey(uint32_t display) const
{
    const auto id = m_platform.displayServices.identity(display);
    // For example vendor 1552, model 41001 and serial 0 give "1552-41001-0".
    return std::to_string(id.vendor) + "-" + std::to_string(id.model) + "-" + std::to_string(id.serial);
}

void DisplayController::refresh()
{
    // Screens numbered 0 and the built-in display are left out.
    std::vector<uint32_t> external;
    for (const auto& screen : m_platform.screens.screens())
        if (screen.number != 0 && !m_platform.displayServices.isBuiltin(screen.number))
            external.push_back(screen.number);

    // Snapshot of the previous list, taken before anything changes, so that levels and DDC flags
    // can carry over.
    const auto old = displays.peek();
    auto matched
        = DDCService::match(external, {m_platform.displayServices, m_functions, m_platform.clock, m_platform.mainLoop});
    // A display listed without DDC stays dimmed in software until it has
    // been gone from the list once.
    std::erase_if(matched, [&](const auto& entry) {
        auto before = std::ranges::find(old, entry.first, &ExternalDisplay::id);
        return before != old.end() && !before->supportsDDC;
    });
    m_services = std::move(matched);
    // Weak handles to every channel made so far, pruned of dead ones; `waitForChannels` also waits
    // on channels that a refresh has replaced.
    std::erase_if(m_channelsMade, [](const auto& weak) { return weak.expired(); });
    for (const auto& [id, channel] : m_services)
        m_channelsMade.push_back(channel);

    const auto stored = storedLevels(m_platform.defaults);
    const auto screens = m_platform.screens.screens();
    std::vector<ExternalDisplay> list;
    for (const auto id : external) {
        auto screen = std::ranges::find(screens, id, &platform::ScreenInfo::number);
        // A display counts as DDC-capable only while it has a channel, and starts at full
        // brightness.
        ExternalDisplay display {
            id, screen->localizedName.empty() ? L("Harici Ekran") : screen->localizedName, m_services.contains(id), 1};
        // The level comes from the previous entry if there was one, otherwise from the stored
        // level (clamped), otherwise it stays 1.
        if (auto before = std::ranges::find(old, id, &ExternalDisplay::id); before != old.end())
            display.brightness = before->brightness;
        else if (auto level = stored.find(displayKey(id)); level != stored.end())
            display.brightness = std::clamp(level->second, 0.0, 1.0);
        list.push_back(std::move(display));
    }
    displays = std::move(list);

    // Overlays of displays that are no longer external are ordered out and erased.
    for (auto it = m_overlays.begin(); it != m_overlays.end();) {
        if (std::ranges::find(external, it->first) == external.end()) {
            it->second->orderOut();
            it = m_overlays.erase(it);
        } else {
            ++it;
        }
    }
    // Every display without DDC gets its overlay updated to its current level and screen frame.
    for (const auto& display : displays.peek())
        if (!display.supportsDDC)
            applyOverlay(display.brightness, display.id);

    for (const auto& [id, channel] : m_services) {
        std::weak_ptr<DisplayController*> weak = m_self;
        std::weak_ptr<DDCService> reader = channel;
        auto& loop = m_platform.mainLoop;
        // The completion runs on the channel's queue, so it posts the result to the main loop
        // before touching the controller.
        channel->readBrightness([weak, reader, &loop, id](std::optional<double> level) {
            loop.post([weak, reader, id, level] {
                auto self = weak.lock();
                auto channel = reader.lock();
                // The result is dropped if the controller has been destroyed or the channel has
                // been freed in the meantime.
                if (self && channel)
                    (*self)->readCompleted(id, channel, level);
            });
        });
    }
}

void DisplayController::readCompleted(
    uint32_t display, const std::shared_ptr<DDCService>& channel, std::optional<double> level)
{
    // A completion from a channel a later refresh replaced says nothing about
    // the display's present channel.
    auto current = m_services.find(display);
    if (current == m_services.end() || current->second != channel)
        return;
    auto list = displays.peek();
    auto entry = std::ranges::find(list, display, &ExternalDisplay::id);
    if (entry == list.end())
        return;
    // An answer keeps the channel and only updates the listed level.
    if (level) {
        entry->brightness = std::clamp(*level, 0.0, 1.0);
        displays = std::move(list);
        return;
    }
    // No answer: the channel is dropped and the display switches to software dimming at the level
    // it already lists.
    m_services.erase(current);
    entry->supportsDDC = false;
    // The level is copied before `list` is moved away.
    const double brightness = entry->brightness;
    displays = std::move(list);
    applyOverlay(brightness, display);
}

void DisplayController::setBrightness(double level, uint32_t display)
{
    // NaN or infinity is ignored and nothing is stored.
    if (!std::isfinite(level))
        return;
    // For example 1.2 becomes 1 and -0.3 becomes 0.
    level = std::clamp(level, 0.0, 1.0);
    auto list = displays.peek();
    auto entry = std::ranges::find(list, display, &ExternalDisplay::id);
    // A display that is not listed gets no write and no stored level.
    if (entry == list.end())
        return;
    entry->brightness = level;
    displays = std::move(list);
    if (auto channel = m_services.find(display); channel != m_services.end())
        channel->second->writeBrightness(level);
    else
        applyOverlay(level, display);
    // Other displays' entries stay as stored, whatever their type.
    auto stored = m_platform.defaults.dictionary(brightnessKey).value_or(base::Dictionary {});
    // Only this display's entry is replaced, under its vendor-model-serial key.
    stored[displayKey(display)] = base::Value(level);
    m_platform.defaults.set(brightnessKey, base::Value(std::move(stored)));
}

void DisplayController::applyOverlay(double level, uint32_t display)
{
    // The overlay never goes fully black: a level of 0 gives alpha 0.9, 0.5 gives 0.45, and 0.995
    // gives 0.0045.
    const double dim = (1 - level) * 0.9;
    const auto screens = m_platform.screens.screens();
    auto screen = std::ranges::find(screens, display, &platform::ScreenInfo::number);
    auto existing = m_overlays.find(display);
    // A near-invisible dim at or below 0.005, or a screen that is no longer present, removes any
    // overlay instead of keeping an empty window.
    if (dim <= 0.005 || screen == screens.end()) {
        if (existing != m_overlays.end()) {
            existing->second->orderOut();
            m_overlays.erase(existing);
        }
        return;
    }
    if (existing == m_overlays.end()) {
        ui::WindowOptions options;
        options.styleMask = ui::WindowStyle::borderless;
        // The size is zero here because the frame is set below from the screen.
        options.contentSize = {0, 0};
        options.origin = platform::Point {0, 0};
        options.minSize = {0, 0};
        options.opaque = false;
        options.backgroundColor = ui::Color::black();
        options.hasShadow = false;
        options.ignoresMouseEvents = true;
        options.canBecomeKey = false;
        options.canBecomeMain = false;
        options.level = overlayLevel;
        options.collectionBehavior = ui::CollectionBehavior::canJoinAllSpaces | ui::CollectionBehavior::stationary
            | ui::CollectionBehavior::ignoresCycle | ui::CollectionBehavior::fullScreenAuxiliary;
        options.sharingNone = true;
        existing = m_overlays.emplace(display, std::make_unique<ui::Window>(m_platform, options)).first;
    }
    auto& window = *existing->second;
    // The frame is reset only when the screen's frame differs, so it follows a resolution change.
    if (window.frame() != screen->frame)
        window.setFrame(screen->frame, false);
    window.setAlphaValue(dim);
    // The window is brought to the front only when it is hidden, so a level change alone just
    // changes its alpha.
    if (!window.isVisible())
        window.orderFrontRegardless();
}

void DisplayController::restore()
{
    // Only the overlays are removed; the channels and the stored levels are left as they are.
    for (auto& [id, window] : m_overlays)
        window->orderOut();
    m_overlays.clear();
}

void DisplayController::setBrightnessKeysEnabled(bool enabled)
{
    m_keysEnabled = enabled;
    m_platform.defaults.set(keysKey, base::Value(enabled));
    // The preference is stored before the callback runs, so the callback reads the new value.
    if (onKeysPreferenceChange)
        onKeysPreferenceChange();
}

std::optional<uint32_t> DisplayController::displayUnderCursor() const
{
    const auto pointer = m_platform.screens.mouseLocation();
    for (const auto& screen : m_platform.screens.screens()) {
        if (!screen.frame.contains(pointer))
            continue;
        // The first screen holding the pointer decides, numbered or not.
        if (screen.number == 0)
            return std::nullopt;
        return screen.number;
    }
    // None when the pointer is outside every screen.
    return std::nullopt;
}

bool DisplayController::isExternalUnderCursor() const
{
    const auto id = displayUnderCursor();
    // False for the built-in display, for a screen numbered 0, and for any display that is not
    // listed.
    return id && std::ranges::find(displays.peek(), *id, &ExternalDisplay::id) != displays.peek().end();
}

std::optional<ExternalDisplay> DisplayController::adjustDisplayUnderCursor(double step)
{
    const auto id = displayUnderCursor();
    if (!id)
        return std::nullopt;
    auto entry = std::ranges::find(displays.peek(), *id, &ExternalDisplay::id);
    if (entry == displays.peek().end())
        return std::nullopt;
    // `setBrightness` clamps the sum; for example 0.95 plus a step of 0.1 becomes 1.
    setBrightness(entry->brightness + step, *id);
    // Looked up again in the list that `setBrightness` replaced, so the entry returned carries the
    // clamped level.
    auto after = std::ranges::find(displays.peek(), *id, &ExternalDisplay::id);
    return after == displays.peek().end() ? std::nullopt : std::optional(*after);
}

void DisplayController::waitForChannels() const
{
    // Includes channels that a refresh has already replaced, as long as their queued work keeps
    // them alive.
    for (const auto& weak : m_channelsMade)
        if (auto channel = weak.lock())
            channel->waitUntilIdle();
}

std::vector<DisplayModeOption> DisplayController::modes(uint32_t display) const
{
    std::vector<DisplayModeOption> options;
    for (const auto& mode : m_platform.displayServices.allModes(display)) {
        if (!mode.usableForDesktop)
            continue;
        DisplayModeOption option {mode};
        // Options are equal when their ids are equal; for example, 1920×1080 at 60 Hz and at 144
        // Hz collapse into one option that keeps the 144 Hz mode.
        auto same = std::ranges::find(options, option);
        if (same == options.end())
            options.push_back(option);
        else if (mode.refreshRate > same->mode.refreshRate)
            *same = option;
    }
    // Stable sort: wider first, then taller, then HiDPI before non-HiDPI at the same size;
    // remaining ties keep the system's order.
    std::ranges::stable_sort(options, [](const DisplayModeOption& a, const DisplayModeOption& b) {
        if (a.mode.width != b.mode.width)
            return a.mode.width > b.mode.width;
        if (a.mode.height != b.mode.height)
            return a.mode.height > b.mode.height;
        return a.isHiDPI() && !b.isHiDPI();
    });
    return options;
}

} // namespace irvo
