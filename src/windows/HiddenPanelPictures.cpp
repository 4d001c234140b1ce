/*
 * Frees the thumbnails a hidden card panel still holds when a cache sweep asks, and reports the
 * bytes released; the registration in the class calls letGo, and hidden() stamps the epoch that
 * letGo compares with.
 */
#include "windows/HiddenPanelPictures.h"

#include "appkit/Panel.h"
#include "platform/ScreenCapture.h"

namespace irvo {

HiddenPanelPictures::HiddenPanelPictures(
    Thumbnails& thumbnails, const std::unique_ptr<ui::Panel>& panel, std::function<bool()> inUse)
    : m_thumbnails(thumbnails)
    , m_panel(panel)
    , m_inUse(std::move(inUse))
{
}

size_t HiddenPanelPictures::letGo(uint64_t usedBefore)
{
    // Nothing goes while the panel was hidden at or after the sweep's mark, is on screen, or its
    // owner still needs it.
    if (m_hiddenAt >= usedBefore || (m_panel && m_panel->isVisible()) || (m_inUse && m_inUse()))
        return 0;
    size_t bytes = 0;
    // Bytes are counted before the map is cleared; entries without pixels add nothing.
    for (const auto& [number, picture] : m_thumbnails.peek())
        bytes += picture.pixels ? picture.pixels->byteCount() : 0;
    if (!m_thumbnails.peek().empty())
        m_thumbnails.set({});
    // The cards of the last showing go with the rebuild.
    if (m_panel && m_panel->host() && m_panel->host()->needsUpdate())
        m_panel->host()->update();
    return bytes;
}

} // namespace irvo
