#pragma once

#include "base/Observation.h"
#include "ui/View.h"

#include <memory>
#include <string>

namespace irvo::platform {
struct Platform;
}

namespace irvo {

// Where the About page's feedback request stands.
enum class SendState { idle, sending, sent, failed };

// The About page's feedback form: the message, the reply address and the
// state of the request. One per page visit; main loop.
class AboutForm : public std::enable_shared_from_this<AboutForm> {
public:
    base::Property<std::string> message;
    base::Property<std::string> email;
    base::Property<SendState> state {SendState::idle};

    // A message that is not blank, and no request under way.
    bool canSend() const;
    // The user's change of the message: a result line goes as soon as they
    // start a new one (not while sending).
    void editMessage(std::string text);
    // Sends the trimmed message through `Feedback`; text typed meanwhile is not
    // sent, and is cleared with the rest when the request succeeds. A request
    // outlives a form that has gone, but reports to nobody.
    void send(platform::Platform& platform);
};

// The settings page "about": the app's identity and version, the product's
// links, the feedback form, the copyright line and the page footer.
struct AboutView : ui::Component {
    // The bundle's short version, else the word for a development build.
    static std::string version(const platform::Platform& platform);

    ui::State<std::shared_ptr<AboutForm>> form {std::make_shared<AboutForm>()};

    bool operator==(const AboutView&) const { return true; }
    ui::View body(ui::Context& cx) const override;
};

} // namespace irvo
