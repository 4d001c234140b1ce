#pragma once

#include "platform/Privacy.h"

#include <map>
#include <vector>

namespace irvo::sim {

// The simulated permission table, with prompts a test or script answers.
// A prompt stays pending until `answer`; with an auto-answer set for its
// kind, it is answered at once.
class SimPrivacy final : public platform::Privacy {
public:
    enum class Kind { audioCapture, microphone, accessibility, screenRecording, automation, downloadsFolder };

    std::optional<int> tccAccessPreflight(const std::string& service) override;
    bool tccAccessRequest(const std::string& service, std::function<void(bool)> completion) override;
    platform::CaptureAuthorization microphoneAuthorizationStatus() override { return m_microphone; }
    void requestMicrophoneAccess(std::function<void(bool)> completion) override;
    bool isProcessTrusted() override { return m_trusted; }
    bool isProcessTrustedWithOptions(bool prompt) override;
    bool preflightScreenCaptureAccess() override { return m_screenCapture; }
    bool requestScreenCaptureAccess() override;
    void shareableContent(
        bool excludingDesktopWindows, bool onScreenWindowsOnly, std::function<void(bool)> completion) override;
    int32_t determinePermissionToAutomate(const std::string& targetBundleID, bool askUserIfNeeded) override;
    std::optional<bool> downloadsFolderDecision() override;
    void accessDownloadsFolder(std::function<void(bool)> completion) override
    {
        promptForDownloadsFolder(std::move(completion));
    }

    // Drivers.
    void setTccAvailable(bool available) { m_tccAvailable = available; }
    void setAudioCaptureResult(int code) { m_audioCapture = code; } // 0 granted, 1 denied, else undetermined
    void setMicrophone(platform::CaptureAuthorization status) { m_microphone = status; }
    void setTrusted(bool trusted) { m_trusted = trusted; }
    // A grant given in System Settings; with `needsRelaunch` the running app
    // keeps reading "not granted", as the real system does.
    void setScreenCapture(bool granted, bool needsRelaunch = false);
    void setAutoAnswer(Kind kind, std::optional<bool> grant) { m_autoAnswer[kind] = grant; }
    void setShareableContentFails(bool fails) { m_shareableFails = fails; }
    // Automation decisions per target app; none means "ask". Whether a target
    // runs comes from the workspace.
    void setAutomation(const std::string& targetBundleID, std::optional<bool> allowed);
    void setIsRunning(std::function<bool(const std::string& bundleID)> isRunning)
    {
        m_isRunning = std::move(isRunning);
    }
    void setDownloadsFolder(std::optional<bool> decision) { m_downloads = decision; }
    // Asks for the Downloads folder the way reading it does: a prompt while undecided.
    void promptForDownloadsFolder(std::function<void(bool)> completion);
    // The system's reset tool: forgets every decision of one service
    // ("AppleEvents", "SystemPolicyDownloadsFolder").
    void reset(const std::string& service);
    // The automation targets that were prompted for, in order.
    const std::vector<std::string>& automationPrompts() const { return m_automationPrompts; }
    // The automation prompt for `target`, answered through `completion`
    // (SimAppleEvents.cpp).
    void promptForAutomation(const std::string& target, std::function<void(bool)> completion);
    // Runs before every decision is read, so that outside edits of the
    // decisions (the reset tool's) are seen.
    void setBeforeRead(std::function<void()> hook) { m_beforeRead = std::move(hook); }
    // Answers the pending prompt of `kind`, if any; returns whether there was one.
    bool answer(Kind kind, bool grant);

    // Every prompt shown, in order.
    const std::vector<Kind>& prompts() const { return m_prompts; }
    bool hasPendingPrompt(Kind kind) const { return m_pending.contains(kind); }
    int shareableContentQueries() const { return m_shareableQueries; }

    static const char* name(Kind kind);

private:
    void prompt(Kind kind, std::function<void(bool)> completion);

    bool m_tccAvailable = true;
    int m_audioCapture = 2;
    platform::CaptureAuthorization m_microphone = platform::CaptureAuthorization::notDetermined;
    bool m_trusted = false;
    bool m_screenCapture = false;
    bool m_shareableFails = false;
    int m_shareableQueries = 0;
    std::map<Kind, std::optional<bool>> m_autoAnswer;
    std::map<Kind, std::vector<std::function<void(bool)>>> m_pending;
    std::vector<Kind> m_prompts;
    std::map<std::string, std::optional<bool>> m_automation;
    std::vector<std::string> m_automationPrompts;
    std::function<bool(const std::string&)> m_isRunning;
    std::optional<bool> m_downloads;
    std::function<void()> m_beforeRead;
};

} // namespace irvo::sim
