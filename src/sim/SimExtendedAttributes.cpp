/*
 * Stores and reads extended attributes, trying real "user."-prefixed Linux attributes first and
 * falling back to a "._NAME" side file in the same folder. Reads check the real attribute, then
 * the side file if the file exists. Writes use the real attribute unless keepBeside is set or
 * setxattr fails; then the whole side file is read, updated and rewritten. move and remove carry
 * the side file along.
 */
#include "sim/SimExtendedAttributes.h"

#include <sys/xattr.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

namespace irvo::sim {

namespace sim_xattr_detail {
    // Each name gets the "user." prefix for the real attribute; side files store the bare name.
    std::string linuxName(const std::string& name) { return "user." + name; }

    // Two lowercase hex digits per byte, high nibble first: byte 0x3f gives "3f".
    std::string hex(std::string_view bytes)
    {
        static constexpr char digits[] = "0123456789abcdef";
        std::string out;
        for (unsigned char c : bytes) {
            out += digits[c >> 4];
            out += digits[c & 15];
        }
        return out;
    }

    // Inverse of hex. An odd length or any character outside 0-9 and lowercase a-f gives nullopt,
    // so a damaged line is dropped instead of being read as a wrong value.
    std::optional<std::string> unhex(std::string_view text)
    {
        if (text.size() % 2)
            return std::nullopt;
        auto digit = [](char c) -> int {
            if (c >= '0' && c <= '9')
                return c - '0';
            if (c >= 'a' && c <= 'f')
                return c - 'a' + 10;
            return -1;
        };
        std::string out;
        for (size_t i = 0; i < text.size(); i += 2) {
            const int hi = digit(text[i]), lo = digit(text[i + 1]);
            if (hi < 0 || lo < 0)
                return std::nullopt;
            out += char(hi * 16 + lo);
        }
        return out;
    }

    using Side = std::map<std::string, std::string>;

    Side readSide(const std::filesystem::path& side)
    {
        Side values;
        std::ifstream in(side);
        // Each line is split at its first space into name and hex value, so a name cannot hold a
        // space. Lines without a space or with bad hex are skipped, a later line for the same name
        // wins, and a missing side file gives an empty map.
        for (std::string line; std::getline(in, line);) {
            const auto space = line.find(' ');
            if (space == std::string::npos)
                continue;
            if (auto value = unhex(std::string_view(line).substr(space + 1)))
                values[line.substr(0, space)] = *value;
        }
        return values;
    }

    bool writeSide(const std::filesystem::path& side, const Side& values)
    {
        // Truncates and writes every attribute, so the side file always holds the whole map; the
        // result tells whether the stream stayed good.
        std::ofstream out(side, std::ios::trunc);
        for (const auto& [name, value] : values)
            out << name << ' ' << hex(value) << '\n';
        return bool(out);
    }
}

std::filesystem::path SimExtendedAttributes::sideFile(const std::filesystem::path& file)
{
    return file.parent_path() / ("._" + file.filename().string());
}

std::optional<std::string>
SimExtendedAttributes::value(const std::filesystem::path& file, const std::string& name) const
{
    const auto key = sim_xattr_detail::linuxName(name);
    // A call with a null buffer gives the length, then a second call reads. Since the value can
    // change in between, the second result sets the final size. Any failure falls through to the
    // side file.
    const ssize_t length = ::getxattr(file.c_str(), key.c_str(), nullptr, 0);
    if (length >= 0) {
        std::string bytes(size_t(length), '\0');
        const ssize_t got = ::getxattr(file.c_str(), key.c_str(), bytes.data(), bytes.size());
        if (got >= 0) {
            bytes.resize(size_t(got));
            return bytes;
        }
    }
    std::error_code error;
    // When the file itself is gone, a leftover side file is not consulted.
    if (!std::filesystem::exists(file, error))
        return std::nullopt;
    auto side = sim_xattr_detail::readSide(sideFile(file));
    if (auto it = side.find(name); it != side.end())
        return it->second;
    return std::nullopt;
}

long SimExtendedAttributes::size(const std::filesystem::path& file, const std::string& name)
{
    auto bytes = value(file, name);
    return bytes ? long(bytes->size()) : -1;
}

long SimExtendedAttributes::read(
    const std::filesystem::path& file, const std::string& name, std::span<std::byte> buffer)
{
    auto bytes = value(file, name);
    // A value longer than the buffer fails with -1 instead of being cut short; size gives the
    // length to allocate.
    if (!bytes || bytes->size() > buffer.size())
        return -1;
    std::memcpy(buffer.data(), bytes->data(), bytes->size());
    return long(bytes->size());
}

bool SimExtendedAttributes::set(const std::filesystem::path& file, const std::string& name, std::string_view value)
{
    std::error_code error;
    if (!std::filesystem::exists(file, error))
        return false;
    // If setxattr fails, the value goes to the side file, so set fails only when the file is
    // missing or the side file cannot be written.
    if (!m_beside) {
        const auto key = sim_xattr_detail::linuxName(name);
        if (::setxattr(file.c_str(), key.c_str(), value.data(), value.size(), 0) == 0)
            return true;
    }
    auto side = sim_xattr_detail::readSide(sideFile(file));
    side[name] = std::string(value);
    return sim_xattr_detail::writeSide(sideFile(file), side);
}

bool SimExtendedAttributes::move(const std::filesystem::path& from, const std::filesystem::path& to)
{
    std::error_code error;
    std::filesystem::rename(from, to, error);
    if (error)
        return false;
    // An error moving the side file is ignored; the file's own rename already succeeded and
    // decides the result.
    if (std::filesystem::exists(sideFile(from), error))
        std::filesystem::rename(sideFile(from), sideFile(to), error);
    return true;
}

void SimExtendedAttributes::remove(const std::filesystem::path& file)
{
    std::error_code error;
    // remove_all, so a folder goes with its contents. Errors are ignored, including a side file
    // that does not exist.
    std::filesystem::remove_all(file, error);
    std::filesystem::remove(sideFile(file), error);
}

} // namespace irvo::sim
