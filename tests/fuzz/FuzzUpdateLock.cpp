// The support desk's update lock: the input is the service's answer to
// "/update-lock.php", as the app asks it while the desk has pinned the
// version. Only a JSON object whose "unlock" is true may release the pin.

#include "FuzzMac.h"

#include "base/Defaults.h"
#include "support/SupportPin.h"

#include <cstdio>
#include <string>

namespace irvo::fuzz {

namespace fuzz_update_lock_detail {

    void run(std::string_view body)
    {
        auto& w = world<FuzzMac>();
        auto& defaults = w.mac->defaults();
        // The answer arrives at once, as a completed transfer.
        SupportPin::setFetch([body](const std::string&, std::function<void(std::optional<std::string>)> done) {
            done(std::string(body));
        });
        defaults.set(SupportPin::pinnedVersionKey, std::string("1.5"));
        SupportPin::pollLock(defaults);
        const bool released = !defaults.has(SupportPin::pinnedVersionKey);
        if (released != SupportPin::releases(body) || SupportPin::polling()) {
            std::fprintf(
                stderr, "the pin was %s by an answer that %s it\n", released ? "released" : "kept",
                SupportPin::releases(body) ? "releases" : "does not release");
            std::abort();
        }
        SupportPin::setFetch(nullptr);
        w.loop().runUntilIdle();
        w.endInput();
    }

} // namespace fuzz_update_lock_detail

} // namespace irvo::fuzz

using namespace irvo::fuzz::fuzz_update_lock_detail;

// Answers past the limits, made here rather than kept as files.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    run(std::string(1'000'000, '['));
    run(R"({"unlock":true,"pad":")" + std::string(64 * 1024, 'x') + "\"}");
    run(std::string(300, '[') + R"({"unlock":true})" + std::string(300, ']'));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    run(irvo::fuzz::text(data, size));
    return 0;
}
