/*
 * Finds and drives a player's or a browser's progress slider through the Accessibility API.
 * walkSliders is a depth- and count-limited depth-first walk that reports each slider whose
 * maximum is above 1. seek scores those sliders against the track's length, retries a few times,
 * and caches the winner under a process-wide mutex so later seeks skip the walk. browserVideo
 * walks a browser's windows to pick the most likely video slider and returns its value and
 * maximum. dump logs role counts and slider details for support; cachedProcess, searches and
 * forget read or reset the shared cache.
 */
#include "media/MediaSlider.h"

#include "app/SupportLog.h"
#include "base/Clock.h"
#include "base/Text.h"
#include "platform/Platform.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace irvo {

using platform::AXElement;
using platform::AXValue;

namespace media_slider_detail {

    // Keyed by both the Accessibility object and the pid, so a different platform instance or
    // process never reuses a cached element.
    struct Cached {
        const platform::Accessibility* ax = nullptr;
        int32_t pid = 0;
        AXElement element;
    };

    // One per process; the mutex guards both the cached slider and the search counter.
    struct Shared {
        std::mutex lock;
        std::optional<Cached> cached;
        int searches = 0;
    };

    Shared& shared()
    {
        // A function-local static is initialized once, even when threads race to reach it first.
        static Shared s;
        return s;
    }

    // On the tests' virtual clock a wait moves time on instead of blocking.
    void pause(base::Clock& clock, double seconds)
    {
        // On ManualClock the wait advances virtual time, so tests do not sleep.
        if (auto* manual = dynamic_cast<base::ManualClock*>(&clock))
            manual->advance(base::seconds(seconds));
        else
            std::this_thread::sleep_for(base::seconds(seconds));
    }

    std::vector<AXElement> children(platform::Accessibility& ax, AXElement element)
    {
        auto list = ax.copyElements(element, "AXChildren");
        // A failed read counts as no children, which ends the walk on that branch.
        return list ? std::move(*list) : std::vector<AXElement> {};
    }

    std::string decimal(double value)
    {
        char buffer[32];
        auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
        return error == std::errc() ? std::string(buffer, end) : std::string("?");
    }

    std::string valueText(const AXValue& value)
    {
        if (const auto* d = std::get_if<double>(&value))
            return decimal(*d);
        if (const auto* s = std::get_if<std::string>(&value))
            return *s;
        if (const auto* b = std::get_if<bool>(&value))
            return *b ? "true" : "false";
        return "?";
    }

    int code(const std::expected<void, platform::AXError>& result)
    {
        // 0 on success, otherwise the AXError's numeric value for the log.
        return result ? 0 : static_cast<int>(result.error());
    }

    bool namesProgress(const std::string& description)
    {
        // The match is a case-insensitive substring search, so "Seek bar" counts.
        const std::string lower = base::lowercased(description);
        return std::ranges::any_of(
            std::initializer_list<const char*> {"seek", "ara", "ilerleme", "progress"},
            [&](const char* word) { return lower.find(word) != std::string::npos; });
    }

} // namespace media_slider_detail

// An attribute of another type counts as missing, just like a failed read.
std::optional<std::string> MediaSlider::text(platform::Accessibility& ax, AXElement element, const char* name)
{
    auto value = ax.copyAttribute(element, name);
    if (!value)
        return std::nullopt;
    if (const auto* s = std::get_if<std::string>(&*value))
        return *s;
    return std::nullopt;
}

std::optional<double> MediaSlider::number(platform::Accessibility& ax, AXElement element, const char* name)
{
    auto value = ax.copyAttribute(element, name);
    if (!value)
        return std::nullopt;
    if (const auto* d = std::get_if<double>(&*value))
        return *d;
    return std::nullopt;
}

