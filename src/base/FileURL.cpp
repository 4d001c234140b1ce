/*
 * Converts between filesystem paths and file URL strings. Encoding percent-escapes every byte of
 * the path's narrow string except letters, digits and "-._~/". Decoding strips the scheme and an
 * optional "localhost", then undoes the escapes byte by byte. The two directions share only the
 * hex helpers.
 */
#include "base/FileURL.h"

#include <array>
#include <cctype>

namespace irvo::base {

namespace file_url_detail {
    bool unreserved(unsigned char c)
    {
        // Taking unsigned char keeps isalnum from ever seeing a negative value; '/' stays literal
        // so path separators are not escaped.
        return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
    }

    int hexValue(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        // -1 marks a byte that is no hex digit, and the caller refuses the whole URL on it.
        return -1;
    }
}

std::string fileURLString(const std::filesystem::path& path)
{
    static constexpr std::array<char, 16> hex {'0', '1', '2', '3', '4', '5', '6', '7',
                                               '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};
    std::string out = "file://";
    for (unsigned char c : path.string()) {
        if (file_url_detail::unreserved(c)) {
            out += char(c);
        } else {
            out += '%';
            // High nibble first, then low: byte 0x20 becomes "%20" and byte 0xC3 becomes "%C3".
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::optional<std::filesystem::path> pathFromFileURL(std::string_view url)
{
    constexpr std::string_view scheme = "file://";
    if (!url.starts_with(scheme))
        return std::nullopt;
    url.remove_prefix(scheme.size());
    if (url.starts_with("localhost"))
        url.remove_prefix(9);
    if (!url.starts_with('/'))
        return std::nullopt;
    std::string path;
    for (size_t i = 0; i < url.size(); ++i) {
        const char c = url[i];
        if (c == '%') {
            // An escape needs two more bytes: for "%2" at the end, i + 2 equals the size and the
            // URL is refused.
            if (i + 2 >= url.size())
                return std::nullopt;
            const int high = file_url_detail::hexValue(url[i + 1]);
            const int low = file_url_detail::hexValue(url[i + 2]);
            if (high < 0 || low < 0)
                return std::nullopt;
            path += char(high * 16 + low);
            i += 2;
        } else if (static_cast<unsigned char>(c) <= 0x20) {
            // A raw space or control byte (0x20 and below) is refused; such bytes are accepted
            // only when percent-escaped.
            return std::nullopt;
        } else {
            path += c;
        }
    }
    return std::filesystem::path(path);
}

} // namespace irvo::base
