#pragma once

#include <functional>
#include <memory>
#include <typeindex>
#include <utility>
#include <vector>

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
        friend class AppContext;
        std::unique_ptr<struct LanguageInstallation> m_language;
        // The app's single instances made on this installation's platform, in
        // the order they were made; destroyed last first, before the platform.
        std::vector<std::pair<std::type_index, std::shared_ptr<void>>> m_instances;
    };

    static platform::Platform* platform();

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
