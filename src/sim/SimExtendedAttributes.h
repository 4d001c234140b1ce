#pragma once

#include "platform/ExtendedAttributes.h"

#include <atomic>
#include <optional>
#include <string_view>

namespace irvo::sim {

// Extended attributes of the simulated Mac's files: real "user." attributes
// where the file system has them; elsewhere, or when told to, a hidden side
// file "._NAME" beside the file keeps them, one "name hex-value" line each.
class SimExtendedAttributes final : public platform::ExtendedAttributes {
public:
    long size(const std::filesystem::path& file, const std::string& name) override;
    long read(const std::filesystem::path& file, const std::string& name, std::span<std::byte> buffer) override;

    // Drivers. Setting fails (false) when the file does not exist.
    bool set(const std::filesystem::path& file, const std::string& name, std::string_view value);
    // Renames a file, its attributes going with it.
    bool move(const std::filesystem::path& from, const std::filesystem::path& to);
    // Removes a file (or folder) with its attributes.
    void remove(const std::filesystem::path& file);
    // Tests: keep every attribute in side files, as on a file system without them.
    void keepBeside(bool beside) { m_beside = beside; }
    static std::filesystem::path sideFile(const std::filesystem::path& file);

private:
    std::optional<std::string> value(const std::filesystem::path& file, const std::string& name) const;
    std::atomic<bool> m_beside {false};
};

} // namespace irvo::sim
