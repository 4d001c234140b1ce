/*
 * Simulates privacy permissions. Each request either answers at once from stored state or calls
 * prompt, which records the kind and parks the completion under it until answer is called or an
 * auto-answer fires. answer stores the decision for that kind, then runs every parked completion
 * with it, so later requests answer without prompting.
 */
#include "sim/SimPrivacy.h"

namespace irvo::sim {

using platform::CaptureAuthorization;

const char* SimPrivacy::name(Kind kind)
{
    switch (kind) {
    case Kind::audioCapture:
        return "audioCapture";
    case Kind::microphone:
        return "microphone";
    case Kind::accessibility:
        return "accessibility";
    case Kind::screenRecording:
        return "screenRecording";
    case Kind::automation:
        return "automation";
    case Kind::downloadsFolder:
        return "downloadsFolder";
    }
    // An out-of-range kind yields an empty name.
    return "";
}

std::optional<int> SimPrivacy::tccAccessPreflight(const std::string& service)
{
    // Only the audio-capture service is known; any other service, or TCC being unavailable, reads
    // as nullopt.
    if (!m_tccAvailable || service != "kTCCServiceAudioCapture")
        return std::nullopt;
    return m_audioCapture;
}

bool SimPrivacy::tccAccessRequest(const std::string& service, std::function<void(bool)> completion)
{
    if (!m_tccAvailable || service != "kTCCServiceAudioCapture")
        return false;
    // A state of 0 is granted and 1 is denied, as answer stores them; any other value prompts.
    if (m_audioCapture == 0 || m_audioCapture == 1) {
        completion(m_audioCapture == 0);
        return true;
    }
    prompt(Kind::audioCapture, std::move(completion));
    return true;
}

void SimPrivacy::requestMicrophoneAccess(std::function<void(bool)> completion)
{
    if (m_microphone != CaptureAuthorization::notDetermined) {
        completion(m_microphone == CaptureAuthorization::authorized);
        return;
    }
    prompt(Kind::microphone, std::move(completion));
}

bool SimPrivacy::isProcessTrustedWithOptions(bool withPrompt)
{
    // prompt may auto-answer synchronously, so the value returned already reflects that answer.
    if (withPrompt && !m_trusted)
        prompt(Kind::accessibility, nullptr);
    return m_trusted;
}

bool SimPrivacy::requestScreenCaptureAccess()
{
    if (!m_screenCapture)
        prompt(Kind::screenRecording, nullptr);
    return m_screenCapture;
}

void SimPrivacy::shareableContent(bool, bool, std::function<void(bool)> completion)
{
    ++m_shareableQueries;
    // Every query is counted. A query succeeds only with screen capture granted and no forced
    // failure.
    completion(!m_shareableFails && m_screenCapture);
}

int32_t SimPrivacy::determinePermissionToAutomate(const std::string& target, bool askUserIfNeeded)
{
    // The hook runs before any state is read, so a test can change the state at that moment.
    if (m_beforeRead)
        m_beforeRead();
    // A target reported as not running returns -600 before any stored decision is consulted.
    if (m_isRunning && !m_isRunning(target))
        return -600;
    auto it = m_automation.find(target);
    // A stored nullopt counts as undecided, the same as an absent target.
    if (it != m_automation.end() && it->second)
        return *it->second ? 0 : -1743;
    if (!askUserIfNeeded)
        return -1744;
    // The target is recorded so that answer knows which target an automation grant applies to.
    m_automationPrompts.push_back(target);
    prompt(Kind::automation, nullptr);
    // This re-reads because an auto-answer may have decided during prompt; without one the result
    // is still -1744.
    auto answered = m_automation.find(target);
    if (answered != m_automation.end() && answered->second)
        return *answered->second ? 0 : -1743;
    return -1744;
}

void SimPrivacy::setAutomation(const std::string& target, std::optional<bool> allowed)
{
    m_automation[target] = allowed;
    // A direct decision discards any pending automation prompt without running its completions.
    m_pending.erase(Kind::automation);
}

std::optional<bool> SimPrivacy::downloadsFolderDecision()
{
    if (m_beforeRead)
        m_beforeRead();
    return m_downloads;
}

void SimPrivacy::promptForDownloadsFolder(std::function<void(bool)> completion)
{
    if (m_beforeRead)
        m_beforeRead();
    if (m_downloads) {
        completion(*m_downloads);
        return;
    }
    prompt(Kind::downloadsFolder, std::move(completion));
}

void SimPrivacy::reset(const std::string& service)
{
    // "All" clears both automation decisions and the Downloads decision.
    if (service == "AppleEvents" || service == "All")
        m_automation.clear();
    if (service == "SystemPolicyDownloadsFolder" || service == "All")
        m_downloads.reset();
}

void SimPrivacy::setScreenCapture(bool granted, bool needsRelaunch)
{
    // With needsRelaunch the current state stays until it is set again without it.
    if (!needsRelaunch)
        m_screenCapture = granted;
}

void SimPrivacy::prompt(Kind kind, std::function<void(bool)> completion)
{
    m_prompts.push_back(kind);
    if (completion)
        m_pending[kind].push_back(std::move(completion));
    else
        m_pending[kind];
    // An auto-answer runs synchronously, inside the request that prompted.
    if (auto it = m_autoAnswer.find(kind); it != m_autoAnswer.end() && it->second)
        answer(kind, *it->second);
}

bool SimPrivacy::answer(Kind kind, bool grant)
{
    auto it = m_pending.find(kind);
    // With no prompt of that kind pending, nothing changes and false is returned.
    if (it == m_pending.end())
        return false;
    // The completions are moved out and the entry erased first, so a completion that prompts again
    // starts a fresh list.
    auto completions = std::move(it->second);
    m_pending.erase(it);
    switch (kind) {
    case Kind::audioCapture:
        m_audioCapture = grant ? 0 : 1;
        break;
    case Kind::microphone:
        m_microphone = grant ? CaptureAuthorization::authorized : CaptureAuthorization::denied;
        break;
    case Kind::accessibility:
        m_trusted = grant;
        break;
    case Kind::screenRecording:
        m_screenCapture = grant;
        break;
    case Kind::automation:
        // Answers the most recent automation prompt.
        if (!m_automationPrompts.empty())
            m_automation[m_automationPrompts.back()] = grant;
        break;
    case Kind::downloadsFolder:
        m_downloads = grant;
        break;
    }
    // The completions run after the state is stored, so they see the new decision.
    for (auto& completion : completions)
        completion(grant);
    return true;
}

} // namespace irvo::sim
