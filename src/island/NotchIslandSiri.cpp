// Siri mode: the overlay watcher, the drop's voice feed, the lens and the
// answer read from the overlay; the onboarding's preview and the demo.
#include "app/SupportLog.h"
#include "appkit/Panel.h"
#include "audio/AudioObject.h"
#include "base/Task.h"
#include "island/NotchIsland.h"
#include "mixer/LevelTap.h"
#include "platform/AudioHardware.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"
#include "siri/MicListener.h"
#include "siri/ScreenLens.h"
#include "siri/SiriWatcher.h"

#include <algorithm>
#include <cmath>

namespace irvo {

namespace islandsiri_detail {
    // Non-finite input such as NaN or infinity reads 0, so a bad level never reaches the glass;
    // any other value is pinned to 0…1.
    float clamped(float value) { return std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f; }

    // −50 dB and below read 0, −10 dB and above 1.
    float mapped(float level)
    {
        // The floor of 0.000001 (−120 dB) keeps log10 finite for zero or negative levels, and
        // those map to 0. For example, level 0.1 is −20 dB, which gives (−20 + 50) / 40 = 0.75,
        // and level 0.01 is −40 dB, which gives 0.25.
        const double dB = 20 * std::log10(std::max(double(level), 0.000001));
        return clamped(float((dB + 50) / 40));
    }

    // Clamps every band, so callers can pass raw maxima or sums without checking them first.
    SiriGlassLevels make(float loudness, float low, float mid, float high)
    {
        SiriGlassLevels l;
        l.loudness = clamped(loudness);
        l.low = clamped(low);
        l.mid = clamped(mid);
        l.high = clamped(high);
        return l;
    }

