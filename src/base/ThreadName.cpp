#include "base/ThreadName.h"

#include <pthread.h>

namespace irvo::base {

namespace {
    constexpr size_t maxNameBytes = 15;
}

std::string threadNameFor(std::string_view name)
{
    constexpr std::string_view ownPrefix = "app.irvo.";
    if (name.starts_with(ownPrefix) && name.size() > ownPrefix.size())
        name.remove_prefix(ownPrefix.size());
    if (name.size() > maxNameBytes) {
        // Cut at a character boundary: the first byte left out must not
        // continue a UTF-8 sequence.
        size_t end = maxNameBytes;
        while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
            --end;
        name = name.substr(0, end);
    }
    return std::string(name);
}

void setThreadName(std::thread& thread, std::string_view name)
{
    if (!thread.joinable())
        return;
    const auto kept = threadNameFor(name);
    (void)pthread_setname_np(thread.native_handle(), kept.c_str());
}

} // namespace irvo::base
