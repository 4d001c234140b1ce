#pragma once

#include "base/Observation.h"
#include "base/RunLoop.h"
#include "base/Task.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace irvo {

namespace platform {
    struct Platform;
    class Privacy;
}

enum class PermissionKind { audioCapture, microphone, accessibility, screenRecording };
inline constexpr std::array<PermissionKind, 4> allPermissionKinds {
    PermissionKind::audioCapture, PermissionKind::microphone, PermissionKind::accessibility,
    PermissionKind::screenRecording};
std::string_view rawValue(PermissionKind kind);
// The Privacy & Security anchor of the kind's System Settings pane.
std::string_view settingsAnchor(PermissionKind kind);

enum class PermissionStatus { granted, denied, notDetermined };
// The status's case name ("granted", "denied", "notDetermined"), never localized.
std::string_view rawValue(PermissionStatus status);
// The kind's title in the interface language ("Mikrofon").
std::string title(PermissionKind kind);

// The audio-capture permission, through the system's private TCC calls.
// Reads `notDetermined` (and requests return false at once) where they are missing.
namespace AudioCaptureTCC {
    PermissionStatus status(platform::Privacy& privacy);
    base::Task<bool> request(platform::Privacy& privacy);
}

// The app's one source of truth for the four permissions it shows and asks
// for. Main thread only. Create it with std::make_shared: its asynchronous
// requests and its polling hold it weakly.
class Permissions : public std::enable_shared_from_this<Permissions> {
public:
    using Statuses = std::map<PermissionKind, PermissionStatus>;

    explicit Permissions(platform::Platform& platform);

    base::Property<Statuses> statuses;
    base::Property<bool> isRequestingAll {false};
    base::Property<bool> screenRecordingNeedsRestart {false};
    // Called when a refresh changes `statuses`.
    std::function<void()> onChange;

    void refresh();
    // (Re)starts the 1 s poll; it runs until `stopPolling` or the store's end.
    void startPolling();
    void stopPolling();
    bool isPolling() const { return m_pollTimer.isValid(); }
    // Asks for one permission, or opens its Settings pane when it was denied;
    // always ends with a refresh.
    base::Task<void> request(PermissionKind kind);
    // Asks for every permission not yet given, in order; a second call while
    // one runs returns at once.
    base::Task<void> requestAll();
    void openSettings(PermissionKind kind);
    // Reopens the app 0.8 s after it quits, then quits.
    void relaunch();

    static constexpr const char* screenRecordingRequestedKey = "screenRecordingRequested";

private:
    static base::Task<void> requestFor(std::weak_ptr<Permissions> weak, PermissionKind kind);
    static base::Task<void> requestAllFor(std::weak_ptr<Permissions> weak);
    bool missingOr(PermissionKind kind, std::initializer_list<PermissionStatus> states) const;

    platform::Platform& m_platform;
    base::Timer m_pollTimer;
};

} // namespace irvo