template <class Visit> void MediaSlider::walkSliders(platform::Accessibility& ax, AXElement root, Visit visit)
{
    // The counter is shared by the whole walk, so at most maxElements - 1 elements are examined;
    // depth beyond maxDepth ends that branch only. A maximum of 1 or less, as in a 0…1 range, is
    // not reported.
    int entered = 0;
    std::function<void(AXElement, int)> walk = [&](AXElement element, int depth) {
        if (depth > maxDepth || ++entered >= maxElements)
            return;
        if (text(ax, element, "AXRole") == "AXSlider")
            if (auto maximum = number(ax, element, "AXMaxValue"); maximum && *maximum > 1)
                visit(element, *maximum);
        for (AXElement child : media_slider_detail::children(ax, element))
            walk(child, depth + 1);
    };
    walk(root, 0);
}

bool MediaSlider::set(platform::Accessibility& ax, AXElement slider, double fraction)
{
    // A missing minimum or maximum defaults to 0 or 1; fraction 0.25 on 0…300000 sets 75000.
    const double minimum = number(ax, slider, "AXMinValue").value_or(0);
    const double maximum = number(ax, slider, "AXMaxValue").value_or(1);
    return ax.setAttributeValue(slider, "AXValue", AXValue(minimum + fraction * (maximum - minimum))).has_value();
}

bool MediaSlider::seek(platform::Platform& platform, int32_t pid, double fraction, double duration)
{
    auto& ax = platform.accessibility;
    auto& s = media_slider_detail::shared();
    std::lock_guard lock(s.lock);
    // The cache is used only for the same Accessibility object and pid, and only if setting it
    // works; a failed set falls through to a new search. The lock is held throughout, so
    // concurrent seeks wait.
    if (s.cached && s.cached->ax == &ax && s.cached->pid == pid && set(ax, s.cached->element, fraction))
        return true;

    const AXElement app = ax.application(pid);
    ax.setMessagingTimeout(app, timeout);
    (void)ax.setAttributeValue(app, "AXManualAccessibility", AXValue(true));
    std::optional<AXElement> best;
    // Runs at most retries + 1 walks, waiting retryWait before each repeat and stopping once a
    // slider is found.
    for (int attempt = 0; attempt <= retries && !best; ++attempt) {
        if (attempt > 0)
            media_slider_detail::pause(platform.clock, retryWait);
        ++s.searches;
        double bestScore = 0;
        walkSliders(ax, app, [&](AXElement slider, double maximum) {
            // A length in seconds or in milliseconds: whichever reading fits better.
            const double score = std::min(std::abs(maximum - duration * 1000) / 1000, std::abs(maximum - duration));
            if (!best || score < bestScore) {
                best = slider;
                bestScore = score;
            }
        });
    }
    if (!best)
        return false;
    // The winner is cached before it is set, so a failed set here is retried through a fresh
    // search on the next call.
    s.cached = media_slider_detail::Cached {&ax, pid, *best};
    return set(ax, *best, fraction);
}

std::optional<std::pair<double, double>> MediaSlider::browserVideo(platform::Accessibility& ax, int32_t pid)
{
    const AXElement app = ax.application(pid);
    ax.setMessagingTimeout(app, timeout);
    auto windows = ax.copyElements(app, "AXWindows");
    if (!windows || windows->empty())
        return std::nullopt;
    struct Candidate {
        double value = 0;
        double maximum = 0;
        bool named = false;
    };
    std::optional<Candidate> best;
    int entered = 0;
    std::function<void(AXElement, int)> walk = [&](AXElement element, int depth) {
        // The element budget is shared across all windows, so early windows can use it up.
        if (depth > videoMaxDepth || ++entered >= videoMaxElements)
            return;
        if (text(ax, element, "AXRole") == "AXSlider") {
            auto maximum = number(ax, element, "AXMaxValue");
            // The value is read only when the maximum is above 1; a value above the maximum rules
            // the slider out.
            auto value = maximum && *maximum > 1 ? number(ax, element, "AXValue") : std::nullopt;
            if (value && *value <= *maximum) {
                const Candidate c {
                    *value, *maximum,
                    media_slider_detail::namesProgress(text(ax, element, "AXDescription").value_or(""))};
                // A slider whose description names progress beats one that does not; after that
                // the larger maximum wins, and an equal candidate keeps the earlier one.
                if (!best || (c.named && !best->named) || (c.named == best->named && c.maximum > best->maximum))
                    best = c;
            }
        }
        for (AXElement child : media_slider_detail::children(ax, element))
            walk(child, depth + 1);
    };
    for (AXElement window : *windows)
        walk(window, 0);
    if (!best)
        return std::nullopt;
    // Both are in the slider's own units: value first, then maximum.
    return std::pair(best->value, best->maximum);
}

