#include "base/Plist.h"

#include <plist/plist.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <unistd.h>

namespace irvo::base {

namespace {
    using namespace std::chrono;

    // Property-list dates count from 2001-01-01 00:00:00 UTC.
    constexpr sys_seconds referenceDate = sys_days {year {2001} / January / 1};

    struct PlistDeleter {
        void operator()(void* p) const { plist_free(static_cast<plist_t>(p)); }
    };
    using PlistPtr = std::unique_ptr<void, PlistDeleter>;

    uint64_t readBigEndian(const unsigned char* p, size_t size)
    {
        uint64_t v = 0;
        for (size_t i = 0; i < size; ++i)
            v = (v << 8) | p[i];
        return v;
    }

    // libplist cannot hand over a string or key that holds U+0000 (it asserts,
    // or cuts the text short), so a binary list is searched for one before
    // libplist sees it. Only string objects are looked at; anything else
    // malformed is left to libplist.
    bool binaryHoldsNul(std::string_view bytes)
    {
        const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
        const size_t size = bytes.size();
        if (size < 8 + 32)
            return false;
        const unsigned char* trailer = b + size - 32;
        const size_t offsetSize = trailer[6];
        const uint64_t count = readBigEndian(trailer + 8, 8);
        const uint64_t table = readBigEndian(trailer + 24, 8);
        if (offsetSize < 1 || offsetSize > 8 || table >= size || count > (size - table) / offsetSize)
            return false;
        for (uint64_t i = 0; i < count; ++i) {
            const uint64_t at = readBigEndian(b + table + i * offsetSize, offsetSize);
            if (at >= size)
                continue;
            const unsigned kind = b[at] >> 4;
            if (kind != 0x5 && kind != 0x6) // ASCII and UTF-16 strings (keys are strings too)
                continue;
            uint64_t length = b[at] & 0xF;
            uint64_t start = at + 1;
            if (length == 0xF) {
                if (start >= size || (b[start] >> 4) != 0x1)
                    continue;
                const size_t intSize = size_t(1) << (b[start] & 0x3);
                if (start + 1 + intSize > size)
                    continue;
                length = readBigEndian(b + start + 1, intSize);
                start += 1 + intSize;
            }
            const uint64_t unit = kind == 0x5 ? 1 : 2;
            if (start > size || length > (size - start) / unit)
                continue;
            for (uint64_t k = 0; k < length; ++k) {
                const unsigned char* c = b + start + k * unit;
                if (c[0] == 0 && (unit == 1 || c[1] == 0))
                    return true;
            }
        }
        return false;
    }

    // libplist keeps a date as a double, but its date accessors pass 32-bit
    // seconds, which wrap outside 1933...2069. The double goes in and out through
    // a one-object binary list instead: marker 0x33 and the big-endian double.
    constexpr size_t dateObjectOffset = 8;

    std::optional<double> dateSeconds(plist_t node)
    {
        PlistPtr copy(plist_copy(node));
        char* bin = nullptr;
        uint32_t length = 0;
        plist_to_bin(static_cast<plist_t>(copy.get()), &bin, &length);
        std::optional<double> seconds;
        if (bin && length >= dateObjectOffset + 9 && uint8_t(bin[dateObjectOffset]) == 0x33) {
            uint64_t bits = readBigEndian(reinterpret_cast<const unsigned char*>(bin) + dateObjectOffset + 1, 8);
            seconds = std::bit_cast<double>(bits);
        }
        if (bin)
            plist_to_bin_free(bin);
        return seconds;
    }

    plist_t newDate(double seconds)
    {
        // Header, the date object, a one-entry offset table and the trailer
        // (1-byte offsets and references, one object, top object 0, table at 17).
        unsigned char bin[8 + 9 + 1 + 32] = {'b', 'p', 'l', 'i', 's', 't', '0', '0', 0x33};
        const auto bits = std::bit_cast<uint64_t>(seconds);
        for (int i = 0; i < 8; ++i)
            bin[dateObjectOffset + 1 + i] = uint8_t(bits >> (56 - 8 * i));
        bin[17] = dateObjectOffset;
        unsigned char* trailer = bin + 18;
        trailer[6] = 1;
        trailer[7] = 1;
        trailer[15] = 1;
        trailer[31] = 17;
        plist_t node = nullptr;
        plist_from_bin(reinterpret_cast<const char*>(bin), sizeof bin, &node);
        return node;
    }

