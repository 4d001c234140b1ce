/*
 * Finds and caches cover art for the current track. loadArtwork tries the cache by track ID first.
 * It then uses an embed lookup for IDs of the form spotify:kind:id, or otherwise a store search by
 * artist and title. fetch runs a two-step chain: it resolves an image address, then downloads and
 * decodes the image. store caches the result and shows it only if the requested track is still
 * current. Callbacks hold weak references, so a player or loader that is gone ends the chain
 * quietly.
 */
#include "base/Json.h"
#include "media/ArtworkLoader.h"
#include "media/MediaPlayer.h"
#include "net/HttpClient.h"
#include "ui/ImageDecoder.h"

#include <algorithm>

namespace irvo {

// The parts of addresses that come from outside (a notification any process
// may post, a page's address): anything else could change the path or the
// query of the request.
bool MediaPlayer::isSafeID(const std::string& part)
{
    if (part.empty() || part.size() > 64)
        return false;
    return std::ranges::all_of(part, [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

namespace media_artwork_detail {

    // Splits on `separator` and drops empty pieces: "a::b:" gives ["a", "b"]. Looping while start
    // equals the size lets the last piece be taken.
    std::vector<std::string> nonEmptyParts(const std::string& text, char separator)
    {
        std::vector<std::string> parts;
        size_t start = 0;
        while (start <= text.size()) {
            size_t end = text.find(separator, start);
            if (end == std::string::npos)
                end = text.size();
            if (end > start)
                parts.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return parts;
    }

    std::string replacedAll(std::string text, const std::string& from, const std::string& to)
    {
        // The search resumes after the inserted text, so a replacement that contains `from` is not
        // replaced again.
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
        return text;
    }

    // A JSON object's text member; none when the body is no JSON object or
    // the member is missing or of another type.
    std::optional<std::string> embedThumbnail(const std::string& body)
    {
        auto json = base::parseJsonObject(body).value_or(base::Json());
        if (!json.is_object() || !json.contains("thumbnail_url") || !json["thumbnail_url"].is_string())
            return std::nullopt;
        return json["thumbnail_url"].get<std::string>();
    }

    std::optional<std::string> searchArtworkURL(const std::string& body)
    {
        auto json = base::parseJsonObject(body).value_or(base::Json());
        if (!json.is_object() || !json.contains("results") || !json["results"].is_array() || json["results"].empty())
            return std::nullopt;
        const auto& first = json["results"][0];
        if (!first.is_object() || !first.contains("artworkUrl100") || !first["artworkUrl100"].is_string())
            return std::nullopt;
        // Only the first result is used, with its size part rewritten: ".../100x100bb.jpg" becomes
        // ".../300x300bb.jpg", and an address without it comes back unchanged.
        return replacedAll(first["artworkUrl100"].get<std::string>(), "100x100", "300x300");
    }

} // namespace media_artwork_detail

void MediaPlayer::loadArtwork(const Track& forTrack, bool keepCurrent)
{
    using namespace media_artwork_detail;
    if (auto cached = m_artworkCache.find(forTrack.id)) {
        artwork.set(*cached);
        return;
    }
    // Unless the caller asked to keep the old cover while the new one loads, it is cleared.
    if (!keepCurrent)
        artwork.set(ui::Bitmap());
    if (!m_artworkLoader)
        return;
    const auto parts = nonEmptyParts(forTrack.id, ':');
    // "spotify:track:abc" gives three parts, so the embed endpoint is asked about the web host's
    // /track/abc page, percent-encoded into the query. Both parts must pass isSafeID.
    if (forTrack.id.starts_with("spotify:") && parts.size() == 3 && isSafeID(parts[1]) && isSafeID(parts[2])) {
        const auto& web = m_artworkLoader->hosts().web;
        const std::string inner = "https://" + web + "/" + parts[1] + "/" + parts[2];
        const std::string url = "https://" + web + "/oembed?url=" + net::percentEncoded(inner);
        // Held weakly, so a pending step does not keep the loader alive; if the loader is gone,
        // the step reports none.
        std::weak_ptr<ArtworkLoader> loader = m_artworkLoader;
        fetch(forTrack.id, forTrack.id, [loader, url](std::function<void(std::optional<std::string>)> done) {
            auto client = loader.lock();
            if (!client)
                return done(std::nullopt);
            client->get(
                url, [done](std::optional<std::string> body) { done(body ? embedThumbnail(*body) : std::nullopt); });
        });
        return;
    }
    // A track without an artist gets no search and keeps no cover, or keeps the one it was told to
    // keep.
    if (!forTrack.artist.empty())
        searchArtwork(forTrack.artist, forTrack.title, forTrack.id);
}

void MediaPlayer::searchArtwork(const std::string& artist, const std::string& title, const std::string& trackID)
{
    using namespace media_artwork_detail;
    if (!m_artworkLoader)
        return;
    const std::string url = "https://" + m_artworkLoader->hosts().store
        + "/search?term=" + net::percentEncoded(artist + " " + title) + "&entity=song&limit=1";
    std::weak_ptr<ArtworkLoader> loader = m_artworkLoader;
    fetch(
        "search:" + artist + "|" + title, trackID, [loader, url](std::function<void(std::optional<std::string>)> done) {
            auto client = loader.lock();
            if (!client)
                return done(std::nullopt);
            client->get(
                url, [done](std::optional<std::string> body) { done(body ? searchArtworkURL(*body) : std::nullopt); });
        });
}

void MediaPlayer::fetch(const std::string& key, const std::string& trackID, ImageURLStep imageURL)
{
    if (m_artworkCache.contains(key)) {
        auto cached = m_artworkCache.find(key);
        // A cached cover is shown only if its track is still current; find also marks the entry as
        // recently used.
        if (track.peek() && track.peek()->id == trackID)
            artwork.set(*cached);
        return;
    }
    std::weak_ptr<MediaPlayer> weak = weak_from_this();
    // A missing address, player or loader ends the chain without touching the artwork.
    imageURL([weak, key, trackID](std::optional<std::string> address) {
        auto self = weak.lock();
        if (!self || !address || !self->m_artworkLoader)
            return;
        self->m_artworkLoader->get(*address, [weak, key, trackID](std::optional<std::string> body) {
            auto self = weak.lock();
            if (!self || !body)
                return;
            // A body that is not a PNG or JPEG within the limit is dropped uncached, so a later
            // request tries again.
            if (auto image = ui::ImageDecoder::decode(*body))
                self->store(key, trackID, std::move(*image));
        });
    });
}

void MediaPlayer::store(const std::string& key, const std::string& trackID, ui::Bitmap image)
{
    // The image is cached even if the track has changed. An empty trackID shows it while the
    // poll's track, whose ID is empty, is current.
    m_artworkCache.insert(key, image);
    // An answer for a track that is gone only fills the cache.
    if (track.peek() && track.peek()->id == trackID)
        artwork.set(std::move(image));
}

} // namespace irvo
