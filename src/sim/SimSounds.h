#pragma once

#include "base/Clock.h"
#include "platform/Sounds.h"

#include <set>
#include <string>
#include <vector>

namespace irvo::sim {

// The system sounds: nothing is heard, every play is logged with its time.
class SimSounds final : public platform::Sounds {
public:
    struct Play {
        std::string name;
        base::Date at;
    };
    explicit SimSounds(base::Clock& clock);
    bool play(const std::string& name) override;

    const std::vector<Play>& plays() const { return m_plays; }
    // How often `name` was played.
    size_t count(const std::string& name) const;
    void clear() { m_plays.clear(); }
    // Removes a sound from the system, as a damaged install would.
    void remove(const std::string& name) { m_names.erase(name); }

private:
    base::Clock& m_clock;
    std::set<std::string> m_names;
    std::vector<Play> m_plays;
};

} // namespace irvo::sim