    // A Date holds about 1678...2262; a date beyond (such as a "distant future"
    // in year 4001) is kept as the nearest one it can hold.
    Date dateFromReference(double seconds)
    {
        const double sinceEpoch = seconds + duration<double>(referenceDate.time_since_epoch()).count();
        const double ticks = sinceEpoch * double(Date::period::den) / double(Date::period::num);
        constexpr double most = 0x1.fffffffffffffp62; // the largest double below 2^63
        return Date(Date::duration(int64_t(std::llround(std::clamp(ticks, -most, most)))));
    }

    double secondsFromReference(Date date)
    {
        return duration<double>(date.time_since_epoch()).count()
            - duration<double>(referenceDate.time_since_epoch()).count();
    }

    // A string or key's text; a string holding U+0000 is an error (keys were
    // checked before parsing: libplist offers no length for them).
    Result<std::string> text(plist_t node)
    {
        if (plist_get_node_type(node) == PLIST_STRING) {
            uint64_t length = 0;
            const char* s = plist_get_string_ptr(node, &length);
            if (!s || std::strlen(s) != length)
                return fail("plist.nul", "a string in the property list holds U+0000");
            return std::string(s, length);
        }
        char* s = nullptr;
        plist_get_key_val(node, &s);
        std::string out = s ? s : "";
        free(s);
        return out;
    }

    // libplist builds a node for every value and walks nesting by recursion,
    // and a binary list may name one object from many places: a small file
    // can stand for a tree too deep for the stack or too large for memory.
    // The shape is bounded first, without recursion, and refused past the
    // limits.
    Result<void> shapeTooLarge(size_t values)
    {
        return fail("plist.tooLarge", "more than " + std::to_string(values) + " values in the property list");
    }

    Result<void> shapeTooDeep(size_t depth)
    {
        return fail("plist.depth", "the property list is nested deeper than " + std::to_string(depth) + " levels");
    }

    Result<void> shapeMalformed(std::string_view why)
    {
        return fail("plist.malformed", "the property list is malformed: " + std::string(why));
    }

    // XML: every value libplist builds starts at a "<" of the text, and
    // every array or dictionary at a "<array" or "<dict". Counting those
    // bounds the values and the nesting whatever markup stands around them
    // (quotes, comments, declarations), so no text that libplist reads
    // differently from a tokenizer here can slip a deeper tree past it.
    Result<void> checkXmlShape(std::string_view text, size_t maxContainers, size_t maxValues)
    {
        size_t values = 0;
        size_t containers = 0;
        for (size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
            if (++values > maxValues)
                return shapeTooLarge(maxValues);
            const auto rest = text.substr(at + 1);
            if ((rest.starts_with("array") || rest.starts_with("dict")) && ++containers > maxContainers)
                return fail(
                    "plist.tooLarge",
                    "more than " + std::to_string(maxContainers) + " arrays and dictionaries in the property list");
        }
        return {};
    }

    // Binary: the objects that arrays, sets and dictionaries refer to are
    // walked from the top object with an explicit stack, counting the values
    // of the tree they stand for (each object once per reference) and its
    // depth; a reference back into the path is a cycle.
    Result<void> checkBinaryShape(std::string_view bytes, size_t maxDepth, size_t maxValues)
    {
        const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
        const size_t size = bytes.size();
        if (size < 8 + 32)
            return shapeMalformed("too short");
        const unsigned char* trailer = b + size - 32;
        const size_t offsetSize = trailer[6];
        const size_t refSize = trailer[7];
        const uint64_t count = readBigEndian(trailer + 8, 8);
        const uint64_t top = readBigEndian(trailer + 16, 8);
        const uint64_t table = readBigEndian(trailer + 24, 8);
        if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8 || table < 8 || table > size - 32)
            return shapeMalformed("a bad trailer");
        if (count == 0 || count > (size - 32 - table) / offsetSize || top >= count)
            return shapeMalformed("a bad object table");
        if (count > maxValues)
            return shapeTooLarge(maxValues);

