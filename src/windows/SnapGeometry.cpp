/*
 * Maps pointer positions to snap zones and zones to frames, and reads and writes other apps'
 * window frames through Accessibility. Screen frames have a bottom-left origin, while
 * Accessibility positions are measured down from the top of the primary screen, so every
 * conversion goes through the top of the first screen in the list. Hit testing finds the element
 * under a point, skips this app's own process and climbs to a standard window. titleBarWindow also
 * requires the point to lie close below that window's top edge, and place writes position, size,
 * then position again.
 */
#include "windows/SnapGeometry.h"

#include "platform/Platform.h"
#include "platform/Workspace.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace irvo {

using platform::AXElement;
using platform::Point;
using platform::Rect;
using platform::ScreenInfo;

namespace snap_geometry_detail {

    // Used by zone to tell an outer edge from a border shared with another screen.
    bool anyScreenContains(const std::vector<ScreenInfo>& screens, Point p)
    {
        return std::any_of(
            screens.begin(), screens.end(), [p](const ScreenInfo& s) { return platform::mouseInRect(p, s.frame); });
    }

    // Gives nullopt when the Accessibility call failed or the value holds another type.
    template <class T> std::optional<T> as(const std::expected<platform::AXValue, platform::AXError>& value)
    {
        if (!value)
            return std::nullopt;
        if (const T* v = std::get_if<T>(&*value))
            return *v;
        return std::nullopt;
    }

    // Screens must not be empty; every caller checks that before coming here.
    double primaryTop(const std::vector<ScreenInfo>& screens) { return screens.front().frame.maxY(); }

    // The element under `p` of another process, asked with a short time-out.
    std::optional<AXElement> hit(platform::Platform& platform, const std::vector<ScreenInfo>& screens, Point p)
    {
        auto& ax = platform.accessibility;
        const auto systemWide = ax.systemWide();
        // The time-out keeps a hit test against an app that does not answer from blocking for
        // long.
        ax.setMessagingTimeout(systemWide, SnapGeometry::hitTimeout);
        // Flips y to top-left: on a primary screen 1080 tall, a pointer at y 1000 is asked at 80.
        auto element = ax.elementAtPosition(systemWide, float(p.x), float(primaryTop(screens) - p.y));
        if (!element)
            return std::nullopt;
        // Elements of this app's own process never count as targets; a pid that cannot be read
        // excludes nothing.
        auto pid = ax.pid(*element);
        if (pid && *pid == platform.workspace.currentApplication().processIdentifier)
            return std::nullopt;
        return *element;
    }

    std::optional<AXElement> standardWindow(platform::Platform& platform, AXElement element)
    {
        auto& ax = platform.accessibility;
        // An element that reports an owning window climbs to it; one without the attribute, such
        // as a window itself, stands as its own window, and an owner of another type gives
        // nothing.
        auto owner = ax.copyAttribute(element, "AXWindow");
        std::optional<AXElement> window = owner ? as<AXElement>(owner) : element;
        if (!window)
            return std::nullopt;
        // A missing subrole or any subrole other than a standard window gives nothing.
        if (as<std::string>(ax.copyAttribute(*window, "AXSubrole")) != "AXStandardWindow")
            return std::nullopt;
        return window;
    }

} // namespace snap_geometry_detail

namespace sgd = snap_geometry_detail;

// The first screen in list order whose frame holds p wins; a point off every screen gives nullopt.
std::optional<ScreenInfo> SnapGeometry::screen(const std::vector<ScreenInfo>& screens, Point p)
{
    for (const auto& s : screens)
        if (platform::mouseInRect(p, s.frame))
            return s;
    return std::nullopt;
}

std::optional<SnapGeometry::Zone> SnapGeometry::zone(const std::vector<ScreenInfo>& screens, Point p)
{
    auto s = screen(screens, p);
    if (!s)
        return std::nullopt;
    const Rect f = s->frame;
    // The corner band grows with the screen's height but never beyond maxBand.
    const double band = std::min(f.height * bandShare, maxBand);
    // An edge that borders another screen is no edge: the pointer crosses it.
    const bool left = p.x - f.minX() <= leftReach && !sgd::anyScreenContains(screens, {p.x - probe, p.y});
    const bool right = f.maxX() - p.x <= rightReach && !sgd::anyScreenContains(screens, {p.x + probe, p.y});
    const bool top = f.maxY() - p.y <= topReach && !sgd::anyScreenContains(screens, {p.x, p.y + probe});
    const bool nearTop = f.maxY() - p.y <= band;
    const bool nearBottom = p.y - f.minY() <= band;
    // Side edges come before the top, and near the top or bottom they become corners, top checked
    // first; the top edge alone maximizes.
    if (left)
        return nearTop ? Zone::topLeft : nearBottom ? Zone::bottomLeft : Zone::left;
    if (right)
        return nearTop ? Zone::topRight : nearBottom ? Zone::bottomRight : Zone::right;
    if (top)
        return Zone::maximize;
    // The middle of a screen, or a point near only its bottom edge, gives no zone.
    return std::nullopt;
}

