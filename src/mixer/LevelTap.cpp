/*
 * Measures live band levels from a process tap. `start` creates a private tap of the given
 * processes, or of all but them when excluding, then wraps it in an aggregate device led by the
 * default output. It then installs an IO proc on a serial queue that feeds each input buffer to a
 * shared BandMeter. `make` is the only way to build one: it starts the tap and releases what was
 * created if any step fails. The destructor releases everything through `invalidate` as well.
 */
#include "mixer/LevelTap.h"

#include "app/Localization.h"
#include "audio/AudioObject.h"
#include "base/SerialQueue.h"
#include "base/Text.h"
#include "mixer/AudioTap.h"
#include "platform/Platform.h"

namespace irvo {

namespace hal = platform::hal;
namespace sel = platform::hal::selector;

namespace {
    const std::string levelName = "Dalga";
}

std::expected<std::unique_ptr<LevelTap>, CoreAudioError>
LevelTap::make(platform::Platform& platform, std::vector<platform::AudioObjectID> processes, bool excluding)
{
    // Built with `new` because the constructor is not public to `make_unique`.
    std::unique_ptr<LevelTap> levelTap(new LevelTap(platform, std::move(processes), excluding));
    if (auto started = levelTap->start(); !started) {
        // Releases the tap, aggregate or IO proc that was created before the failing step.
        levelTap->invalidate();
        return std::unexpected(started.error());
    }
    return levelTap;
}

LevelTap::LevelTap(platform::Platform& platform, std::vector<platform::AudioObjectID> processes, bool excluding)
    : m_hardware(platform.audio)
    , m_meter(std::make_shared<BandMeter>(bandCount))
    , m_queue(std::make_unique<base::SerialQueue>("app.irvo.level", base::QualityOfService::userInitiated))
    , m_processObjects(std::move(processes))
    , m_excluding(excluding)
{
}

LevelTap::~LevelTap() { invalidate(); }

std::optional<std::string> LevelTap::defaultOutputUID() const
{
    AudioObject system(m_hardware, hal::systemObject);
    // Falls back to unknownObject when the read fails, so both a failed read and no default device
    // give no UID.
    auto device = system.read<platform::AudioObjectID>(propertyAddress(sel::defaultOutputDevice), hal::unknownObject);
    if (!device || *device == hal::unknownObject)
        return std::nullopt;
    return AudioObject(m_hardware, *device).readString(propertyAddress(sel::deviceUID));
}

std::expected<void, CoreAudioError> LevelTap::start()
{
    using platform::hal::status::noError;

    auto outputUID = defaultOutputUID();
    // An excluding tap is described relative to an output device, so it cannot be made without
    // one; a stereo mixdown tap can.
    if (m_excluding && !outputUID)
        return std::unexpected(CoreAudioError {hal::status::badDevice, L("Tap oluşturulamadı")});
    auto description = m_excluding ? platform::TapDescription::excluding(m_processObjects, *outputUID, 0)
                                   : platform::TapDescription::stereoMixdown(m_processObjects);
    description.uuid = base::uuidString();
    description.name = tap::objectName(levelName);
    description.muteBehavior = platform::TapDescription::MuteBehavior::unmuted;
    description.isPrivate = true;

    // The tap must exist first: the aggregate below names it by its uuid.
    if (auto status = m_hardware.createProcessTap(description, m_tapID); status != noError)
        return std::unexpected(CoreAudioError {status, L("Tap oluşturulamadı")});

    base::Dictionary aggregate {
        {"name", tap::objectName(levelName)},
        {"uid", tap::newAggregateUID()},
        {"private", true},
        {"stacked", false},
        {"tapautostart", true},
        {"taps", base::Array {base::Dictionary {{"uid", description.uuid}, {"drift", true}}}},
    };
    // A master and subdevice are added only when a default output exists. Without one, the
    // aggregate holds just the tap.
    if (auto uid = defaultOutputUID()) {
        aggregate["master"] = *uid;
        aggregate["subdevices"] = base::Array {base::Dictionary {{"uid", *uid}}};
    }
    if (auto status = m_hardware.createAggregateDevice(aggregate, m_aggregateID); status != noError)
        return std::unexpected(CoreAudioError {status, L("Birleşik aygıt oluşturulamadı")});

    // A request only: the device may keep its own buffer size.
    const uint32_t frames = bufferFrames;
    m_hardware.setPropertyData(m_aggregateID, propertyAddress(sel::bufferFrameSize), {}, sizeof frames, &frames);

    auto rate = AudioObject(m_hardware, m_aggregateID).read<double>(propertyAddress(sel::nominalSampleRate), 0);
    // The meter's filters depend on the rate, so it is configured before audio starts. A failed or
    // non-positive rate read uses `fallbackSampleRate`.
    m_meter->configure(BandMeter::bandFrequencies, rate && *rate > 0 ? *rate : fallbackSampleRate);

    platform::AudioDeviceIOProcID proc = 0;
    // The block holds its own reference to the meter, so the meter lives as long as the IO proc
    // that calls it.
    auto block
        = [meter = m_meter](
              const platform::AudioTimeStamp*, const platform::AudioBufferList* input, const platform::AudioTimeStamp*,
              platform::AudioBufferList*, const platform::AudioTimeStamp*) { meter->process(input); };
    if (auto status = m_hardware.createIOProcIDWithBlock(m_aggregateID, *m_queue, block, proc); status != noError)
        return std::unexpected(CoreAudioError {status, L("IOProc oluşturulamadı")});
    // Recorded before starting so that `invalidate` can destroy the proc even if the start fails.
    m_ioProcID = proc;

    if (auto status = m_hardware.deviceStart(m_aggregateID, proc); status != noError)
        return std::unexpected(CoreAudioError {status, L("Ses akışı başlatılamadı")});
    return {};
}

// Releases the tap, the aggregate and the IO proc recorded by `start`.
void LevelTap::invalidate() { tap::release(m_hardware, m_tapID, m_aggregateID, m_ioProcID); }

} // namespace irvo
