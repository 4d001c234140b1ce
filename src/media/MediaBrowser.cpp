/*
 * Reads what a web browser is playing through the accessibility tree. browserTitle picks a window,
 * preferring one whose title names the video site. webURL walks that window for the first web
 * area's address, and both share one deadline. youTubeID pulls a video ID from that address.
 * updateFromBrowser turns the title and ID into the player's track, cover request and play state.
 */
#include "base/Text.h"
#include "media/ArtworkLoader.h"
#include "media/MediaPlayer.h"
#include "media/MediaSlider.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"

#include <functional>

namespace irvo {

using platform::AXElement;

namespace media_browser_detail {

    struct Address {
        std::string host;
        std::string path;
        std::string query;
    };

    // The parts of an absolute address ("scheme://host[:port]/path?query#fragment")
    // that the video lookup reads; none without a scheme and a host.
    std::optional<Address> parse(const std::string& url)
    {
        const auto scheme = url.find("://");
        if (scheme == std::string::npos || scheme == 0)
            return std::nullopt;
        const auto hostStart = scheme + 3;
        const auto hostEnd = url.find_first_of("/?#", hostStart);
        std::string authority
            = url.substr(hostStart, hostEnd == std::string::npos ? std::string::npos : hostEnd - hostStart);
        // The last @ is used, so everything before it counts as user info.
        if (auto at = authority.rfind('@'); at != std::string::npos)
            authority.erase(0, at + 1);
        if (auto colon = authority.find(':'); colon != std::string::npos)
            authority.erase(colon);
        if (authority.empty())
            return std::nullopt;
        Address out {base::lowercased(authority), "", ""};
        if (hostEnd == std::string::npos)
            return out;
        const std::string rest = url.substr(hostEnd);
        // The fragment is cut first, so a ? inside it is not taken for the query.
        const auto fragment = rest.find('#');
        const std::string beforeFragment = rest.substr(0, fragment);
        const auto question = beforeFragment.find('?');
        out.path = beforeFragment.substr(0, question);
        if (question != std::string::npos)
            out.query = beforeFragment.substr(question + 1);
        return out;
    }

    // The site's own domain or one of its subdomains, never a host that
    // merely contains its name.
    bool isOnDomain(const std::string& host, const std::string& domain)
    {
        // With domain "d.com", both "d.com" and "x.d.com" pass, but "xd.com" fails, because the
        // match must start at a dot.
        return host == domain || (host.size() > domain.size() && host.ends_with("." + domain));
    }

