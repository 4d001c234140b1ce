/*
 * Holds the settings as a dictionary loaded from a plist file and guarded by a mutex. Reads go
 * through `object` and convert loosely between numbers, booleans and strings. A change marks the
 * store dirty and posts at most one pending save to the run loop; `flush` writes a snapshot, and
 * the destructor flushes. Observers of a key, and of any key, are told after every `set` or
 * `remove`, whether or not the value changed. A file that can't be read is moved aside, or, if
 * that fails, kept, and saving stays off until a `reload` succeeds.
 */
#include "base/Defaults.h"

#include "base/Plist.h"
#include "base/RunLoop.h"

#include <charconv>
#include <cstdio>
#include <ctime>
#include <iostream>

namespace irvo::base {

namespace {
    // The whole string must parse: "12abc", " 5" and "+5" give none, while "1e3" gives 1000.
    std::optional<double> numberFromString(const std::string& s)
    {
        double d = 0;
        auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
        if (ec != std::errc() || ptr != s.data() + s.size())
            return std::nullopt;
        return d;
    }

    // Booleans read as 1 or 0, integers are widened, strings are parsed, and any other kind gives
    // none.
    std::optional<double> asNumber(const Value& v)
    {
        if (auto b = v.as<bool>())
            return *b ? 1.0 : 0.0;
        if (auto i = v.as<int64_t>())
            return double(*i);
        if (auto d = v.as<double>())
            return *d;
        if (auto s = v.as<std::string>())
            return numberFromString(*s);
        return std::nullopt;
    }
}

Defaults::Defaults(RunLoop& loop, std::filesystem::path file, std::string domain)
    : m_loop(loop)
    , m_path(std::move(file))
    , m_domain(std::move(domain))
{
    load();
}

Defaults::~Defaults()
{
    *m_alive = false;
    flush();
}

void Defaults::load()
{
    std::error_code ec;
    // A missing file leaves the store empty and nothing is moved.
    if (!std::filesystem::exists(m_path, ec))
        return;
    auto value = readPlistFile(m_path);
    if (value && value->is<Dictionary>()) {
        std::lock_guard lock(m_mutex);
        m_values = std::move(*value->as<Dictionary>());
        return;
    }
    // Keep the unreadable file for the user (or support) to look at.
    std::time_t now = std::time(nullptr);
    std::tm parts {};
    gmtime_r(&now, &parts);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &parts);
    auto aside = m_path;
    aside += std::string(".unreadable-") + stamp;
    // A second unreadable file in the same second gets "-2", then "-3", and so on.
    for (int n = 2; std::filesystem::exists(aside, ec); ++n) {
        aside = m_path;
        aside += std::string(".unreadable-") + stamp + "-" + std::to_string(n);
    }
    std::filesystem::rename(m_path, aside, ec);
    const std::string reason = value ? std::string("not a dictionary") : value.error().message;
    // With the file moved away, the next save writes a fresh one in its place.
    if (!ec) {
        m_setAside = aside;
        std::cerr << "irvo: settings file " << m_path.string() << " is unreadable (" << reason << "); moved to "
                  << aside.filename().string() << " and starting empty\n";
        return;
    }
    // Saving now would replace the only copy of the user's settings.
    m_keepFile = true;
    std::cerr << "irvo: settings file " << m_path.string() << " is unreadable (" << reason
              << ") and could not be moved aside (" << ec.message()
              << "); it is left as it is, and settings changed in this session will not be saved\n";
}

std::optional<Value> Defaults::object(const std::string& key) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_values.find(key);
    if (it == m_values.end())
        return std::nullopt;
    return it->second;
}

bool Defaults::has(const std::string& key) const
{
    std::lock_guard lock(m_mutex);
    return m_values.contains(key);
}

// Strings count as true when they are one of the four yes-words or a nonzero number: "1.5" is
// true, while "no" and "0" are false. A value of another kind, such as data, reads as false. Only
// an absent key gives `absent`.
bool Defaults::boolValue(const std::string& key, bool absent) const
{
    auto v = object(key);
    if (!v)
        return absent;
    if (auto s = v->as<std::string>())
        return *s == "YES" || *s == "yes" || *s == "true" || *s == "TRUE" || (numberFromString(*s).value_or(0) != 0);
    auto n = asNumber(*v);
    return n && *n != 0;
}

int64_t Defaults::integer(const std::string& key, int64_t absent) const
{
    auto v = object(key);
    if (!v)
        return absent;
    // Strings are tried as integers first, so a large value such as 9007199254740993 keeps digits
    // a double would round. "2.9" fails that parse and goes through the double path, reading as 2.
    if (auto i = v->as<int64_t>())
        return *i;
    if (auto s = v->as<std::string>()) {
        int64_t i = 0;
        auto [ptr, ec] = std::from_chars(s->data(), s->data() + s->size(), i);
        if (ec == std::errc() && ptr == s->data() + s->size())
            return i;
    }
    // A fraction is cut off; a number no integer can hold reads as none.
    auto n = asNumber(*v);
    // A number outside the int64 range gives 0, not `absent`. The negated form also rejects NaN.
    if (!n || !(*n >= -0x1p63 && *n < 0x1p63))
        return 0;
    return static_cast<int64_t>(*n);
}

