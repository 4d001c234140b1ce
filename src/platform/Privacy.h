#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace irvo::platform {

// The capture device's authorization for audio, as the system reports it.
enum class CaptureAuthorization { notDetermined, restricted, denied, authorized };

// The system's privacy permissions (TCC): audio capture through the private
// TCC calls, the microphone, Accessibility trust and screen capture. Called on
// the main thread; completions may arrive on any thread, exactly once.
class Privacy {
public:
    virtual ~Privacy() = default;

    // The private TCC framework. `tccAccessPreflight` gives the raw result
    // (0 granted, 1 denied, anything else undetermined), or nothing when the
    // framework or the symbol cannot be loaded. `tccAccessRequest` returns false
    // (and never calls back) when it cannot be loaded.
    virtual std::optional<int> tccAccessPreflight(const std::string& service) = 0;
    virtual bool tccAccessRequest(const std::string& service, std::function<void(bool granted)> completion) = 0;

    virtual CaptureAuthorization microphoneAuthorizationStatus() = 0;
    // Shows the system prompt when the status is not determined.
    virtual void requestMicrophoneAccess(std::function<void(bool granted)> completion) = 0;

    virtual bool isProcessTrusted() = 0;
    // With `prompt`, the system shows its Accessibility prompt when not trusted.
    virtual bool isProcessTrustedWithOptions(bool prompt) = 0;

    virtual bool preflightScreenCaptureAccess() = 0;
    virtual bool requestScreenCaptureAccess() = 0;
    // Apple-event automation of another app, by bundle identifier: 0 allowed,
    // -1743 not permitted, -1744 would need the user's consent, -600 the target
    // is not running. With `askUserIfNeeded` the system may show its prompt.
    virtual int32_t determinePermissionToAutomate(const std::string& targetBundleID, bool askUserIfNeeded) = 0;
    // The folder-level privacy decision for the user's Downloads folder: true
    // granted, false denied, none not decided yet (reading it then prompts).
    virtual std::optional<bool> downloadsFolderDecision() = 0;

    // The shareable-content query; `ok` is false when it failed.
    virtual void
    shareableContent(bool excludingDesktopWindows, bool onScreenWindowsOnly, std::function<void(bool ok)> completion)
        = 0;

    // What reading the user's Downloads folder asks of the system: with a
    // decision, its answer at once; without one, the system's prompt, and the
    // user's answer once given (on the main loop). Main thread.
    virtual void accessDownloadsFolder(std::function<void(bool granted)> completion) = 0;
};

} // namespace irvo::platform
