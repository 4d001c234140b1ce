/*
 * Installs a shell script as the simulated tccutil and replays its recorded calls into the privacy
 * table. The constructor writes the script, clears any old record, registers the script for the
 * tool's path with the processes, and hooks apply in before each privacy read. So a reset made by
 * any run of the tool takes effect the next time a decision is read, without the tool reaching the
 * table directly.
 */
#include "sim/SimTccUtil.h"

#include "sim/SimPrivacy.h"
#include "sim/SimProcesses.h"

#include <fstream>
#include <sstream>

namespace irvo::sim {

namespace tccutil_detail {
    // One line per call, the arguments separated by tabs.
    constexpr const char* script = R"SH(#!/bin/sh
# The simulated Mac's privacy reset tool: records its arguments.
record="$(dirname "$0")/tccutil.calls"
line=""
sep=""
for a in "$@"; do
    line="$line$sep$a"
    sep="$(printf '\t')"
done
printf '%s\n' "$line" >> "$record"
if [ "$1" != reset ] || [ -z "$2" ]; then
    echo "Usage: tccutil reset SERVICE [BUNDLE_ID]" >&2
    exit 64
fi
echo "Successfully reset $2"
)SH";
}

SimTccUtil::SimTccUtil(const std::filesystem::path& root, SimProcesses& processes, SimPrivacy& privacy)
    : m_privacy(privacy)
{
    const auto folder = root / ".simulated-system" / "usr" / "bin";
    // Errors from creating the folder, setting permissions and removing the old record are all
    // ignored.
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    const auto file = folder / "tccutil";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << tccutil_detail::script;
    }
    std::filesystem::permissions(file, std::filesystem::perms::owner_all, ignored);
    m_record = folder / "tccutil.calls";
    // Removing an earlier record keeps the call list in step with m_applied, which starts at zero.
    std::filesystem::remove(m_record, ignored);
    processes.installStandIn(path, file);
    privacy.setBeforeRead([this] { apply(); });
}

std::vector<std::vector<std::string>> SimTccUtil::calls() const
{
    std::vector<std::vector<std::string>> calls;
    std::ifstream in(m_record);
    std::string line;
    // Each record line is split on tabs; an empty line gives an empty argument vector.
    while (std::getline(in, line)) {
        std::vector<std::string> arguments;
        std::istringstream fields(line);
        std::string field;
        while (std::getline(fields, field, '\t'))
            arguments.push_back(field);
        calls.push_back(std::move(arguments));
    }
    return calls;
}

void SimTccUtil::apply()
{
    auto all = calls();
    for (size_t i = m_applied; i < all.size(); ++i)
        if (all[i].size() >= 2 && all[i][0] == "reset")
            m_privacy.reset(all[i][1]);
    // Non-reset and malformed lines are also marked, so no line is ever read twice.
    m_applied = all.size();
}

} // namespace irvo::sim
