#pragma once

#include "siri/VoiceStream.h"

#include <filesystem>
#include <memory>
#include <variant>

namespace irvo::base {
class Clock;
}

namespace irvo {

// Which audio drives the drop: a voice file (played, or silent with `muted`,
// its levels driving the drop either way), the default microphone, or levels
// that another component feeds in.
class SiriGlassAudio {
public:
    // Levels pushed from outside, into a stream the feed owns for its life.
    class Feed {
    public:
        explicit Feed(base::Clock& clock);
        Feed(const Feed&) = delete;
        Feed& operator=(const Feed&) = delete;

        VoiceStream& stream() { return m_stream; }
        // Queued at the host clock's current time.
        void send(const SiriGlassLevels& levels);
        void send(const platform::AudioPCMBuffer& buffer);

    private:
        base::Clock& m_clock;
        VoiceStream m_stream;
    };

    struct File {
        std::filesystem::path url;
        bool muted = false;
        bool operator==(const File&) const = default;
    };
    struct Microphone {
        bool operator==(const Microphone&) const = default;
    };
    struct FeedSource {
        bool operator==(const FeedSource&) const = default;
    };
    using Source = std::variant<File, Microphone, FeedSource>;

    static SiriGlassAudio file(std::filesystem::path url, bool muted = false);
    static const SiriGlassAudio microphone;
    static SiriGlassAudio feed(std::shared_ptr<Feed> feed);

    const Source& source() const { return m_source; }
    const std::shared_ptr<Feed>& feedObject() const { return m_feed; }
    // Whether the drop may decide by itself that the speaker has finished;
    // with a feed, the feeder decides.
    bool listensLikeSiri() const { return !std::holds_alternative<FeedSource>(m_source); }

    // Same source, and the same feed object (or none).
    bool operator==(const SiriGlassAudio&) const = default;

private:
    SiriGlassAudio(Source source, std::shared_ptr<Feed> feed)
        : m_source(std::move(source))
        , m_feed(std::move(feed))
    {
    }

    Source m_source;
    std::shared_ptr<Feed> m_feed;
};

} // namespace irvo