        // An object's references: where they start and how many there are.
        struct Refs {
            uint64_t start = 0;
            uint64_t count = 0;
        };
        auto refsOf = [&](uint64_t object) -> std::optional<Refs> {
            const uint64_t at = readBigEndian(b + table + object * offsetSize, offsetSize);
            if (at < 8 || at >= table)
                return std::nullopt;
            const unsigned kind = b[at] >> 4;
            if (kind != 0xA && kind != 0xC && kind != 0xD)
                return Refs {};
            uint64_t n = b[at] & 0xF;
            uint64_t start = at + 1;
            if (n == 0xF) {
                if (start >= table || (b[start] >> 4) != 0x1 || (b[start] & 0xF) > 3)
                    return std::nullopt;
                const size_t intSize = size_t(1) << (b[start] & 0xF);
                if (start + 1 + intSize > table)
                    return std::nullopt;
                n = readBigEndian(b + start + 1, intSize);
                start += 1 + intSize;
            }
            if (kind == 0xD) {
                if (n > UINT64_MAX / 2)
                    return std::nullopt;
                n *= 2; // keys, then values
            }
            if (n > (table - start) / refSize)
                return std::nullopt;
            return Refs {start, n};
        };

        enum class State : uint8_t { unseen, open, done };
        std::vector<State> state(count, State::unseen);
        std::vector<uint32_t> values(count, 0); // of the tree under the object, itself included
        std::vector<uint16_t> height(count, 0); // levels under the object, itself included
        struct Frame {
            uint64_t object;
            Refs refs;
            uint64_t next = 0;
        };
        std::vector<Frame> path;
        auto enter = [&](uint64_t object) -> Result<void> {
            auto refs = refsOf(object);
            if (!refs)
                return shapeMalformed("a bad object");
            if (path.size() + 1 > maxDepth + 1)
                return shapeTooDeep(maxDepth);
            state[object] = State::open;
            values[object] = 1;
            height[object] = 1;
            path.push_back({object, *refs});
            return {};
        };
        // Adds a finished child to its parent, the frame on top of the path.
        auto account = [&](uint64_t child) -> Result<void> {
            const uint64_t parent = path.back().object;
            values[parent] = uint32_t(std::min<uint64_t>(uint64_t(values[parent]) + values[child], maxValues + 1));
            if (values[parent] > maxValues)
                return shapeTooLarge(maxValues);
            height[parent] = std::max<uint16_t>(height[parent], uint16_t(height[child] + 1));
            if (path.size() - 1 + height[parent] > maxDepth + 1)
                return shapeTooDeep(maxDepth);
            return {};
        };
        if (auto entered = enter(top); !entered)
            return entered;
        while (!path.empty()) {
            Frame& frame = path.back();
            if (frame.next == frame.refs.count) {
                const uint64_t object = frame.object;
                path.pop_back();
                state[object] = State::done;
                if (!path.empty())
                    if (auto added = account(object); !added)
                        return added;
                continue;
            }
            const uint64_t child = readBigEndian(b + frame.refs.start + frame.next * refSize, refSize);
            ++frame.next;
            if (child >= count)
                return shapeMalformed("a reference to no object");
            if (state[child] == State::open)
                return shapeMalformed("a cycle of references");
            if (state[child] == State::done) {
                if (auto added = account(child); !added)
                    return added;
                continue;
            }
            if (auto entered = enter(child); !entered)
                return entered;
        }
        return {};
    }

