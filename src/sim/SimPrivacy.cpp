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
    }
    return "";
}

std::optional<int> SimPrivacy::tccAccessPreflight(const std::string& service)
{
    if (!m_tccAvailable || service != "kTCCServiceAudioCapture")
        return std::nullopt;
    return m_audioCapture;
}

bool SimPrivacy::tccAccessRequest(const std::string& service, std::function<void(bool)> completion)
{
    if (!m_tccAvailable || service != "kTCCServiceAudioCapture")
        return false;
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
    completion(!m_shareableFails && m_screenCapture);
}

void SimPrivacy::setScreenCapture(bool granted, bool needsRelaunch)
{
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
    if (auto it = m_autoAnswer.find(kind); it != m_autoAnswer.end() && it->second)
        answer(kind, *it->second);
}

bool SimPrivacy::answer(Kind kind, bool grant)
{
    auto it = m_pending.find(kind);
    if (it == m_pending.end())
        return false;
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
    }
    for (auto& completion : completions)
        completion(grant);
    return true;
}

} // namespace irvo::sim
