// The half of the mixer that turns stored settings into running audio: which
// taps exist, on which output, with which gain and equaliser filters, and the
// software volume of outputs without a settable hardware volume.

#include "mixer/Mixer.h"

#include "app/Localization.h"
#include "app/SupportLog.h"
#include "audio/AudioObject.h"
#include "audio/DeviceStore.h"
#include "mixer/AudioTap.h"
#include "mixer/Equalizer.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cmath>

namespace irvo {

namespace sel = platform::hal::selector;
using platform::AudioObjectID;

namespace {
    // What a replacement tap starts from: the gain its predecessor had
    // reached, so that an app kept low is not blasted while the new tap ramps.
    float appliedGain(const AudioTap* previous)
    {
        if (!previous)
            return 1.0f;
        float current = previous->dsp().current();
        return std::isfinite(current) ? current : 1.0f;
    }
}

// MARK: Reconciliation

void Mixer::reconcile()
{
    // Called for a change that matters to the taps: every creation may be tried again.
    m_failed.clear();
    reconcileKeepingFailures();
}

void Mixer::routingChanged()
{
    m_routingPending = false;
    // Creating or destroying one of the app's own aggregate devices reloads
    // the store too; that echo changes nothing here and must not retry a
    // failed creation, which would make and destroy devices without end.
    if (auto routing = currentRouting(); routing != m_routing) {
        m_routing = std::move(routing);
        m_failed.clear();
    }
    if (applyCeilings())
        m_failed.clear();
    reconcileKeepingFailures();
}

Mixer::Routing Mixer::currentRouting() const
{
    return {m_devices.outputDevices.peek(), m_devices.defaultOutputID.peek(), m_devices.volumeLimits.peek()};
}

void Mixer::reconcileKeepingFailures()
{
    if (m_shutDown)
        return;
    std::vector<std::string> errors;
    reconcileAppTaps(errors);
    reconcileRemainder(errors);
    applyDSP();

    std::optional<std::string> first;
    if (!errors.empty())
        first = errors.front();
    if (first && first != lastError.peek())
        SupportLog::log("ses", "Hata: " + *first);
    if (SupportLog::isVerbose())
        SupportLog::log(
            "ses",
            "Uygulama sesleri: " + std::to_string(apps.peek().size()) + " uygulama, " + std::to_string(errors.size())
                + " hata",
            true);
    lastError.set(std::move(first));
}

void Mixer::reconcileAppTaps(std::vector<std::string>& errors)
{
    auto defaultDevice = defaultOutput();
    std::set<std::string> keep;
    for (const auto& app : apps.peek()) {
        auto s = settingsFor(app);
        auto existing = m_taps.find(app.id);
        bool hasTap = existing != m_taps.end();

        std::string target;
        if (s.outputUID && m_devices.device(*s.outputUID))
            target = *s.outputUID;
        else if (std::abs(s.volume - 1.0f) < 0.005f && !s.muted && !s.outputUID && !hasTap)
            continue; // needs no tap
        else if (defaultDevice)
            target = defaultDevice->uid;
        else
            continue;
        keep.insert(app.id);

        auto source = AudioTap::Source::processes(app.processObjects);
        if (hasTap && existing->second->outputUID() == target && existing->second->update(source))
            continue;

        float current = appliedGain(hasTap ? existing->second.get() : nullptr);
        if (hasTap)
            m_taps.erase(existing); // torn down before its replacement is made

        float gain = s.muted ? 0.0f : s.volume;
        Attempt attempt {false, app.id, target, app.processObjects};
        if (auto tap = makeTap(attempt, gain * deviceGain(target), current, app.name, app.name, errors))
            m_taps[app.id] = std::move(tap);
    }
    std::erase_if(m_taps, [&keep](const auto& entry) { return !keep.contains(entry.first); });
}

void Mixer::reconcileRemainder(std::vector<std::string>& errors)
{
    auto device = defaultOutput();
    if (!device) {
        m_remainder.reset();
        return;
    }
    const auto& uid = device->uid;
    bool soft = usesSoftwareVolume(uid);
    bool eq = m_equalizer.isActive(uid);
    if (!eq) {
        auto stored = softwareVolume(uid);
        bool lowered = stored && (stored->muted || stored->volume <= 0.999f);
        bool needed = soft && (lowered || (m_remainder && m_remainder->outputUID() == uid));
        if (!needed) {
            m_remainder.reset();
            return;
        }
    }

    auto own = ownProcessObject();
    if (!own) {
        m_remainder.reset();
        errors.push_back(L("Sistem geneli ses işleme başlatılamadı (Irvo süreci bulunamadı)."));
        return;
    }

    std::vector<AudioObjectID> excluded;
    for (const auto& [id, tap] : m_taps) {
        if (tap->source().kind == AudioTap::Source::Kind::processes)
            excluded.insert(excluded.end(), tap->source().objects.begin(), tap->source().objects.end());
    }
    std::sort(excluded.begin(), excluded.end());
    excluded.push_back(*own);

    auto source = AudioTap::Source::device(excluded);
    if (m_remainder && m_remainder->outputUID() == uid && m_remainder->update(source))
        return;

    float current = appliedGain(m_remainder.get());
    m_remainder.reset();
    Attempt attempt {true, {}, uid, excluded};
    m_remainder = makeTap(attempt, deviceGain(uid), current, "Sistem", L("Sistem sesi"), errors);
}

std::unique_ptr<AudioTap> Mixer::makeTap(
    const Attempt& attempt, float gain, float current, const std::string& name, const std::string& subject,
    std::vector<std::string>& errors)
{
    if (auto failed = m_failed.find(attempt); failed != m_failed.end()) {
        errors.push_back(failed->second);
        return nullptr;
    }
    auto source = attempt.remainder ? AudioTap::Source::device(attempt.processes)
                                    : AudioTap::Source::processes(attempt.processes);
    auto tap = AudioTap::make(m_platform, std::move(source), attempt.outputUID, gain, name, current);
    if (!tap) {
        auto text = message(tap.error(), subject);
        m_failed[attempt] = text;
        errors.push_back(std::move(text));
        return nullptr;
    }
    return std::move(*tap);
}

std::optional<AudioObjectID> Mixer::ownProcessObject() const
{
    int32_t pid = m_platform.workspace.currentApplication().processIdentifier;
    AudioObjectID object = platform::hal::unknownObject;
    uint32_t size = sizeof object;
    auto status = m_platform.audio.getPropertyData(
        platform::hal::systemObject, propertyAddress(sel::translatePIDToProcessObject),
        std::as_bytes(std::span(&pid, 1)), size, &object);
    if (status != platform::hal::status::noError || object == platform::hal::unknownObject)
        return std::nullopt;
    return object;
}

// MARK: Gains and filters

void Mixer::applyDSP()
{
    for (auto& [id, tap] : m_taps) {
        tap->dsp().target = effectiveVolume(id) * deviceGain(tap->outputUID());
        applyFilters(*tap);
    }
    if (m_remainder) {
        m_remainder->dsp().target = deviceGain(m_remainder->outputUID());
        applyFilters(*m_remainder);
    }
}

void Mixer::applyFilters(AudioTap& tap) const
{
    // Each tap gets the equaliser of its own device, designed for its own rate.
    if (m_equalizer.isActive(tap.outputUID())) {
        if (auto gains = m_equalizer.gainsFor(tap.outputUID())) {
            tap.dsp().setFilters(Equalizer::filters(*gains, tap.sampleRate()));
            return;
        }
    }
    tap.dsp().setFilters({});
}

float Mixer::deviceGain(const std::string& uid) const
{
    float software = 1.0f;
    if (usesSoftwareVolume(uid)) {
        if (auto stored = softwareVolume(uid))
            software = stored->muted ? 0.0f : stored->volume;
    }
    float preamp = 1.0f;
    if (m_equalizer.gainsFor(uid))
        preamp = float(std::pow(10.0, m_equalizer.preamp.peek() / 20.0));
    return software * preamp;
}

// MARK: Software volume

bool Mixer::usesSoftwareVolume(const std::string& uid) const
{
    auto device = m_devices.device(uid);
    if (!device)
        return false;
    return !AudioObject(m_platform.audio, device->id)
                .isSettable(propertyAddress(sel::volume, platform::hal::scope::output));
}

std::optional<SoftwareVolume> Mixer::softwareVolume(const std::string& uid) const
{
    const auto& table = softwareVolumes.peek();
    if (auto it = table.find(uid); it != table.end())
        return it->second;
    return std::nullopt;
}

bool Mixer::storeSoftwareVolume(SoftwareVolume volume, const std::string& uid, StoredJson::Writer writer)
{
    if (auto limit = m_devices.volumeLimit(uid); limit && volume.volume > *limit)
        volume.volume = *limit;
    bool rebuild = m_remainder && m_remainder->outputUID() == uid ? false : (volume.muted || volume.volume <= 0.999f);
    auto table = softwareVolumes.peek();
    table[uid] = volume;
    softwareVolumes.set(std::move(table));
    saveSoftwareVolumes(writer);
    return rebuild;
}

void Mixer::setSoftwareVolume(SoftwareVolume volume, const std::string& uid)
{
    if (!std::isfinite(volume.volume))
        return;
    volume.volume = std::clamp(volume.volume, 0.0f, 1.0f);
    if (storeSoftwareVolume(volume, uid, StoredJson::Writer::user))
        reconcile();
    else
        applyDSP();
}

bool Mixer::applyCeilings()
{
    // A ceiling set or lowered on an output with software volume takes effect
    // at once, as it does on a hardware volume, not at the next volume change.
    bool changed = false;
    for (const auto& [uid, limit] : m_devices.volumeLimits.peek()) {
        if (!usesSoftwareVolume(uid))
            continue;
        auto stored = softwareVolume(uid);
        float effective = stored ? stored->volume : 1.0f;
        if (effective > limit) {
            // Derived from the ceiling, not chosen: held back while the stored
            // table holds what could not be read.
            storeSoftwareVolume(SoftwareVolume {limit, stored && stored->muted}, uid, StoredJson::Writer::automatic);
            changed = true;
        }
    }
    return changed;
}

std::optional<SoftwareVolume> Mixer::adjustDefaultSoftwareVolume(float step)
{
    auto device = defaultOutput();
    if (!device || !usesSoftwareVolume(device->uid) || !std::isfinite(step))
        return std::nullopt;
    auto stored = softwareVolume(device->uid);
    float next = (stored ? stored->volume : 1.0f) + step;
    next = next <= 0 ? 0.0f : std::min(next, 1.0f);
    SoftwareVolume adjusted {next, false};
    setSoftwareVolume(adjusted, device->uid);
    return adjusted;
}

} // namespace irvo