    // A deadline on the clock of the walk; once it has passed, every read
    // counts as missing. Each call may wait only for the time left.
    struct Budget {
        platform::Platform& platform;
        base::Duration deadline;
        bool allows(AXElement element) const
        {
            const double left = base::toSeconds(deadline - platform.clock.uptime());
            if (left <= 0)
                return false;
            // Each element's timeout is the time left, capped at browserTimeout, so no reply is
            // awaited past the deadline.
            platform.accessibility.setMessagingTimeout(element, std::min(MediaPlayer::browserTimeout, left));
            return true;
        }
    };

} // namespace media_browser_detail

std::pair<std::string, std::optional<std::string>> MediaPlayer::split(const std::string& text)
{
    std::string rest = text;
    // A leading "(N) " is stripped only when a space follows the parenthesis: "(3) Song - Artist"
    // becomes "Song - Artist".
    if (rest.starts_with("(")) {
        const auto close = rest.find(')');
        if (close != std::string::npos && close + 1 < rest.size() && rest[close + 1] == ' ')
            rest.erase(0, close + 2);
    }
    // The split is at the last " - ", so "A - B - C" gives "A - B" and "C"; without one, the
    // second part is none.
    const auto at = rest.rfind(" - ");
    if (at == std::string::npos)
        return {rest, std::nullopt};
    return {rest.substr(0, at), rest.substr(at + 3)};
}

std::optional<std::string> MediaPlayer::youTubeID(const std::string& url)
{
    auto address = media_browser_detail::parse(url);
    if (!address)
        return std::nullopt;
    std::optional<std::string> id;
    // The short host has the ID as the first path component, so "/abc/def" and "/abc" both give
    // "abc". The main domain and its subdomains carry it in the query.
    if (address->host == videoShortHost) {
        // The first path component: "/ID".
        if (address->path.size() > 1 && address->path[0] == '/')
            id = address->path.substr(1, address->path.find('/', 1) - 1);
    } else if (media_browser_detail::isOnDomain(address->host, videoSiteDomain)) {
        // The first "v=" item wins, so "a=1&v=xyz&v=2" gives "xyz"; an empty "v=" gives an empty
        // ID, which isSafeID refuses.
        for (size_t start = 0; start <= address->query.size();) {
            auto end = address->query.find('&', start);
            if (end == std::string::npos)
                end = address->query.size();
            const std::string item = address->query.substr(start, end - start);
            if (item == "v")
                return std::nullopt; // named, without a value
            if (item.starts_with("v=")) {
                id = item.substr(2);
                break;
            }
            start = end + 1;
        }
    }
    if (!id || !isSafeID(*id))
        return std::nullopt;
    return id;
}

std::optional<std::string> MediaPlayer::webURL(platform::Platform& platform, AXElement window, base::Duration deadline)
{
    auto& ax = platform.accessibility;
    const media_browser_detail::Budget budget {platform, deadline};
    int entered = 0;
    std::function<std::optional<std::string>(AXElement, int)> walk
        = [&](AXElement element, int depth) -> std::optional<std::string> {
        // Depth is capped at 11, and the 400th element entered is refused, so at most 399 are
        // examined; elements past the depth cap are not counted.
        if (depth > 11 || ++entered >= 400 || !budget.allows(element))
            return std::nullopt;
        // The first web area ends its branch with its URL, even when that URL is missing; its
        // children are skipped, but its siblings are still searched.
        if (MediaSlider::text(ax, element, "AXRole") == "AXWebArea")
            return MediaSlider::text(ax, element, "AXURL");
        // Checked again because reading the role may have used up the time, and reading the
        // children then gets a fresh timeout.
        if (!budget.allows(element))
            return std::nullopt;
        auto children = ax.copyElements(element, "AXChildren");
        for (AXElement child : children ? *children : std::vector<AXElement> {})
            if (auto found = walk(child, depth + 1))
                return found;
        return std::nullopt;
    };
    return walk(window, 0);
}

std::pair<std::optional<std::string>, std::optional<std::string>>
MediaPlayer::browserTitle(platform::Platform& platform, int32_t pid)
{
    auto& ax = platform.accessibility;
    // One deadline covers listing windows, reading their titles and the later URL walk.
    const media_browser_detail::Budget budget {platform, platform.clock.uptime() + base::seconds(browserDeadline)};
    const AXElement app = ax.application(pid);
    if (!budget.allows(app))
        return {};
    auto windows = ax.copyElements(app, "AXWindows");
    std::vector<std::pair<AXElement, std::string>> titled;
    for (AXElement window : windows ? *windows : std::vector<AXElement> {}) {
        // Once time runs out, the windows read so far are still used.
        if (!budget.allows(window))
            break;
        if (auto title = MediaSlider::text(ax, window, "AXTitle"); title && !title->empty())
            titled.emplace_back(window, *title);
    }
    if (titled.empty())
        return {};
    auto chosen
        = std::ranges::find_if(titled, [](const auto& w) { return w.second.find("YouTube") != std::string::npos; });
    if (chosen == titled.end())
        chosen = titled.begin();
    // The walk gets what is left of the same deadline.
    return {chosen->second, webURL(platform, chosen->first, budget.deadline)};
}

void MediaPlayer::updateFromBrowser(bool playing)
{
    auto app = runningApp();
    if (!app) {
        clear();
        return;
    }
    const auto now = m_platform.clock.now();
    // The pause start is recorded only when leaving play, and after more than pausedLimit seconds
    // paused the track is cleared.
    if (!playing) {
        m_playingPolls = 0;
        if (!track.peek())
            return;
        if (isPlaying.peek()) {
            isPlaying.set(false);
            lastChange.set(now);
            m_pausedSince = now;
        }
        if (m_pausedSince && base::toSeconds(now - *m_pausedSince) > pausedLimit)
            clear();
        return;
    }
    // A browser must be heard in two polls in a row before it gets a track.
    if (++m_playingPolls == 1 && !track.peek())
        return;
    // Reached on the second playing poll in a row, or on the first when a track is already
    // showing.
    const auto [title, url] = browserTitle(m_platform, app->processIdentifier);
    const std::string name = app->localizedName.value_or("");
    const auto [first, second] = split(title ? *title : name);
    // The track is keyed by window title, so a new title means a new track, and polls with no
    // title all share "web:".
    const std::string id = "web:" + title.value_or("");
    if (!track.peek() || track.peek()->id != id) {
        track.set(Track {id, first, second ? *second : name, 0});
        artwork.set(ui::Bitmap());
        // Only a recognised video ID starts a cover request. Its step hands back the thumbnail
        // address directly, and the key "yt:" plus ID lets a repeated video reuse the cache.
        if (auto video = url ? youTubeID(*url) : std::nullopt; video && m_artworkLoader) {
            const std::string thumbnail
                = "https://" + m_artworkLoader->hosts().thumbnails + "/vi/" + *video + "/mqdefault.jpg";
            fetch("yt:" + *video, id, [thumbnail](std::function<void(std::optional<std::string>)> done) {
                done(thumbnail);
            });
        }
    }
    if (!isPlaying.peek()) {
        isPlaying.set(true);
        lastChange.set(now);
    }
    // Playing again forgets the pause start, so a later pause counts from zero.
    m_pausedSince.reset();
}

} // namespace irvo
