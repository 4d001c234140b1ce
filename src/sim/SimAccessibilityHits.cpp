/*
 * Resolves hit tests and geometry for windows of the simulated window server. hitElement uses a
 * point's offset below the window's top to pick the toolbar, the title text, the bare title bar or
 * the content. Each part except the bare title bar gets an element made on first use, and
 * partAttribute answers its reads after the same trust and hung checks as other reads. Writes to
 * "AXPosition" and "AXSize" go back to the window server as a new frame.
 */
#include "sim/SimAccessibility.h"
#include "sim/SimAppWindows.h"
#include "sim/SimWindowServer.h"

#include <algorithm>
#include <cmath>

namespace irvo::sim {

using platform::AXElement;
using platform::AXError;
using platform::AXValue;

namespace axhits_detail {

    // About how wide the title bar's text is drawn: a few points per character.
    constexpr double titleCharacterWidth = 7;

    // Counts UTF-8 code points by skipping continuation bytes (10xxxxxx): "Café" is five bytes but
    // four characters.
    size_t characters(const std::string& utf8)
    {
        size_t n = 0;
        for (unsigned char c : utf8)
            n += (c & 0xC0) != 0x80;
        return n;
    }

} // namespace axhits_detail

AXElement SimAccessibility::partElement(uint32_t number, Part part)
{
    // A missing key default-constructs to 0, which no id takes because ids start at 2. Parts draw
    // from the same m_next as addElement, so part ids never collide with node ids.
    auto& id = m_partElements[{number, part}];
    if (!id) {
        id = m_next++;
        m_elementParts[id] = {number, part};
    }
    return {id};
}

// A unified toolbar takes the top of the window; a plain title bar is the
// window's background with its title text in the middle; below is content.
AXElement SimAccessibility::hitElement(uint32_t number, platform::Point point)
{
    const auto params = m_windowServer->params(number);
    const auto& frame = params.frame;
    const double down = point.y - frame.y;
    // The toolbar test comes first, so wherever the toolbar covers the top of the window, a point
    // there is the toolbar rather than the title or the window.
    if (m_appWindows->hasToolbar(number) && down < SimAppWindows::toolbarHeight)
        return partElement(number, Part::toolbar);
    if (down < SimWindowServer::titleBarHeight) {
        // A title of "Café" gives 4 × 7 = 28 points, so the text is hit within 14 points of the
        // frame's middle. An empty title gives 0, and the whole title bar is the window.
        const double width = axhits_detail::titleCharacterWidth * double(axhits_detail::characters(params.title));
        if (width > 0 && std::abs(point.x - frame.midX()) <= width / 2)
            return partElement(number, Part::title);
        return windowElement(number);
    }
    return partElement(number, Part::content);
}

std::optional<int32_t> SimAccessibility::partOwner(AXElement element) const
{
    auto it = m_elementParts.find(element.id);
    if (it == m_elementParts.end() || !m_windowServer)
        return std::nullopt;
    return m_windowServer->ownerPID(it->second.first);
}

std::optional<std::expected<AXValue, AXError>>
SimAccessibility::partAttribute(AXElement element, const std::string& name)
{
    auto it = m_elementParts.find(element.id);
    if (it == m_elementParts.end())
        return std::nullopt;
    const auto [number, part] = it->second;
    const int32_t owner = m_windowServer->ownerPID(number);
    // An owner PID of 0 is refused as an invalid element before the trust and hung checks run.
    if (!owner)
        return std::unexpected(AXError::invalidUIElement);
    if (auto refused = admit(element, owner))
        return std::unexpected(*refused);
    if (name == "AXRole")
        return AXValue(std::string(
            part == Part::title         ? "AXStaticText"
                : part == Part::toolbar ? "AXToolbar"
                                        : "AXTextArea"));
    if (name == "AXWindow" || name == "AXTopLevelUIElement")
        return AXValue(windowElement(number));
    if (name == "AXValue" && part == Part::title)
        return AXValue(m_windowServer->params(number).title);
    return std::unexpected(AXError::noValue);
}

std::optional<AXValue> SimAccessibility::geometryAttribute(uint32_t number, const std::string& name) const
{
    const auto frame = m_windowServer->params(number).frame;
    if (name == "AXPosition")
        return AXValue(frame.origin());
    if (name == "AXSize")
        return AXValue(frame.size());
    // nullopt tells the caller that this name is not a geometry attribute.
    return std::nullopt;
}

// The app moves and resizes as asked, but never below a usable size.
std::optional<std::expected<void, AXError>>
SimAccessibility::setGeometry(uint32_t number, const std::string& name, const AXValue& value)
{
    // nullopt leaves other attribute names to the caller. A matching name with a value of the
    // wrong type gives illegalArgument.
    if (name != "AXPosition" && name != "AXSize")
        return std::nullopt;
    auto frame = m_windowServer->params(number).frame;
    if (const auto* p = std::get_if<platform::Point>(&value); p && name == "AXPosition") {
        frame.x = p->x;
        frame.y = p->y;
    } else if (const auto* s = std::get_if<platform::Size>(&value); s && name == "AXSize") {
        // A request of 80 × 200 becomes 120 × 200; a position is never clamped.
        frame.width = std::max(s->width, 120.0);
        frame.height = std::max(s->height, 60.0);
    } else {
        return std::unexpected(AXError::illegalArgument);
    }
    m_windowServer->setFrame(number, frame);
    return std::expected<void, AXError>();
}

} // namespace irvo::sim
