/*
 * Keeps one map of granted, denied or not-determined statuses for the four permissions the app
 * asks for. refresh reads each kind from the privacy services, stores the map, calls onChange only
 * on a real change and keeps the screen-recording restart flag in step with a defaults key; the
 * one-second poll just repeats it. Requests are coroutines on a weak pointer that drop the strong
 * one before each wait and refresh at the end if the store still exists. requestAll asks the kinds
 * in a fixed order behind isRequestingAll.
 */
#include "app/Permissions.h"

#include "app/Localization.h"
#include "base/Defaults.h"
#include "platform/Application.h"
#include "platform/Platform.h"
#include "platform/Privacy.h"
#include "platform/Processes.h"
#include "platform/Workspace.h"

namespace irvo {

using platform::CaptureAuthorization;

std::string_view rawValue(PermissionKind kind)
{
    switch (kind) {
    case PermissionKind::audioCapture:
        return "audioCapture";
    case PermissionKind::microphone:
        return "microphone";
    case PermissionKind::accessibility:
        return "accessibility";
    case PermissionKind::screenRecording:
        return "screenRecording";
    }
    // Reached only for a value outside the four cases, which gets an empty name.
    return "";
}

std::string_view settingsAnchor(PermissionKind kind)
{
    switch (kind) {
    case PermissionKind::audioCapture:
        return "Privacy_AudioCapture";
    case PermissionKind::microphone:
        return "Privacy_Microphone";
    case PermissionKind::accessibility:
        return "Privacy_Accessibility";
    case PermissionKind::screenRecording:
        return "Privacy_ScreenCapture";
    }
    return "";
}

namespace AudioCaptureTCC {
    namespace {
        constexpr const char* service = "kTCCServiceAudioCapture";
    }

    PermissionStatus status(platform::Privacy& privacy)
    {
        // No result means the private call is missing. Otherwise 0 reads as granted, 1 as denied
        // and any other answer as not determined.
        auto result = privacy.tccAccessPreflight(service);
        if (!result)
            return PermissionStatus::notDetermined;
        return *result == 0 ? PermissionStatus::granted
            : *result == 1  ? PermissionStatus::denied
                            : PermissionStatus::notDetermined;
    }

