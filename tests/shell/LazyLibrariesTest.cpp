#include "DelegateFixture.h"

#include "app/Site.h"
#include "base/SharedLibrary.h"
#include "media/ArtworkLoader.h"
#include "net/HttpClient.h"
#include "support/VendorService.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace irvo;

namespace {

struct LazyLibrariesTest : test::DelegateFixture {
    // The stacks that load on first use, as far as they are mapped now.
    static std::string mapped()
    {
        std::string names;
        for (const char* library : {"libcurl.so", "libarchive.so", "libsodium.so"})
            if (base::SharedLibrary::isMapped(library))
                names += std::string(names.empty() ? "" : ",") + library;
        return names;
    }
};

// HTTPS, disk images and signatures cost a launch nothing: the app launches
// and runs without loading their libraries, and the stand-in servers take no
// threads until the first request, which loads libcurl alone. Run in a fresh
// process, as the test binary may have loaded them for other tests.
TEST_F(LazyLibrariesTest, ALaunchWithoutNetworkUseLoadsNoCurlArchiveOrSodium)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // As main.cpp sets the simulated Mac up.
            (void)mac->startVendorService(std::string(Site::host()));
            const auto hosts = ArtworkLoader::Hosts::standard();
            (void)mac->startArtworkService({hosts.store, hosts.web, hosts.thumbnails});
            launch();
            mac->advance(base::seconds(5));
            std::fprintf(
                stderr, "launched: [%s] listening %d\n", mapped().c_str(), int(mac->vendorService()->isListening()));

            net::HttpClient client(VendorService::clientOptions(mac->platform().network));
            auto answer = client.sendAndWait({.url = VendorService::url("/update-lock.php")}, base::seconds(20));
            std::fprintf(
                stderr, "requested: %s [%s] listening %d\n", answer ? "answered" : answer.error().message.c_str(),
                mapped().c_str(), int(mac->vendorService()->isListening()));
            std::fflush(stderr);
            // No teardown: the process only reports.
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "launched: \\[\\] listening 0\nrequested: answered \\[libcurl.so\\] listening 1");
}

// Every thread the app and the simulated Mac start carries a name of its own
// (so a thread's cost can be told apart): none is left with the process's.
TEST_F(LazyLibrariesTest, EveryThreadCarriesAName)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            (void)mac->startVendorService(std::string(Site::host()));
            launch();
            net::HttpClient client(VendorService::clientOptions(mac->platform().network));
            (void)client.sendAndWait({.url = VendorService::url("/update-lock.php")}, base::seconds(20));
            mac->advance(base::seconds(2));
            auto comm = [](const std::filesystem::path& task) {
                std::ifstream in(task / "comm");
                std::string name;
                std::getline(in, name);
                return name;
            };
            const std::string own = comm("/proc/self/task/" + std::to_string(getpid()));
            std::string unnamed;
            for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
                if (task.path().filename() != std::to_string(getpid()) && comm(task.path()) == own)
                    unnamed += " " + task.path().filename().string();
            std::fprintf(stderr, "unnamed:[%s]\n", unnamed.c_str());
            std::fflush(stderr);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "unnamed:\\[\\]");
}

} // namespace
