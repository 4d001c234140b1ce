/*
 * Decodes JSON settings stored in the user defaults and keeps whatever part of them decodes.
 * Salvage collects a path and a reason for each part a decoder drops, then logs them in one line.
 * StoredJson::read parses the stored data, and finish holds the setting when anything was dropped.
 * While a setting is held, save skips automatic writes; a user write clears the hold.
 */
#include "app/StoredJson.h"

#include "app/SupportLog.h"
#include "base/Defaults.h"

namespace irvo {

namespace {
    // Names and messages come from the stored file: keep each on one line.
    std::string oneLine(std::string_view text)
    {
        std::string out;
        out.reserve(text.size());
        for (char c : text)
            out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c;
        return out;
    }

    // A hostile value may hold thousands of bad parts; the line names the first few.
    constexpr size_t namedParts = 5;
}

Salvage::Salvage(std::string key)
    : m_key(std::move(key))
{
}

void Salvage::drop(std::string_view where, std::string_view why)
{
    // With no path the entry is the bare reason; with one it reads like "output.order[1]: not a
    // string".
    m_dropped.push_back(where.empty() ? std::string(why) : std::string(where) + ": " + std::string(why));
}

void Salvage::report(std::string_view category) const
{
    if (complete())
        return;
    std::string line = "Ayarın okunamayan kısmı atlandı (" + m_key + "): ";
    // Only the first five entries are named. With eight drops, five are named and the line ends
    // with a count of 3.
    for (size_t i = 0; i < m_dropped.size() && i < namedParts; ++i) {
        if (i > 0)
            line += "; ";
        line += m_dropped[i];
    }
    if (m_dropped.size() > namedParts)
        line += "; ve " + std::to_string(m_dropped.size() - namedParts) + " tane daha";
    SupportLog::log(category, oneLine(line));
}

std::string Salvage::path(std::string_view where, std::string_view key)
{
    // An empty where gives the bare key, so top-level paths have no leading dot. "output" and
    // "order" give "output.order", and index 1 then gives "output.order[1]".
    return where.empty() ? std::string(key) : std::string(where) + "." + std::string(key);
}

std::string Salvage::path(std::string_view where, size_t index)
{
    return std::string(where) + "[" + std::to_string(index) + "]";
}

bool Salvage::isObject(const base::Json& value, std::string_view where)
{
    if (value.is_object())
        return true;
    drop(where, "not an object");
    return false;
}

std::vector<std::string> Salvage::strings(const base::Json& array, std::string_view where)
{
    return elements<std::string>(array, where, [this](const base::Json& value, const std::string& at) {
        if (value.is_string())
            return std::optional(value.get<std::string>());
        drop(at, "not a string");
        return std::optional<std::string>();
    });
}

const base::Json*
Salvage::structuredMember(const base::Json& object, std::string_view where, std::string_view key, bool array)
{
    // required serves to learn whether the member exists and to get its error message. The kind
    // check then runs on the raw member found by name, which exists because required succeeded.
    auto value = base::JsonReader(object).required<base::Json>(key);
    if (!value) {
        drop(path(where, key), value.error().message);
        return nullptr;
    }
    auto it = object.find(key);
    if (array ? !it->is_array() : !it->is_object()) {
        drop(path(where, key), array ? "not an array" : "not an object");
        return nullptr;
    }
    return &*it;
}

StoredJson::StoredJson(base::Defaults& defaults, std::string key, std::string logCategory)
    : m_defaults(defaults)
    , m_key(std::move(key))
    , m_category(std::move(logCategory))
{
}

std::optional<base::Json> StoredJson::read()
{
    // Nothing stored is not a failure: the result is none and the hold is left as it was.
    if (!m_defaults.has(m_key))
        return std::nullopt;
    std::string why;
    if (auto data = m_defaults.data(m_key)) {
        auto json = base::parseJsonData(*data);
        if (json)
            return std::move(*json);
        why = json.error().message;
    } else {
        why = "not a data value";
    }
    // Left as it is on disk: the user may still get it back from a backup.
    m_held = true;
    SupportLog::log(m_category, oneLine("Ayar okunamadı, olduğu gibi bırakıldı (" + m_key + "): " + why));
    return std::nullopt;
}

void StoredJson::finish(const Salvage& salvage)
{
    if (salvage.complete())
        return;
    m_held = true;
    salvage.report(m_category);
}

void StoredJson::save(const base::Json& value, Writer writer)
{
    // A held automatic write, or an encoding failure, stores nothing. Only a user write that is
    // actually stored clears the hold.
    if (writer == Writer::automatic && m_held)
        return;
    auto data = base::encodeJsonData(value);
    if (!data)
        return;
    m_defaults.set(m_key, base::Value(std::move(*data)));
    if (writer == Writer::user)
        m_held = false;
}

} // namespace irvo