Rect SnapGeometry::frame(Zone zone, const ScreenInfo& screen, std::optional<Rect> windowFrame)
{
    const Rect v = screen.visibleFrame;
    const double W = v.width, H = v.height;
    // Example: a visible frame of 1440 by 875 gives halfW 720, halfH 438 (437.5 rounded) and third
    // 480. The center third takes W - 2 * third and the two-thirds zones W - third, so the pieces
    // always fill W exactly: W 1000 gives 333, 334 and 667.
    const double halfW = std::round(W * 0.5), halfH = std::round(H * 0.5), third = std::round(W / 3);
    switch (zone) {
    case Zone::left:
        return {v.minX(), v.minY(), halfW, H};
    case Zone::right:
        return {v.maxX() - halfW, v.minY(), halfW, H};
    case Zone::maximize:
        return {v.minX(), v.minY(), W, H};
    case Zone::topLeft:
        return {v.minX(), v.maxY() - halfH, halfW, halfH};
    case Zone::topRight:
        return {v.maxX() - halfW, v.maxY() - halfH, halfW, halfH};
    case Zone::bottomLeft:
        return {v.minX(), v.minY(), halfW, halfH};
    case Zone::bottomRight:
        return {v.maxX() - halfW, v.minY(), halfW, halfH};
    case Zone::topHalf:
        return {v.minX(), v.maxY() - halfH, W, halfH};
    case Zone::bottomHalf:
        return {v.minX(), v.minY(), W, halfH};
    case Zone::leftThird:
        return {v.minX(), v.minY(), third, H};
    case Zone::centerThird:
        return {v.minX() + third, v.minY(), W - 2 * third, H};
    case Zone::rightThird:
        return {v.maxX() - third, v.minY(), third, H};
    case Zone::leftTwoThirds:
        return {v.minX(), v.minY(), W - third, H};
    case Zone::rightTwoThirds:
        return {v.minX() + third, v.minY(), W - third, H};
    case Zone::center:
        break;
    }
    // Centered keeps the window's own size, cut to the visible frame, or takes 60% by 70% of that
    // frame when the size is unknown, then rounds through integral().
    const double width = std::min(windowFrame ? windowFrame->width : W * 0.6, W);
    const double height = std::min(windowFrame ? windowFrame->height : H * 0.7, H);
    return Rect(v.midX() - width / 2, v.midY() - height / 2, width, height).integral();
}

std::optional<ScreenInfo> SnapGeometry::screen(const std::vector<ScreenInfo>& screens, const Rect& frame)
{
    // With one screen or none there is nothing to compare.
    if (screens.size() <= 1)
        return screens.empty() ? std::nullopt : std::optional(screens.front());
    const ScreenInfo* best = &screens.front();
    // Starting below zero lets the first screen win when no screen scores higher; a tie keeps the
    // earlier screen.
    double bestArea = -1;
    for (const auto& s : screens) {
        const Rect shared = s.frame.intersection(frame);
        const double area = shared.width * shared.height;
        if (area > bestArea) {
            best = &s;
            bestArea = area;
        }
    }
    return *best;
}

std::optional<Point> SnapGeometry::position(platform::Platform& platform, AXElement window)
{
    return sgd::as<Point>(platform.accessibility.copyAttribute(window, "AXPosition"));
}

std::optional<Rect> SnapGeometry::frame(platform::Platform& platform, AXElement window)
{
    auto origin = position(platform, window);
    if (!origin)
        return std::nullopt;
    const auto screens = platform.screens.screens();
    if (screens.empty())
        return std::nullopt;
    auto size = sgd::as<platform::Size>(platform.accessibility.copyAttribute(window, "AXSize"));
    if (!size)
        return std::nullopt;
    // Example: primary top 1080, position y 100 and height 500 give a bottom-left rect with minY
    // 480.
    return Rect(origin->x, sgd::primaryTop(screens) - origin->y - size->height, size->width, size->height);
}

// Position, size, then the position again: a window that had to move to fit
// its new size on screen ends up where it was asked to.
void SnapGeometry::place(platform::Platform& platform, AXElement window, const Rect& rect)
{
    const auto screens = platform.screens.screens();
    if (screens.empty())
        return;
    auto& ax = platform.accessibility;
    // The rect's top edge becomes the Accessibility y: primary top 1080 and maxY 1000 give 80.
    const Point origin {rect.minX(), sgd::primaryTop(screens) - rect.maxY()};
    (void)ax.setAttributeValue(window, "AXPosition", origin);
    (void)ax.setAttributeValue(window, "AXSize", platform::Size {rect.width, rect.height});
    (void)ax.setAttributeValue(window, "AXPosition", origin);
}

std::optional<AXElement> SnapGeometry::window(platform::Platform& platform, Point p)
{
    const auto screens = platform.screens.screens();
    if (screens.empty())
        return std::nullopt;
    // Nothing is found when no screen is known or the hit is not inside a standard window.
    auto element = sgd::hit(platform, screens, p);
    return element ? sgd::standardWindow(platform, *element) : std::nullopt;
}

std::optional<AXElement> SnapGeometry::titleBarWindow(platform::Platform& platform, Point p)
{
    const auto screens = platform.screens.screens();
    if (screens.empty())
        return std::nullopt;
    auto element = sgd::hit(platform, screens, p);
    if (!element)
        return std::nullopt;
    // A missing role reads as empty and fails the check below.
    const std::string role
        = sgd::as<std::string>(platform.accessibility.copyAttribute(*element, "AXRole")).value_or("");
    // Only a hit on the window itself, a toolbar or static text counts as a title-bar press.
    if (role != "AXWindow" && role != "AXToolbar" && role != "AXStaticText")
        return std::nullopt;
    // Hit-tests again through window() to get the standard window and its frame; a failure at
    // either step gives nothing.
    auto found = window(platform, p);
    auto windowFrame = found ? frame(platform, *found) : std::nullopt;
    if (!windowFrame)
        return std::nullopt;
    const double limit = role == "AXToolbar" ? toolbarLimit : titleBarLimit;
    // The point must lie within the limit below the window's top, which is toolbarLimit for
    // toolbars: with maxY 900, a point at y 880 is 20 below and passes when the limit is at least
    // 20.
    return windowFrame->maxY() - p.y <= limit ? found : std::nullopt;
}

} // namespace irvo