    base::Task<bool> request(platform::Privacy& privacy)
    {
        // Learn first whether the call is there at all: without it nothing would
        // ever resume the wait.
        bool started = false;
        // A request that does not start finishes the wait synchronously with false, so the result
        // needs both a started request and a granted answer.
        bool granted = co_await base::awaitCallback<bool>([&privacy, &started](std::function<void(bool)> done) {
            started = privacy.tccAccessRequest(service, done);
            if (!started)
                done(false);
        });
        co_return started&& granted;
    }
}

Permissions::Permissions(platform::Platform& platform)
    : m_platform(platform)
{
}

void Permissions::refresh()
{
    // The old map is taken before the new one is assigned, so the comparison at the end can tell
    // whether anything changed.
    const Statuses old = statuses.peek();
    Statuses fresh;
    fresh[PermissionKind::audioCapture] = AudioCaptureTCC::status(m_platform.privacy);
    // Restricted and denied both map to denied, so requestFor sends either one to the Settings
    // pane.
    switch (m_platform.privacy.microphoneAuthorizationStatus()) {
    case CaptureAuthorization::authorized:
        fresh[PermissionKind::microphone] = PermissionStatus::granted;
        break;
    case CaptureAuthorization::notDetermined:
        fresh[PermissionKind::microphone] = PermissionStatus::notDetermined;
        break;
    case CaptureAuthorization::restricted:
    case CaptureAuthorization::denied:
        fresh[PermissionKind::microphone] = PermissionStatus::denied;
        break;
    }
    // Accessibility and screen recording never read as denied. Their checks answer only yes or no,
    // and no is stored as not determined.
    fresh[PermissionKind::accessibility]
        = m_platform.privacy.isProcessTrusted() ? PermissionStatus::granted : PermissionStatus::notDetermined;
    const bool screenGranted = m_platform.privacy.preflightScreenCaptureAccess();
    fresh[PermissionKind::screenRecording]
        = screenGranted ? PermissionStatus::granted : PermissionStatus::notDetermined;
    statuses = fresh;

    // The restart flag is true while an earlier request is on record but access is still not
    // reported. Once access shows as granted the key is removed, so the next request starts fresh.
    const bool requested = m_platform.defaults.boolValue(screenRecordingRequestedKey, false);
    screenRecordingNeedsRestart = requested && !screenGranted;
    if (screenGranted)
        m_platform.defaults.remove(screenRecordingRequestedKey);

    // onChange fires only on a real change, so the one-second poll does not call it on every tick.
    if (fresh != old && onChange)
        onChange();
}

void Permissions::startPolling()
{
    // The timer holds only a weak pointer. It never keeps the store alive, and a tick after the
    // store is gone does nothing.
    std::weak_ptr<Permissions> weak = weak_from_this();
    m_pollTimer = base::Timer::schedule(m_platform.mainLoop, base::seconds(1.0), true, [weak] {
        if (auto self = weak.lock())
            self->refresh();
    });
}

void Permissions::stopPolling() { m_pollTimer = {}; }

// Both wrappers hand a weak pointer to a static coroutine, so the running task never owns the
// store.
base::Task<void> Permissions::request(PermissionKind kind) { return requestFor(weak_from_this(), kind); }

base::Task<void> Permissions::requestAll() { return requestAllFor(weak_from_this()); }

base::Task<void> Permissions::requestFor(std::weak_ptr<Permissions> weak, PermissionKind kind)
{
    auto self = weak.lock();
    if (!self)
        co_return;
    auto& privacy = self->m_platform.privacy;
    // Reads the map afresh at each call. A kind not yet refreshed gives none, which no case treats
    // as denied.
    auto status = [&] {
        auto it = self->statuses.peek().find(kind);
        return it == self->statuses.peek().end() ? std::optional<PermissionStatus>() : it->second;
    };
    switch (kind) {
    case PermissionKind::audioCapture:
        // Only a stored denied goes to Settings. Otherwise the strong pointer is released before
        // the system is asked, so the store may go away during the wait.
        if (status() == PermissionStatus::denied) {
            self->openSettings(kind);
        } else {
            self.reset();
            (void)co_await AudioCaptureTCC::request(privacy);
        }
        break;
    case PermissionKind::microphone:
        if (status() == PermissionStatus::denied) {
            self->openSettings(kind);
        } else {
            self.reset();
            (void)co_await base::awaitCallback<bool>(
                [&privacy](std::function<void(bool)> done) { privacy.requestMicrophoneAccess(done); });
        }
        break;
    case PermissionKind::accessibility:
        // When the trust check, with its option set, reports false, the Accessibility pane opens
        // as well.
        if (!privacy.isProcessTrustedWithOptions(true))
            self->openSettings(kind);
        break;
    case PermissionKind::screenRecording: {
        auto& defaults = self->m_platform.defaults;
        // earlier is read before the key is set, so it tells whether a previous request happened.
        // Only a repeated request that is still not granted opens Settings.
        const bool earlier = defaults.boolValue(screenRecordingRequestedKey, false);
        defaults.set(screenRecordingRequestedKey, true);
        self.reset();
        (void)co_await base::awaitCallback<bool>(
            [&privacy](std::function<void(bool)> done) { privacy.shareableContent(false, true, done); });
        // The store may have gone during the await; openSettings and the final refresh need it
        // back.
        self = weak.lock();
        if (!self)
            co_return;
        if (!privacy.preflightScreenCaptureAccess())
            privacy.requestScreenCaptureAccess();
        if (earlier && !privacy.preflightScreenCaptureAccess())
            self->openSettings(kind);
        break;
    }
    }
    // The audio and microphone branches reset self before awaiting, so it is relocked here. A
    // store that is gone by now gets no refresh.
    if (!self)
        self = weak.lock();
    if (self)
        self->refresh();
}

bool Permissions::missingOr(PermissionKind kind, std::initializer_list<PermissionStatus> states) const
{
    // An absent kind counts as a match, so before the first refresh every kind is treated as still
    // to ask.
    auto it = statuses.peek().find(kind);
    if (it == statuses.peek().end())
        return true;
    return std::find(states.begin(), states.end(), it->second) != states.end();
}

base::Task<void> Permissions::requestAllFor(std::weak_ptr<Permissions> weak)
{
    auto self = weak.lock();
    // A call made while one is running returns at once. The flag is cleared only at the end, and
    // only if the store still exists.
    if (!self || self->isRequestingAll.peek())
        co_return;
    self->isRequestingAll = true;
    auto& privacy = self->m_platform.privacy;
    self.reset();

    // Audio capture and microphone are asked only when not determined. For a denied one requestFor
    // would just open Settings.
    for (auto kind : {PermissionKind::audioCapture, PermissionKind::microphone}) {
        auto current = weak.lock();
        if (!current)
            co_return;
        const bool ask = current->missingOr(kind, {PermissionStatus::notDetermined});
        current.reset();
        if (ask)
            co_await requestFor(weak, kind);
    }

    // Accessibility and screen recording are asked when denied or not determined, which covers
    // every state refresh gives them short of granted.
    if (auto current = weak.lock(); current
        && current->missingOr(
            PermissionKind::accessibility, {PermissionStatus::denied, PermissionStatus::notDetermined})) {
        current.reset();
        co_await requestFor(weak, PermissionKind::accessibility);
        // Wait up to about two minutes for the user to grant it in System Settings.
        for (int pass = 0; pass < 120; ++pass) {
            // Each pass sleeps one second only while trust is missing. The wait lasts at most
            // about 120 seconds, and once trust arrives the remaining passes run without sleeping.
            if (!privacy.isProcessTrusted())
                (void)co_await base::sleepFor(base::seconds(1.0));
        }
        if (auto again = weak.lock())
            again->refresh();
    }

    if (auto current = weak.lock(); current
        && current->missingOr(
            PermissionKind::screenRecording, {PermissionStatus::denied, PermissionStatus::notDetermined})) {
        current.reset();
        co_await requestFor(weak, PermissionKind::screenRecording);
    }

    if (auto current = weak.lock())
        current->isRequestingAll = false;
}

std::string_view rawValue(PermissionStatus status)
{
    switch (status) {
    case PermissionStatus::granted:
        return "granted";
    case PermissionStatus::denied:
        return "denied";
    case PermissionStatus::notDetermined:
        return "notDetermined";
    }
    // A value outside the three cases reads as notDetermined.
    return "notDetermined";
}

std::string title(PermissionKind kind)
{
    switch (kind) {
    case PermissionKind::audioCapture:
        return L("Sistem Sesi Kaydı");
    case PermissionKind::microphone:
        return L("Mikrofon");
    case PermissionKind::accessibility:
        return L("Erişilebilirlik");
    case PermissionKind::screenRecording:
        return L("Ekran Kaydı");
    }
    return {};
}

void Permissions::openSettings(PermissionKind kind)
{
    // The anchor is appended as the query and selects the kind's section of the security pane.
    std::string url = "x-apple.systempreferences:com.apple.preference.security?";
    url += settingsAnchor(kind);
    m_platform.workspace.openURL(url);
}

void Permissions::relaunch()
{
    // The bundle path reaches the shell as "$0", never as part of the command text.
    (void)m_platform.processes.spawnDetached(
        "/bin/sh", {"-c", "sleep 0.8; /usr/bin/open \"$0\"", m_platform.application.bundlePath()});
    // Termination follows the spawn, so the detached shell is already waiting when the app quits.
    m_platform.application.terminate();
}

} // namespace irvo
