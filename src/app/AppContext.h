#pragma once

#include <memory>

namespace irvo {

namespace platform {
    struct Platform;
}

// The platform as seen by the few helpers without instances (the file log,
// synthetic events, the keyboard layout), which any thread may call. The
// composition root installs it for the life of the process; each test installs
// its own simulated Mac's. While none is installed those helpers do nothing.
// It also installs the source of the interface language for `L`.
class AppContext {
public:
    class Installation {
    public:
        explicit Installation(platform::Platform& platform);
        ~Installation();
        Installation(const Installation&) = delete;
        Installation& operator=(const Installation&) = delete;

    private:
        std::unique_ptr<struct LanguageInstallation> m_language;
    };

    static platform::Platform* platform();
};

} // namespace irvo
