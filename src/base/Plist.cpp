#include "base/Plist.h"

#include <plist/plist.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <memory>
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

    Result<Value> fromNode(plist_t node, int depth)
    {
        if (depth > 256)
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
            char* s = nullptr;
            plist_get_string_val(node, &s);
            std::string out = s ? s : "";
            free(s);
            return Value(std::move(out));
        }
        case PLIST_DATE: {
            int32_t sec = 0, usec = 0;
            plist_get_date_val(node, &sec, &usec);
            return Value(Date(duration_cast<Date::duration>(
                referenceDate.time_since_epoch() + std::chrono::seconds(sec) + microseconds(usec))));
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
                auto item = fromNode(plist_array_get_item(node, i), depth + 1);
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
                auto value = fromNode(item, depth + 1);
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
                    auto since = duration_cast<microseconds>(v.time_since_epoch() - referenceDate.time_since_epoch());
                    auto sec = floor<std::chrono::seconds>(since);
                    return plist_new_date(
                        static_cast<int32_t>(sec.count()), static_cast<int32_t>((since - sec).count()));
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

Result<Value> parsePlist(std::string_view bytes)
{
    if (bytes.empty())
        return fail("plist.empty", "the property list is empty");
    if (bytes.size() > UINT32_MAX)
        return fail("plist.size", "the property list is too large");
    plist_t root = nullptr;
    if (bytes.starts_with("bplist00"))
        plist_from_bin(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    else
        plist_from_xml(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    if (!root)
        return fail("plist.malformed", "the property list could not be read");
    PlistPtr owner(root);
    return fromNode(root, 0);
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
