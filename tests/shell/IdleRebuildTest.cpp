// The app at rest builds no view again: with every permission granted,
// onboarding done and the island idle, a minute passes on the virtual clock
// and no component or builder body runs, since nothing any of them reads
// changes.

#include "shell/DelegateFixture.h"
#include "sim/SimPrivacy.h"
#include "ui/Host.h"

#include <cxxabi.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

using namespace irvo;

namespace {

std::string readable(std::string_view mangled)
{
    std::string name(mangled);
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status), std::free);
    return status == 0 && out ? std::string(out.get()) : name;
}

struct IdleRebuildTest : test::DelegateFixture {
    void SetUp() override
    {
        auto& privacy = mac->privacy();
        privacy.setTrusted(true);
        privacy.setAudioCaptureResult(0);
        privacy.setMicrophone(platform::CaptureAuthorization::authorized);
        privacy.setScreenCapture(true);
        launch();
        // What the launch starts settles: windows shown, first polls answered.
        advance(10);
    }
    void TearDown() override { ui::setBodyObserver({}); }

    // The bodies built while `seconds` pass, by type.
    std::map<std::string, int> bodiesDuring(double seconds)
    {
        std::map<std::string, int> built;
        ui::setBodyObserver([&](std::string_view type) { ++built[readable(type)]; });
        // A second at a time, as a display's frames would ask for pictures.
        for (int i = 0; i < int(seconds); ++i)
            advance(1);
        ui::setBodyObserver({});
        return built;
    }
};

TEST_F(IdleRebuildTest, AMinuteAtRestRebuildsNoView)
{
    const auto built = bodiesDuring(60);
    std::string list;
    for (const auto& [type, count] : built)
        list += "\n  " + type + " × " + std::to_string(count);
    EXPECT_TRUE(built.empty()) << "rebuilt with nothing changed:" << list;
}

} // namespace
