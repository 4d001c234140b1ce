#include "RunIrvo.h"

#include <fstream>

using namespace irvo;

namespace {

// Headless, the app never loads SDL (nor its video and audio stacks): it is
// opened only when a window opens.
TEST(LaunchCostTest, AHeadlessRunMapsNoSDL)
{
    test::TempHome dir;
    const auto report = dir.path() / "memory.json";
    const auto run = test::runFirstRunScript(dir, "memory " + report.string() + "\nquit\n");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::ifstream in(report);
    const auto memory = base::Json::parse(in, nullptr, false);
    ASSERT_TRUE(memory.is_object()) << run.output;
    std::vector<std::string> libraries = memory.at("libraries");
    EXPECT_TRUE(std::ranges::any_of(libraries, [](const std::string& l) { return l.starts_with("libcairo.so"); }))
        << "the list names what is mapped";
    for (const auto& library : libraries)
        EXPECT_FALSE(library.starts_with("libSDL2")) << library;
    EXPECT_GT(memory.at("residentKB").get<long>(), 0);
}

} // namespace
