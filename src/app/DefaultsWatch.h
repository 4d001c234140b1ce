#pragma once

#include "base/Observation.h"
#include "base/Signal.h"

#include <map>
#include <memory>
#include <string>

namespace irvo::base {
class Defaults;
}

namespace irvo {

// Lets a view read a settings key as an observed value: `track(key)` inside a
// body records a dependency that changes whenever anyone (a page, the support
// session, the system) writes or removes that key, so the view re-reads it.
// One per installation (`shared`). Main loop only.
class DefaultsWatch {
public:
    explicit DefaultsWatch(base::Defaults& defaults);
    DefaultsWatch(const DefaultsWatch&) = delete;
    DefaultsWatch& operator=(const DefaultsWatch&) = delete;

    void track(const std::string& key);

    // The installation's watch; null while no platform is installed.
    static DefaultsWatch* shared();

private:
    struct Entry {
        base::Property<uint64_t> revision {0};
        base::Subscription subscription;
    };
    base::Defaults& m_defaults;
    std::map<std::string, std::unique_ptr<Entry>> m_entries;
};

} // namespace irvo
