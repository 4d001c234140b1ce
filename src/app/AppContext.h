#pragma once

#include "app/SupportLog.h"

#include <functional>
#include <memory>
#include <typeindex>
#include <utility>
#include <vector>

namespace irvo {

namespace platform {
    struct Platform;
}

// The process-wide services of one platform: the source of the interface
// language for `L`, the file log's home, and the app's single instances (the
// volume HUD, the navigation performer) made on demand. The composition root
// installs it for the life of the process; a test installs its own simulated
// Mac's where the code under test needs them. Views never reach the platform
// through it: their window's environment carries it.
class AppContext {
public:
    class Installation {
    public:
        explicit Installation(platform::Platform& platform);
        ~Installation();
        Installation(const Installation&) = delete;
        Installation& operator=(const Installation&) = delete;

    private:
        friend class AppContext;
        platform::Platform& m_platform;
        std::unique_ptr<struct LanguageInstallation> m_language;
        SupportLog::Installation m_log;
        // The app's single instances made on this installation's platform, in
        // the order they were made; destroyed last first, before the platform.
        std::vector<std::pair<std::type_index, std::shared_ptr<void>>> m_instances;
    };

    // Whether an installation is there. Main loop only.
    static bool isInstalled();

    // The installation's one instance of T (the volume HUD, with its panel):
    // made by `make` on first use, destroyed with the installation. Null while
    // no installation is there. Main loop only.
    template <class T> static T* instance(const std::function<std::shared_ptr<T>(platform::Platform&)>& make)
    {
        return static_cast<T*>(
            instance(typeid(T), [&make](platform::Platform& p) -> std::shared_ptr<void> { return make(p); }));
    }

private:
    static void* instance(std::type_index type, const std::function<std::shared_ptr<void>(platform::Platform&)>& make);
};

} // namespace irvo
