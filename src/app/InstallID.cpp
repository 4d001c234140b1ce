#include "app/InstallID.h"

#include "base/Defaults.h"
#include "base/Text.h"

#include <algorithm>

namespace irvo::InstallID {

std::string getOrCreate(base::Defaults& defaults)
{
    if (auto stored = defaults.string(settingsKey)) {
        // Characters, not bytes: a continuation byte does not start one.
        auto characters
            = std::ranges::count_if(*stored, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
        if (characters == 32)
            return *stored;
    }
    std::string id = base::lowercased(base::uuidString());
    std::erase(id, '-');
    defaults.set(settingsKey, id);
    return id;
}

} // namespace irvo::InstallID
