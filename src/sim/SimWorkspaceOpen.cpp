/*
 * Records each configured open with its URL, arguments and activation flag, then opens the
 * application in front or in the background as that flag says.
 */
#include "sim/SimWorkspace.h"

namespace irvo::sim {

void SimWorkspace::openApplication(const std::filesystem::path& url, const platform::OpenConfiguration& configuration)
{
    m_configuredOpens.push_back({url, configuration.arguments, configuration.activates});
    if (configuration.activates)
        openApplication(url);
    else
        openApplicationInBackground(url);
}

} // namespace irvo::sim