double Defaults::doubleValue(const std::string& key, double absent) const
{
    auto v = object(key);
    if (!v)
        return absent;
    // A value that is present but not numeric reads as 0, not `absent`.
    return asNumber(*v).value_or(0);
}

std::optional<std::string> Defaults::string(const std::string& key) const
{
    auto v = object(key);
    if (!v)
        return std::nullopt;
    // Only strings count; a stored number is not turned into text.
    if (auto s = v->as<std::string>())
        return *s;
    return std::nullopt;
}

std::optional<Date> Defaults::date(const std::string& key) const
{
    auto v = object(key);
    // The typed getters here give none both when the key is absent and when it holds another kind
    // of value.
    if (v && v->is<Date>())
        return *v->as<Date>();
    return std::nullopt;
}

std::optional<Data> Defaults::data(const std::string& key) const
{
    auto v = object(key);
    if (v && v->is<Data>())
        return *v->as<Data>();
    return std::nullopt;
}

std::optional<Array> Defaults::array(const std::string& key) const
{
    auto v = object(key);
    if (v && v->is<Array>())
        return *v->as<Array>();
    return std::nullopt;
}

std::optional<Dictionary> Defaults::dictionary(const std::string& key) const
{
    auto v = object(key);
    if (v && v->is<Dictionary>())
        return *v->as<Dictionary>();
    return std::nullopt;
}

Dictionary Defaults::dictionaryRepresentation() const
{
    std::lock_guard lock(m_mutex);
    return m_values;
}

// Saves only when the value differs, but notifies every time. Observers run after the lock is
// released, so one that reads this store does not deadlock on the non-recursive mutex.
void Defaults::set(const std::string& key, Value value)
{
    bool changed;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_values.find(key);
        changed = it == m_values.end() || !(it->second == value);
        if (changed)
            m_values[key] = std::move(value);
    }
    if (changed)
        scheduleSave();
    notify(key);
}

void Defaults::remove(const std::string& key)
{
    bool removed;
    {
        std::lock_guard lock(m_mutex);
        // Removing an absent key schedules no save but still notifies.
        removed = m_values.erase(key) > 0;
    }
    if (removed)
        scheduleSave();
    notify(key);
}

void Defaults::notify(const std::string& key)
{
    // The key's own observers run first, then the observers of every key.
    if (auto it = m_keySignals.find(key); it != m_keySignals.end())
        it->second->emit();
    m_anyChange.emit(key);
}

Subscription Defaults::observe(const std::string& key, std::function<void()> fn)
{
    // A key's signal is made on its first observer and kept afterwards.
    auto& signal = m_keySignals[key];
    if (!signal)
        signal = std::make_unique<Signal<>>();
    return signal->connect(std::move(fn));
}

Subscription Defaults::observeAll(std::function<void(const std::string&)> fn)
{
    return m_anyChange.connect(std::move(fn));
}

void Defaults::scheduleSave()
{
    {
        std::lock_guard lock(m_mutex);
        m_dirty = true;
        // Coalesces writes: three `set` calls before the loop runs post one flush and write the
        // file once.
        if (m_savePending)
            return;
        m_savePending = true;
    }
    std::weak_ptr<bool> alive = m_alive;
    m_loop.post([this, alive] {
        // A flush posted before destruction does nothing once `m_alive` is false or gone.
        if (auto a = alive.lock(); a && *a)
            flush();
    });
}

void Defaults::flush()
{
    Dictionary snapshot;
    {
        std::lock_guard lock(m_mutex);
        m_savePending = false;
        // While the unreadable original is kept, nothing is written.
        if (m_keepFile)
            return;
        // A store that was never written still leaves its (empty) file behind.
        std::error_code ec;
        if (!m_dirty && std::filesystem::exists(m_path, ec))
            return;
        m_dirty = false;
        snapshot = m_values;
    }
    // Written outside the lock, from a snapshot, so readers are not held up by file I/O.
    auto written = writeFileAtomically(m_path, toXmlPlist(Value(std::move(snapshot))));
    if (!written)
        std::cerr << "irvo: could not save settings: " << written.error().message << "\n";
}

void Defaults::reload()
{
    auto value = readPlistFile(m_path);
    // An unreadable or non-dictionary file leaves the current values untouched.
    if (!value || !value->is<Dictionary>())
        return;
    Dictionary fresh = *value->as<Dictionary>();
    std::vector<std::string> changed;
    {
        std::lock_guard lock(m_mutex);
        // A key counts as changed when it was added or altered in the file, or when it was removed
        // from it. Observers are told after the lock is released, and no save is scheduled, since
        // the values now match the file.
        for (const auto& [key, v] : fresh) {
            auto it = m_values.find(key);
            if (it == m_values.end() || !(it->second == v))
                changed.push_back(key);
        }
        for (const auto& [key, v] : m_values) {
            if (!fresh.contains(key))
                changed.push_back(key);
        }
        m_values = std::move(fresh);
        m_keepFile = false; // readable again: what is saved now is what was read
    }
    for (const auto& key : changed)
        notify(key);
}

} // namespace irvo::base
