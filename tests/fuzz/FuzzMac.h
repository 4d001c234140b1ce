#pragma once

#include "app/AppContext.h"
#include "app/SupportLog.h"
#include "sim/Mac.h"
#include "support/Pump.h"
#include "support/TempHome.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace irvo::fuzz {

// A simulated Mac for a harness, with a manual clock, a temporary home and
// the app's installation (localization, log) on it. A harness makes its world
// once (see `world`), so that no input pays for it.
class FuzzMac {
public:
    FuzzMac()
        : mac(std::make_unique<sim::Mac>(sim::Mac::Options {home.path(), true, sim::Scenario::makeDefault()}))
        , installation(std::make_unique<AppContext::Installation>(mac->platform()))
    {
    }
    virtual ~FuzzMac() = default;

    base::RunLoop& loop() { return mac->loop(); }
    const std::filesystem::path& homePath() const { return home.path(); }

    // Runs the loop until `done`, for work that other threads (the HTTPS
    // client, the service stand-in) hand back to it.
    bool pump(const std::function<bool()>& done) { return test::pumpUntil(loop(), done); }

    // The user's answers to the alerts an input may raise: `count` clicks on
    // `button`, each as soon as its alert shows. Without them a modal alert
    // would move virtual time on for an hour.
    void answerAlerts(int button, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            mac->application().enqueueAlertAnswer({.button = button});
    }
    // Every few hundred inputs, waits for the log lines queued meanwhile: the
    // log's queue writes more slowly than a harness can log, and its backlog
    // would grow without end.
    void endInput()
    {
        if (++m_inputs % 256 == 0)
            SupportLog::waitForPendingLines();
    }

    // Drops the answers no alert took, so that the next input starts afresh.
    void dropAnswers()
    {
        while (mac->application().takeScriptedAlertAnswer()) { }
    }

    test::TempHome home;
    std::unique_ptr<sim::Mac> mac;
    std::unique_ptr<AppContext::Installation> installation;

private:
    size_t m_inputs = 0;
};

// The harness's one world, made on first use and never destroyed: its
// threads (HTTPS, the service stand-in, the log) cannot race the end of the
// process. Only its home folder is removed at exit.
template <class World> World& world()
{
    static World* made = new World();
    static const bool cleanup = [] {
        std::atexit([] {
            std::error_code error;
            std::filesystem::remove_all(made->homePath(), error);
        });
        return true;
    }();
    (void)cleanup;
    return *made;
}

inline std::string_view text(const uint8_t* data, size_t size) { return {reinterpret_cast<const char*>(data), size}; }

} // namespace irvo::fuzz
