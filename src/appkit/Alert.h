#pragma once

#include "platform/Application.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"
#include "ui/Styles.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace irvo::ui {

class Window;

enum class AlertStyle : uint8_t {
    warning,
    informational,
    critical,
};

// Modal responses, with the Mac's values: the buttons answer 1000, 1001, …
namespace ModalResponse {
    constexpr int firstButton = 1000;
    constexpr int secondButton = 1001;
    constexpr int thirdButton = 1002;
    constexpr int abort = -1001; // nobody answered (see `runModal`)
}

struct AlertResult {
    int response = ModalResponse::abort;
    bool suppressionOn = false; // the "do not ask again" check box
    std::string text; // the text field's content

    // 0 for the first button, …; -1 when aborted.
    int buttonIndex() const
    {
        return response >= ModalResponse::firstButton ? response - ModalResponse::firstButton : -1;
    }
    bool isFirstButton() const { return response == ModalResponse::firstButton; }
};

// A modal alert (NSAlert), also used for the confirmation dialogs and the text
// prompts of the pages: an icon, a message in bold, an informative text, an
// optional text field and "do not ask again" check box, and buttons. The first
// button is the default (Return); a cancel-role button answers Escape and goes
// last. It shows as a window at the modal-panel level, centred on the main
// screen, and becomes the key window; it does not activate the app (callers do
// that first, as on the Mac).
//
// Answers come from a click on a button, from Return or Escape, or from the
// answers a test or script queued on the platform (`Application::
// takeScriptedAlertAnswer`); a queued answer lands `after` its delay, while
// the run loop goes on. Main thread only.
class Alert {
public:
    explicit Alert(platform::Platform& platform);
    ~Alert();
    Alert(const Alert&) = delete;
    Alert& operator=(const Alert&) = delete;

    std::string messageText;
    std::string informativeText;
    AlertStyle alertStyle = AlertStyle::warning;
    std::optional<platform::AppIcon> icon; // none: the app's own icon
    bool showsSuppressionButton = false;
    std::string suppressionTitle = "Bir daha sorma";
    bool suppressionOn = false;
    // A text field under the texts, with its placeholder and first text.
    std::optional<std::string> textFieldPlaceholder;
    std::string text;

    void addButton(std::string title, ButtonRole role = ButtonRole::none);
    struct ButtonSpec {
        std::string title;
        ButtonRole role = ButtonRole::none;
    };
    const std::vector<ButtonSpec>& buttons() const { return m_buttons; }

    // Shows the alert and runs the main loop nested until it is answered: timers,
    // posted work and tasks keep running meanwhile. On a manual clock it moves
    // virtual time on to the next timer while no answer is there; when nothing
    // answers within an hour of virtual time it gives up with `abort`.
    AlertResult runModal();
    // Shows the alert and returns at once; `completion` gets the answer on the
    // main loop (the pages' alerts and confirmation dialogs).
    void beginModal(std::function<void(AlertResult)> completion);

    bool isShown() const;
    Window* window() const;
    // Answers as a click on the button at `index` would (tests, scripts).
    void pressButton(int index);
    bool pressButton(const std::string& title);

    struct Impl;

private:
    void show();
    void finish(int index);
    void applyScripted(const platform::AlertAnswer& answer);
    std::optional<int> buttonIndexFor(const platform::AlertAnswer& answer) const;

    platform::Platform& m_platform;
    std::vector<ButtonSpec> m_buttons;
    std::unique_ptr<Impl> m_impl;
};

} // namespace irvo::ui
