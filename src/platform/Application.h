#pragma once

#include "base/Clock.h"
#include "base/Value.h"

#include <functional>
#include <optional>
#include <string>

namespace irvo::platform {

// How the app takes part in the desktop: a regular app has a Dock icon and its
// own menu bar when active; an accessory app (menu-bar only) has neither.
enum class ActivationPolicy {
    regular,
    accessory,
    prohibited,
};

// The simulated user's answer to the next modal alert, queued by a test or a
// script. `button` counts from 0 (the first, default button); a title picks the
// button by its text instead. `after` is how long the user takes, counted from
// the moment the alert shows; time keeps running meanwhile.
struct AlertAnswer {
    std::optional<int> button {};
    std::optional<std::string> buttonTitle {};
    std::optional<std::string> text {}; // typed into the alert's text field
    std::optional<bool> suppression {}; // the "do not ask again" check box
    base::Duration after {};
};

// The running application itself: its bundle and the system's request to quit.
class Application {
public:
    virtual ~Application() = default;
    virtual std::string bundlePath() const = 0;
    // A value of the app bundle's information property list
    // ("CFBundleShortVersionString", "CFBundleVersion", …); none when the
    // bundle has no such key.
    virtual std::optional<base::Value> infoDictionaryValue(const std::string& key) const = 0;
    // The ordinary quit path: the app's shutdown steps run, then the process ends.
    virtual void terminate() = 0;

    virtual ActivationPolicy activationPolicy() const = 0;
    // False when the policy cannot be taken (never in practice).
    virtual bool setActivationPolicy(ActivationPolicy policy) = 0;
    // Makes the app the frontmost one, whatever app is active now.
    virtual void activate() = 0;
    virtual bool isActive() const = 0;

    // The answer queued for the next alert, taken off the queue. A real Mac has
    // no such queue: the person in front of it answers.
    virtual std::optional<AlertAnswer> takeScriptedAlertAnswer() = 0;

    // A variable of the process environment; none when it is not set.
    virtual std::optional<std::string> environmentValue(const std::string& name) const = 0;

    // Hides every other application ("Hide Others").
    virtual void hideOtherApplications() = 0;
    // Shows every hidden application again, this one's included ("Show All").
    virtual void unhideAllApplications() = 0;
};

} // namespace irvo::platform
