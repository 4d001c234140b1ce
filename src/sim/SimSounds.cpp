/*
 * Logs plays of sounds from a fixed set of known names, stamping each play with the clock's time;
 * unknown or removed names are refused and leave no entry.
 */
#include "sim/SimSounds.h"

#include <algorithm>

namespace irvo::sim {

SimSounds::SimSounds(base::Clock& clock)
    : m_clock(clock)
    , m_names {"Basso", "Blow", "Bottle", "Frog", "Funk",   "Glass",     "Hero",
               "Morse", "Ping", "Pop",    "Purr", "Sosumi", "Submarine", "Tink"}
{
}

bool SimSounds::play(const std::string& name)
{
    // A name dropped by remove fails here too, so its plays stop being logged.
    if (!m_names.contains(name))
        return false;
    m_plays.push_back({name, m_clock.now()});
    return true;
}

size_t SimSounds::count(const std::string& name) const
{
    // Counts log entries by their name field; a name never played gives zero.
    return static_cast<size_t>(std::ranges::count(m_plays, name, &Play::name));
}

} // namespace irvo::sim