    // Counts UTF-8 code points by skipping continuation bytes (10xxxxxx). A two-byte "é" counts 1,
    // so non-ASCII answers are not measured longer than they read.
    size_t characters(std::string_view text)
    {
        return size_t(
            std::ranges::count_if(text, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
    }

    // Asks the audio HAL to translate the app's own pid into its process audio object. It returns
    // nullopt when the call fails or yields the unknown object, and the caller then makes no tap.
    std::optional<platform::AudioObjectID> ownProcessObject(platform::Platform& platform)
    {
        int32_t pid = platform.workspace.currentApplication().processIdentifier;
        platform::AudioObjectID object = platform::hal::unknownObject;
        uint32_t size = sizeof object;
        const auto status = platform.audio.getPropertyData(
            platform::hal::systemObject, propertyAddress(platform::hal::selector::translatePIDToProcessObject),
            std::as_bytes(std::span(&pid, 1)), size, &object);
        if (status != platform::hal::status::noError || object == platform::hal::unknownObject)
            return std::nullopt;
        return object;
    }

    // Takes ownership of the microphone's start task, awaits it and discards its bool, so the
    // start can be launched without anyone waiting on it.
    base::Task<void> startMicrophone(base::Task<bool> start)
    {
        // Named: g++ 12 destroys some temporaries of a co_await expression twice.
        auto starting = std::move(start);
        (void)co_await starting;
    }
}

using namespace islandsiri_detail;

// The observer handles live in members. siriActive drives the live voice path and siriPreview
// drives the onboarding preview.
void NotchIsland::observeSiri()
{
    m_siriActiveObserver = siriActive.observe([this](bool on) { siriVoice(on); });
    m_siriPreviewObserver = siriPreview.observe([this](bool on) { previewVoice(on); });
}

// The lens is stopped only when one of the two modes could have started it. Both timers and the
// tap are invalidated, so no tick reaches a torn-down island.
void NotchIsland::endSiri()
{
    m_siri.reset();
    m_previewTimer.invalidate();
    if (siriActive.peek() || siriPreview.peek())
        if (m_lens)
            m_lens->stop();
    m_siriTimer.invalidate();
    if (m_siriTap)
        m_siriTap->invalidate();
}

// Turning showsSiri off drops the watcher and forces siriActive false, which through the observer
// runs siriVoice(false). A watcher is made at most once, and only once devices exists. Its
// callback is ignored after the island is gone.
void NotchIsland::watchSiri()
{
    if (!showsSiri.peek()) {
        m_siri.reset();
        siriActive = false;
        return;
    }
    if (m_siri || !devices)
        return;
    m_siri = std::make_unique<SiriWatcher>(m_platform);
    m_siri->onChange = [this, alive = std::weak_ptr<bool>(m_alive)](bool shown) {
        if (!alive.expired())
            siriActive = shown;
    };
}

// Needs at least four bands; fewer, or none, give all-zero levels. Low is the louder of bands 0
// and 1, mid is band 2 and high is band 3, and bands past 3 are ignored. Loudness is the largest
// mapped band.
SiriGlassLevels NotchIsland::levels(const std::optional<std::vector<float>>& bands)
{
    if (!bands || bands->size() < 4)
        return {};
    const auto& b = *bands;
    const float low = mapped(std::max(b[0], b[1])), mid = mapped(b[2]), high = mapped(b[3]);
    return make(std::max({low, mid, high}), low, mid, high);
}

// c is a slow envelope in 0…1, because the product of the two sines times 0.5 stays within ±0.5.
// From it, low spans 0.25…0.75, mid 0.2…0.7 and high 0.15…0.6. At t = 0, c = 0.5 and low = 0.5 ·
// 0.5 · 0.5 + 0.25 = 0.375.
SiriGlassLevels NotchIsland::previewLevels(float t)
{
    const float c = std::sin(1.3f * t) * 0.5f * std::sin(0.47f * t + 1) + 0.5f;
    const float low = (0.5f * std::sin(5.1f * t) + 0.5f) * 0.5f * c + 0.25f;
    const float mid = (0.5f * std::sin(7.3f * t + 1.7f) + 0.5f) * 0.5f * c + 0.2f;
    const float high = 0.45f * c * (0.5f * std::sin(9.7f * t + 3.1f) + 0.5f) + 0.15f;
    return make(std::max({low, mid, high}), low, mid, high);
}

// Centres the lens at the panel's top edge. A 400-point panel with a 200-point lens gives x = 100.
// Nothing happens without a panel or a lens.
void NotchIsland::startLens()
{
    if (!m_panel || !m_lens)
        return;
    const double width = m_panel->frame().width;
    m_lens->start(*m_panel, platform::Rect(width / 2 - lensWidth / 2, 0, lensWidth, lensHeight));
}

void NotchIsland::siriVoice(bool on)
{
    // Invalidated first, so turning Siri on twice never leaves two tick timers running.
    m_siriTimer.invalidate();
    if (!on) {
        if (m_siriMic)
            m_siriMic->stop();
        if (m_siriTap)
            m_siriTap->invalidate();
        m_siriTap.reset();
        if (m_lens)
            m_lens->stop();
        // Clearing the questions, the pending parts and the last texts lets the next session start
        // from nothing.
        siriAnswer = std::nullopt;
        siriAnswerParts = std::vector<std::string> {};
        m_siriQuestions.clear();
        m_pendingParts.reset();
        m_lastSiriTexts.clear();
        return;
    }
    startLens();
    // Everything but the app's own sound.
    m_siriTap.reset();
    // If the process object or the tap cannot be made, m_siriTap stays empty and the output side
    // reads all zero on every tick.
    if (auto own = ownProcessObject(m_platform))
        if (auto tap = LevelTap::make(m_platform, {*own}, true))
            m_siriTap = std::move(*tap);
    // The listener is kept across sessions and only restarted.
    if (!m_siriMic)
        m_siriMic = std::make_unique<MicListener>(m_platform);
    base::launch(m_platform.mainLoop, startMicrophone(m_siriMic->start()));
    // Resetting the count makes the first tick read the answer, since 0 % answerReadEvery is 0.
    m_siriTicks = 0;
    m_siriTimer = base::Timer::schedule(
        m_platform.mainLoop, base::seconds(siriTick), true, [this, alive = std::weak_ptr<bool>(m_alive)] {
            if (!alive.expired())
                siriTickFired();
        });
}

// The answer is read on ticks 0, answerReadEvery, 2·answerReadEvery and so on. The mic and output
// levels are merged band by band with max, so the louder of the voice and the played reply drives
// the glass.
void NotchIsland::siriTickFired()
{
    if (m_siriTicks % answerReadEvery == 0)
        readSiriAnswer();
    ++m_siriTicks;
    const double now = base::toSeconds(m_platform.clock.uptime());
    const SiriGlassLevels mic = m_siriMic ? m_siriMic->stream().levels(now) : SiriGlassLevels {};
    const SiriGlassLevels out
        = levels(m_siriTap ? std::optional<std::vector<float>>(m_siriTap->levels()) : std::nullopt);
    siriFeed->stream().push(
        make(
            std::max(mic.loudness, out.loudness), std::max(mic.low, out.low), std::max(mic.mid, out.mid),
            std::max(mic.high, out.high)),
        now);
}

void NotchIsland::readSiriAnswer()
{
    auto texts = SiriWatcher::texts(m_platform);
    // Unchanged texts still confirm an answer that waits for a second read:
    // the overlay often rests on its final answer.
    if (texts == m_lastSiriTexts && !m_pendingParts)
        return;
    // The texts are logged only when they change, so a resting overlay does not flood the log.
    if (texts != m_lastSiriTexts) {
        m_lastSiriTexts = texts;
        std::string joined;
        for (const auto& t : texts)
            joined += (joined.empty() ? "" : " ¦ ") + t;
        SupportLog::log("siri", "Metinler: " + joined, true);
    }

    // A text that a known question starts, or that starts one, is the question too.
    auto isQuestion = [this](const std::string& text) {
        return std::ranges::any_of(m_siriQuestions, [&](const std::string& q) {
            return q == text || text.starts_with(q) || q.starts_with(text);
        });
    };
    // A lone text is recorded as a question, so a single text never becomes an answer part.
    if (texts.size() == 1)
        m_siriQuestions.insert(texts.front());
    // A transcript that grows word by word stays a question. With "what is" known, "what is the
    // time" is inserted too.
    for (const auto& t : texts)
        if (isQuestion(t))
            m_siriQuestions.insert(t);
    std::vector<std::string> parts;
    for (auto& t : texts)
        if (!isQuestion(t))
            parts.push_back(t);

    const auto& shown = siriAnswerParts.peek();
    // When no parts are left or they match what is shown, any pending change is dropped.
    if (parts.empty() || parts == shown) {
        m_pendingParts.reset();
        return;
    }
    // When nothing is shown, the first answer appears at once. When an answer is shown, parts that
    // are a subset of it are ignored, so vanishing parts never shrink it, and a different set must
    // be read twice in a row.
    if (!shown.empty()) {
        if (std::ranges::all_of(parts, [&](const auto& p) { return std::ranges::find(shown, p) != shown.end(); }))
            return;
        // A changed answer shows once a second read agrees.
        if (m_pendingParts != parts) {
            m_pendingParts = parts;
            return;
        }
    }
    m_pendingParts.reset();
    // If any part is longer than longAnswerPart characters, parts are joined with line feeds.
    // Otherwise ["Sunny", "22°"] becomes "Sunny · 22°".
    const bool longPart = std::ranges::any_of(parts, [](const auto& p) { return characters(p) > longAnswerPart; });
    std::string answer;
    for (const auto& p : parts)
        answer += (answer.empty() ? "" : (longPart ? "\n" : " · ")) + p;
    siriAnswerParts = parts;
    siriAnswer = answer;
}

// The preview yields to a live Siri session, so the two never push to siriFeed together.
// m_previewStart is the zero of the preview's time.
void NotchIsland::previewVoice(bool on)
{
    m_previewTimer.invalidate();
    if (siriActive.peek())
        return;
    if (!on) {
        if (m_lens)
            m_lens->stop();
        return;
    }
    startLens();
    m_previewStart = m_platform.clock.uptime();
    m_previewTimer = base::Timer::schedule(
        m_platform.mainLoop, base::seconds(siriTick), true, [this, alive = std::weak_ptr<bool>(m_alive)] {
            if (!alive.expired())
                previewTickFired();
        });
}

void NotchIsland::previewTickFired()
{
    // Checked on every tick as well, because Siri may start while the preview timer runs.
    if (siriActive.peek())
        return;
    const double now = base::toSeconds(m_platform.clock.uptime());
    const auto t = float(now - base::toSeconds(m_previewStart));
    siriFeed->stream().push(previewLevels(t), now);
}

} // namespace irvo
