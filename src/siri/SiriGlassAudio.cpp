/*
 * Builds the three audio sources and forwards fed levels or PCM buffers into the feed's
 * `VoiceStream`, each stamped with the clock's uptime in seconds.
 */
#include "siri/SiriGlassAudio.h"

#include "base/Clock.h"

namespace irvo {

SiriGlassAudio::Feed::Feed(base::Clock& clock)
    : m_clock(clock)
{
}

void SiriGlassAudio::Feed::send(const SiriGlassLevels& levels)
{
    m_stream.push(levels, base::toSeconds(m_clock.uptime()));
}

void SiriGlassAudio::Feed::send(const platform::AudioPCMBuffer& buffer)
{
    m_stream.analyze(buffer, base::toSeconds(m_clock.uptime()));
}

SiriGlassAudio SiriGlassAudio::file(std::filesystem::path url, bool muted)
{
    return SiriGlassAudio(File {std::move(url), muted}, nullptr);
}

// The shared microphone source carries no feed object.
const SiriGlassAudio SiriGlassAudio::microphone {Microphone {}, nullptr};

SiriGlassAudio SiriGlassAudio::feed(std::shared_ptr<Feed> feed)
{
    return SiriGlassAudio(FeedSource {}, std::move(feed));
}

} // namespace irvo