void MediaSlider::dump(platform::Platform& platform, int32_t pid)
{
    auto& ax = platform.accessibility;
    const AXElement app = ax.application(pid);
    ax.setMessagingTimeout(app, timeout);
    // The result codes of both attempts to switch on accessibility are logged.
    const int manual = media_slider_detail::code(ax.setAttributeValue(app, "AXManualAccessibility", AXValue(true)));
    const int enhanced = media_slider_detail::code(ax.setAttributeValue(app, "AXEnhancedUserInterface", AXValue(true)));
    // The app builds its tree once asked to; give it time.
    media_slider_detail::pause(platform.clock, dumpWait);

    std::map<std::string, int> roles;
    int counted = 0;
    std::function<void(AXElement, int)> count = [&](AXElement element, int depth) {
        // Counts at most maxElements elements and goes no deeper than maxDepth.
        if (depth > maxDepth || counted > maxElements - 1)
            return;
        ++roles[text(ax, element, "AXRole").value_or("?")];
        ++counted;
        for (AXElement child : media_slider_detail::children(ax, element))
            count(child, depth + 1);
    };
    count(app, 0);
    std::vector<std::pair<std::string, int>> ranked(roles.begin(), roles.end());
    // Sorted by count, highest first; the stable sort keeps equal counts in the map's alphabetical
    // order, and only the first 15 are logged.
    std::ranges::stable_sort(ranked, [](const auto& a, const auto& b) { return a.second > b.second; });
    std::string line = "AX (" + std::to_string(pid) + ") manual=" + std::to_string(manual)
        + " enhanced=" + std::to_string(enhanced) + " roller: ";
    for (size_t i = 0; i < ranked.size() && i < 15; ++i)
        line += (i ? " " : "") + ranked[i].first + "=" + std::to_string(ranked[i].second);
    SupportLog::log("ada", line);

    std::vector<std::string> sliders;
    // Each reported slider is logged with its description, value, maximum, whether its value can
    // be set, and its actions.
    walkSliders(ax, app, [&](AXElement slider, double maximum) {
        auto value = ax.copyAttribute(slider, "AXValue");
        auto settable = ax.isAttributeSettable(slider, "AXValue");
        auto actions = ax.copyActionNames(slider);
        std::string names;
        for (const auto& name : actions ? *actions : std::vector<std::string> {})
            names += (names.empty() ? "\"" : ", \"") + name + "\"";
        sliders.push_back(
            "slider desc=" + text(ax, slider, "AXDescription").value_or("-") + " value="
            + (value ? media_slider_detail::valueText(*value) : "-") + " max=" + media_slider_detail::decimal(maximum)
            + " settable=" + (settable && *settable ? "true" : "false") + " actions=[" + names + "]");
    });
    std::string list;
    for (const auto& s : sliders)
        list += (list.empty() ? "" : " | ") + s;
    SupportLog::log("ada", "Kaydırıcılar (" + std::to_string(pid) + "): " + (list.empty() ? "yok" : list));
}

std::optional<int32_t> MediaSlider::cachedProcess()
{
    auto& s = media_slider_detail::shared();
    std::lock_guard lock(s.lock);
    // The pid of the cached slider, or none before any successful search.
    return s.cached ? std::optional(s.cached->pid) : std::nullopt;
}

int MediaSlider::searches()
{
    auto& s = media_slider_detail::shared();
    std::lock_guard lock(s.lock);
    return s.searches;
}

void MediaSlider::forget()
{
    auto& s = media_slider_detail::shared();
    std::lock_guard lock(s.lock);
    // Makes the next seek search again.
    s.cached.reset();
}

} // namespace irvo
