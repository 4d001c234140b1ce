// The app's "Hide Others" and "Show All".
#include "sim/SimProcesses.h"
#include "sim/SimWorkspace.h"

namespace irvo::sim {

// Hides every running application except this process; without a workspace nothing happens.
void SimApplication::hideOtherApplications()
{
    if (!m_workspace)
        return;
    const int32_t own = m_workspace->ownPID();
    for (const auto& app : m_workspace->runningApplications())
        if (app.processIdentifier != own)
            m_workspace->hide(app.processIdentifier);
}

// Unhides every running application, this process included.
void SimApplication::unhideAllApplications()
{
    if (!m_workspace)
        return;
    for (const auto& app : m_workspace->runningApplications())
        m_workspace->unhide(app.processIdentifier);
}

} // namespace irvo::sim
