#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace irvo::sim {

class SimPrivacy;
class SimProcesses;

// The privacy reset tool, "/usr/bin/tccutil": a stand-in program that writes
// each call's arguments to a record next to it. Calls of the form "reset
// SERVICE [CLIENT]" then forget that service's decisions in the privacy table,
// seen the next time a decision is read.
class SimTccUtil {
public:
    static constexpr const char* path = "/usr/bin/tccutil";

    SimTccUtil(const std::filesystem::path& root, SimProcesses& processes, SimPrivacy& privacy);
    // Every call so far, each its argument vector.
    std::vector<std::vector<std::string>> calls() const;
    // Applies the calls made since the last time.
    void apply();

private:
    std::filesystem::path m_record;
    SimPrivacy& m_privacy;
    size_t m_applied = 0;
};

} // namespace irvo::sim
