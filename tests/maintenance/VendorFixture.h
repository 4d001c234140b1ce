#pragma once

#include "app/AppContext.h"
#include "app/Site.h"
#include "app/SupportLog.h"
#include "support/MacFixture.h"
#include "support/Pump.h"

#include <filesystem>
#include <string>

namespace irvo::test {

// A simulated Mac whose vendor service stand-in runs, with the app's
// installation (localization, log) on it.
class VendorFixture : public MacFixture {
protected:
    VendorFixture()
    {
        auto started = mac->startVendorService(std::string(Site::host()));
        EXPECT_TRUE(started) << started.error().message;
        service = mac->vendorService();
        mac->application().setInfoDictionaryValue("CFBundleShortVersionString", base::Value("1.6"));
        mac->application().setInfoDictionaryValue("CFBundleVersion", base::Value("42"));
    }
    ~VendorFixture() override { SupportLog::waitForPendingLines(); }

    bool pump(const std::function<bool()>& done) { return pumpUntil(loop(), done); }
    base::Defaults& defaults() { return mac->defaults(); }

    // What "Irvo.log" holds once every queued line is written.
    std::string log()
    {
        (void)SupportLog::tail(1);
        auto path = home.path() / "Library/Logs/Irvo/Irvo.log";
        return std::filesystem::exists(path) ? readFile(path) : std::string();
    }

    AppContext::Installation installation {mac->platform()};
    sim::SimVendorService* service = nullptr;
};

} // namespace irvo::test
