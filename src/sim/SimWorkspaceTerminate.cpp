/*
 * Answers quit requests to simulated applications according to each pid's scripted reply, counting
 * every accepted request per pid, and lets drivers set those replies and activation policies.
 */
#include "base/RunLoop.h"
#include "sim/SimWorkspace.h"

namespace irvo::sim {

bool SimWorkspace::requestTerminate(int32_t pid)
{
    auto it = m_processes.find(pid);
    // Unknown pids, processes that are not applications, and the workspace's own process get
    // false, and nothing is counted for them.
    if (it == m_processes.end() || !it->second.isApplication || pid == m_ownPID)
        return false;
    ++m_terminateRequests[pid];
    // A pid with no scripted reply accepts, with zero delay.
    auto answer = m_terminateReplies.contains(pid) ? m_terminateReplies.at(pid) : TerminateAnswer {};
    // A refusal still reports the request as delivered, but no quit is scheduled.
    if (answer.reply == TerminateReply::refuse)
        return true;
    // The app answers on its own time, never inside the request.
    m_loop.postAfter(answer.delay, [this, pid, alive = std::weak_ptr<bool>(m_alive)] {
        // The weak pointer expires when the workspace is destroyed, so a late callback does
        // nothing.
        if (auto a = alive.lock(); a && *a)
            terminate(pid);
    });
    return true;
}

void SimWorkspace::setTerminateReply(int32_t pid, TerminateReply reply, base::Duration delay)
{
    // A later call replaces the earlier reply for that pid.
    m_terminateReplies[pid] = {reply, delay};
}

void SimWorkspace::setActivationPolicy(int32_t pid, platform::ActivationPolicy policy)
{
    if (auto it = m_processes.find(pid); it != m_processes.end())
        it->second.activationPolicy = policy;
}

int SimWorkspace::terminateRequests(int32_t pid) const
{
    auto it = m_terminateRequests.find(pid);
    return it == m_terminateRequests.end() ? 0 : it->second;
}

} // namespace irvo::sim