    Result<Value> fromNode(plist_t node, size_t depth, size_t maxDepth)
    {
        if (depth > maxDepth)
            return fail("plist.depth", "property list nested too deeply");
        switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            uint8_t b = 0;
            plist_get_bool_val(node, &b);
            return Value(b != 0);
        }
        case PLIST_UINT: {
            uint64_t u = 0;
            plist_get_uint_val(node, &u);
            return Value(static_cast<int64_t>(u));
        }
        case PLIST_REAL: {
            double d = 0;
            plist_get_real_val(node, &d);
            return Value(d);
        }
        case PLIST_STRING:
        case PLIST_KEY: {
            auto s = text(node);
            if (!s)
                return std::unexpected(s.error());
            return Value(std::move(*s));
        }
        case PLIST_DATE: {
            auto seconds = dateSeconds(node);
            if (!seconds || std::isnan(*seconds))
                return fail("plist.date", "a date in the property list is not a number");
            return Value(dateFromReference(*seconds));
        }
        case PLIST_DATA: {
            char* bytes = nullptr;
            uint64_t length = 0;
            plist_get_data_val(node, &bytes, &length);
            Data data(bytes, bytes + length);
            free(bytes);
            return Value(std::move(data));
        }
        case PLIST_ARRAY: {
            Array array;
            uint32_t n = plist_array_get_size(node);
            for (uint32_t i = 0; i < n; ++i) {
                auto item = fromNode(plist_array_get_item(node, i), depth + 1, maxDepth);
                if (!item)
                    return item;
                array.push_back(std::move(*item));
            }
            return Value(std::move(array));
        }
        case PLIST_DICT: {
            Dictionary dict;
            plist_dict_iter it = nullptr;
            plist_dict_new_iter(node, &it);
            for (;;) {
                char* key = nullptr;
                plist_t item = nullptr;
                plist_dict_next_item(node, it, &key, &item);
                if (!item) {
                    free(key);
                    break;
                }
                auto value = fromNode(item, depth + 1, maxDepth);
                std::string k = key ? key : "";
                free(key);
                if (!value) {
                    free(it);
                    return value;
                }
                dict.emplace(std::move(k), std::move(*value));
            }
            free(it);
            return Value(std::move(dict));
        }
        default:
            return fail("plist.type", "unsupported property-list value type");
        }
    }

    plist_t toNode(const Value& value)
    {
        return std::visit(
            [](const auto& v) -> plist_t {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, bool>) {
                    return plist_new_bool(v);
                } else if constexpr (std::is_same_v<T, int64_t>) {
                    return plist_new_uint(static_cast<uint64_t>(v));
                } else if constexpr (std::is_same_v<T, double>) {
                    return plist_new_real(v);
                } else if constexpr (std::is_same_v<T, std::string>) {
                    return plist_new_string(v.c_str());
                } else if constexpr (std::is_same_v<T, Date>) {
                    return newDate(secondsFromReference(v));
                } else if constexpr (std::is_same_v<T, Data>) {
                    return plist_new_data(reinterpret_cast<const char*>(v.data()), v.size());
                } else if constexpr (std::is_same_v<T, Array>) {
                    plist_t array = plist_new_array();
                    for (const auto& item : v)
                        plist_array_append_item(array, toNode(item));
                    return array;
                } else {
                    plist_t dict = plist_new_dict();
                    for (const auto& [key, item] : v)
                        plist_dict_set_item(dict, key.c_str(), toNode(item));
                    return dict;
                }
            },
            value.v);
    }
}

Data toData(std::string_view bytes) { return Data(bytes.begin(), bytes.end()); }
std::string toString(const Data& data) { return std::string(data.begin(), data.end()); }

Result<Value> parsePlist(std::string_view bytes, PlistLimits limits)
{
    if (bytes.empty())
        return fail("plist.empty", "the property list is empty");
    if (bytes.size() > std::min<uint64_t>(UINT32_MAX, limits.maxBytes))
        return fail("plist.size", "the property list is too large");
    // XML cannot hold U+0000 at all; in a binary list it would abort libplist.
    const bool binary = bytes.starts_with("bplist00");
    if (binary ? binaryHoldsNul(bytes) : bytes.find('\0') != std::string_view::npos)
        return fail("plist.nul", "a string in the property list holds U+0000");
    if (auto shape = binary ? checkBinaryShape(bytes, limits.maxDepth, limits.maxValues)
                            : checkXmlShape(bytes, limits.maxXmlContainers, limits.maxValues);
        !shape)
        return std::unexpected(shape.error());
    plist_t root = nullptr;
    if (binary)
        plist_from_bin(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    else
        plist_from_xml(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    if (!root)
        return fail("plist.malformed", "the property list could not be read");
    PlistPtr owner(root);
    return fromNode(root, 0, limits.maxDepth);
}

std::string toXmlPlist(const Value& value)
{
    PlistPtr root(toNode(value));
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(static_cast<plist_t>(root.get()), &xml, &length);
    std::string out(xml, length);
    plist_to_xml_free(xml);
    return out;
}

std::string toBinaryPlist(const Value& value)
{
    PlistPtr root(toNode(value));
    char* bin = nullptr;
    uint32_t length = 0;
    plist_to_bin(static_cast<plist_t>(root.get()), &bin, &length);
    std::string out(bin, length);
    plist_to_bin_free(bin);
    return out;
}

Result<Value> readPlistFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return fail("file.unreadable", "cannot open " + path.string());
    std::ostringstream buffer;
    buffer << in.rdbuf();
    auto value = parsePlist(buffer.str());
    if (!value)
        return fail(value.error().code, value.error().message + ": " + path.string());
    return value;
}

Result<void> writeFileAtomically(const std::filesystem::path& path, std::string_view bytes)
{
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    auto temp = path;
    static std::atomic<uint64_t> counter {0};
    temp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out)
            return fail("file.unwritable", "cannot write " + temp.string());
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out)
            return fail("file.unwritable", "cannot write " + temp.string());
    }
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        return fail("file.unwritable", "cannot replace " + path.string() + ": " + ec.message());
    }
    return {};
}

} // namespace irvo::base
