// A settings backup as a restore reads it: the input is the backup file's
// bytes (XML or binary property list). A refusal is fine; what is accepted
// holds settings only, without the backup's own reason entry.

#include "maintenance/SettingsBackup.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto contents = irvo::SettingsBackup::decode({reinterpret_cast<const char*>(data), size});
    if (contents && contents->settings.contains(irvo::SettingsBackup::reasonKey)) {
        std::fprintf(stderr, "the reason entry came through as a setting\n");
        std::abort();
    }
    return 0;
}
