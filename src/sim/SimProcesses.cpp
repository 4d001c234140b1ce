/*
 * Implements the simulated detached spawn, which only records what it was asked to run, and the
 * app's own process. The process side is an info dictionary behind a mutex, a quit request passed
 * to an optional handler, activation through an attached workspace, and a first-in-first-out queue
 * of scripted alert answers.
 */
#include "sim/SimProcesses.h"

#include "sim/SimWorkspace.h"

namespace irvo::sim {

base::Result<void> SimProcesses::spawnDetached(const std::string& executable, const std::vector<std::string>& arguments)
{
    // A failing spawn records nothing, so spawned() lists only the spawns that succeeded.
    if (m_fails)
        return base::fail("process.spawn", "cannot start " + executable);
    m_spawned.push_back({executable, arguments});
    return {};
}

std::optional<base::Value> SimApplication::infoDictionaryValue(const std::string& key) const
{
    std::lock_guard lock(m_infoMutex);
    auto it = m_info.find(key);
    if (it == m_info.end())
        return std::nullopt;
    return it->second;
}

void SimApplication::setInfoDictionaryValue(const std::string& key, std::optional<base::Value> value)
{
    std::lock_guard lock(m_infoMutex);
    if (value)
        m_info[key] = std::move(*value);
    else
        m_info.erase(key);
}

void SimApplication::terminate()
{
    // Counted before the handler runs, so the request is seen even when no handler is set.
    ++m_terminateRequests;
    if (m_onTerminate)
        m_onTerminate();
}

bool SimApplication::setActivationPolicy(platform::ActivationPolicy policy)
{
    m_policy = policy;
    return true;
}

void SimApplication::activate()
{
    ++m_activations;
    if (m_workspace)
        m_workspace->activate(m_workspace->ownPID());
}

bool SimApplication::isActive() const
{
    if (!m_workspace)
        return false;
    auto front = m_workspace->frontmostApplication();
    // The app is active only when the workspace's frontmost app has this process's PID; no
    // frontmost app means inactive.
    return front && front->processIdentifier == m_workspace->ownPID();
}

std::optional<platform::AlertAnswer> SimApplication::takeScriptedAlertAnswer()
{
    // Answers are taken oldest first; with none queued the result is nullopt.
    if (m_answers.empty())
        return std::nullopt;
    auto answer = std::move(m_answers.front());
    m_answers.pop_front();
    return answer;
}

} // namespace irvo::sim
