/*
 * Builds, runs and tears down the three Core Audio objects behind one audio tap. `make` constructs
 * the tap and calls `start`, which creates three things in turn and stops at the first step that
 * fails: the process tap, an aggregate device that wraps the output device and that tap, and an
 * IOProc whose block hands each cycle's buffers to the shared DSP. `update` points the running
 * process tap at other processes by rewriting its kept description. `tap::release` destroys the
 * objects in reverse order of creation, both after a failed `make` and in the destructor.
 */
#include "mixer/AudioTap.h"

#include "app/Localization.h"
#include "audio/AudioObject.h"
#include "base/SerialQueue.h"
#include "base/Text.h"
#include "platform/Platform.h"

namespace irvo {

namespace hal = platform::hal;
namespace sel = platform::hal::selector;

namespace tap {
    std::string objectName(const std::string& name) { return "Irvo – " + name; }

    std::string newAggregateUID() { return "app.irvo.aggregate." + base::uuidString(); }

    void release(
        platform::AudioHardware& hardware, platform::AudioObjectID& tapID, platform::AudioObjectID& aggregateID,
        std::optional<platform::AudioDeviceIOProcID>& ioProcID)
    {
        // The IOProc belongs to the aggregate device, so it is stopped and destroyed only while
        // that device exists, and before the device goes. With no aggregate, the stored ID is just
        // dropped.
        if (aggregateID != hal::unknownObject && ioProcID) {
            hardware.deviceStop(aggregateID, *ioProcID);
            hardware.destroyIOProcID(aggregateID, *ioProcID);
        }
        ioProcID.reset();
        // The aggregate lists the process tap among its taps, so it is destroyed first. Each ID is
        // reset to unknownObject, which turns a second call into a no-op.
        if (aggregateID != hal::unknownObject) {
            hardware.destroyAggregateDevice(aggregateID);
            aggregateID = hal::unknownObject;
        }
        if (tapID != hal::unknownObject) {
            hardware.destroyProcessTap(tapID);
            tapID = hal::unknownObject;
        }
    }
}

std::expected<std::unique_ptr<AudioTap>, CoreAudioError> AudioTap::make(
    platform::Platform& platform, Source source, std::string outputUID, float gain, const std::string& name,
    float current)
{
    // The constructor is private, so the pointer is made with new rather than make_unique.
    std::unique_ptr<AudioTap> audioTap(new AudioTap(platform, std::move(source), std::move(outputUID), gain, current));
    // A failed start has already made some of the objects, and invalidate destroys exactly those
    // before the error is passed on.
    if (auto started = audioTap->start(name); !started) {
        audioTap->invalidate();
        return std::unexpected(started.error());
    }
    return audioTap;
}

AudioTap::AudioTap(platform::Platform& platform, Source source, std::string outputUID, float gain, float current)
    : m_hardware(platform.audio)
    , m_source(std::move(source))
    , m_outputUID(std::move(outputUID))
    , m_dsp(std::make_shared<TapDSP>(gain, current, platform.mainLoop))
    , m_queue(std::make_unique<base::SerialQueue>("app.irvo.tap", base::QualityOfService::userInteractive))
{
}

AudioTap::~AudioTap() { invalidate(); }

std::expected<void, CoreAudioError> AudioTap::start(const std::string& name)
{
    using platform::hal::status::noError;

    // A device source captures stream 0 of the output device minus the listed processes. A
    // processes source captures only those processes, mixed down to stereo.
    auto description = m_source.kind == Source::Kind::device
        ? platform::TapDescription::excluding(m_source.objects, m_outputUID, 0)
        : platform::TapDescription::stereoMixdown(m_source.objects);
    // The aggregate's tap list below finds this tap by this fresh UUID.
    description.uuid = base::uuidString();
    description.name = tap::objectName(name);
    description.muteBehavior = platform::TapDescription::MuteBehavior::mutedWhenTapped;
    description.isPrivate = true;
    // Kept so that update can rewrite the same description with a new process list.
    m_description = description;

    if (auto status = m_hardware.createProcessTap(description, m_tapID); status != noError)
        return std::unexpected(CoreAudioError {status, L("Tap oluşturulamadı")});

    // The output is both the clock master and the only sub-device, so the tapped sound plays on
    // it. Drift correction on the tap keeps the tap in step with the output's clock.
    base::Dictionary aggregate {
        {"name", tap::objectName(name)},
        {"uid", tap::newAggregateUID()},
        {"master", m_outputUID},
        {"private", true},
        {"stacked", false},
        {"tapautostart", true},
        {"subdevices", base::Array {base::Dictionary {{"uid", m_outputUID}}}},
        {"taps", base::Array {base::Dictionary {{"uid", description.uuid}, {"drift", true}}}},
    };
    if (auto status = m_hardware.createAggregateDevice(aggregate, m_aggregateID); status != noError)
        return std::unexpected(CoreAudioError {status, L("Birleşik aygıt oluşturulamadı")});

    // If the read fails or gives a rate of 0 or below, the rate falls back to 48000 Hz.
    auto rate = AudioObject(m_hardware, m_aggregateID).read<double>(propertyAddress(sel::nominalSampleRate), 0);
    m_sampleRate = rate && *rate > 0 ? *rate : fallbackSampleRate;

    platform::AudioDeviceIOProcID proc = 0;
    // The block captures its own copy of the shared_ptr, so the DSP stays alive while the block
    // holds it. The block touches nothing else of the tap.
    auto block
        = [dsp = m_dsp](
              const platform::AudioTimeStamp*, const platform::AudioBufferList* input, const platform::AudioTimeStamp*,
              platform::AudioBufferList* output, const platform::AudioTimeStamp*) { dsp->render(input, output); };
    if (auto status = m_hardware.createIOProcIDWithBlock(m_aggregateID, *m_queue, block, proc); status != noError)
        return std::unexpected(CoreAudioError {status, L("IOProc oluşturulamadı")});
    // Stored before deviceStart, so that if the start fails, invalidate still destroys the IOProc.
    m_ioProcID = proc;

    if (auto status = m_hardware.deviceStart(m_aggregateID, proc); status != noError)
        return std::unexpected(CoreAudioError {status, L("Ses akışı başlatılamadı")});
    return {};
}

bool AudioTap::update(Source source)
{
    // An equal source needs no write and counts as success.
    if (source == m_source)
        return true;
    if (m_tapID == hal::unknownObject || !m_description || source.kind != m_source.kind)
        return false;
    // The write uses a copy. The kept description and source change only after the hardware
    // accepts it, so a refused write leaves the tap as it was.
    auto description = *m_description;
    description.processes = source.objects;
    platform::TapDescriptionRef reference = &description;
    if (m_hardware.setPropertyData(m_tapID, propertyAddress(sel::tapDescription), {}, sizeof reference, &reference)
        != hal::status::noError)
        return false;
    m_description = std::move(description);
    m_source = std::move(source);
    return true;
}

void AudioTap::invalidate() { tap::release(m_hardware, m_tapID, m_aggregateID, m_ioProcID); }

} // namespace irvo
