#pragma once

#include "base/Signal.h"
#include "base/Value.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace irvo::base {

class RunLoop;

// One settings domain (the app's "app.irvo", or one of the system's), kept
// as an XML property list. Reads are safe from any thread; writes and
// observers belong to the main loop. Writes reach the file at the next loop
// turn (coalesced), through a temporary file and a rename; `flush` writes at
// once. An unreadable file is renamed aside, never deleted, and the store
// starts empty; when it cannot be renamed, it is left alone and nothing is
// saved over it. Typed reads convert as the Mac's defaults do: a number reads
// as a Bool, "YES" and "true" read as true, a numeric string as a number.
class Defaults {
public:
    Defaults(RunLoop& loop, std::filesystem::path file, std::string domain);
    ~Defaults();
    Defaults(const Defaults&) = delete;
    Defaults& operator=(const Defaults&) = delete;

    const std::string& domain() const { return m_domain; }
    const std::filesystem::path& path() const { return m_path; }
    // Where an unreadable file was moved at load, if it was.
    const std::optional<std::filesystem::path>& setAsidePath() const { return m_setAside; }

    std::optional<Value> object(const std::string& key) const;
    bool has(const std::string& key) const;

    bool boolValue(const std::string& key, bool absent = false) const;
    int64_t integer(const std::string& key, int64_t absent = 0) const;
    double doubleValue(const std::string& key, double absent = 0) const;
    std::optional<std::string> string(const std::string& key) const;
    std::optional<Date> date(const std::string& key) const;
    std::optional<Data> data(const std::string& key) const;
    std::optional<Array> array(const std::string& key) const;
    std::optional<Dictionary> dictionary(const std::string& key) const;
    Dictionary dictionaryRepresentation() const;

    // Every set notifies the key's observers, even of an equal value.
    void set(const std::string& key, Value value);
    void remove(const std::string& key);

    [[nodiscard]] Subscription observe(const std::string& key, std::function<void()> fn);
    // Any change to any key ("defaults did change").
    [[nodiscard]] Subscription observeAll(std::function<void(const std::string& key)> fn);

    void flush();
    // Re-reads the file after an outside writer changed it, notifying the keys that differ.
    void reload();

private:
    void load();
    void scheduleSave();
    void notify(const std::string& key);

    RunLoop& m_loop;
    std::filesystem::path m_path;
    std::string m_domain;
    std::optional<std::filesystem::path> m_setAside;
    bool m_keepFile = false; // an unreadable file that could not be set aside: never written over
    mutable std::mutex m_mutex;
    Dictionary m_values;
    bool m_dirty = false;
    bool m_savePending = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::map<std::string, std::unique_ptr<Signal<>>> m_keySignals;
    Signal<const std::string&> m_anyChange;
};

} // namespace irvo::base
