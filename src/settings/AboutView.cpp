#include "settings/AboutView.h"

#include "app/Localization.h"
#include "app/Site.h"
#include "base/Text.h"
#include "controls/IrvoIcon.h"
#include "controls/LinkRow.h"
#include "controls/PageFooter.h"
#include "controls/SearchAnchor.h"
#include "maintenance/Feedback.h"
#include "platform/Application.h"
#include "platform/Platform.h"
#include "ui/Views.h"

namespace irvo {

namespace about_view_detail {

    using namespace ui;

    // Texts of this build.
    constexpr const char* supportAddress = "destek@irvo.app";
    constexpr const char* copyrightLine = "© 2026 Irvo Labs";

    View identity(const platform::Platform* platform)
    {
        const std::string description = L(aboutDescription);
        return VStack(
                   {.alignment = HAlign::center, .spacing = 8},
                   {
                       View(IrvoIcon(72)),
                       Text("Irvo").font(Font::title()).fontWeight(FontWeight::bold),
                       Text(base::format(
                                L("Sürüm %@"), {base::arg(platform ? AboutView::version(*platform) : L("geliştirme"))}))
                           .foregroundColor(Color::secondary()),
                       Text(description)
                           .foregroundColor(Color::secondary())
                           .multilineTextAlignment(TextAlignment::center)
                           .frame(Frame {.maxWidth = 440})
                           .padding(Edges::top, 4),
                   })
            .frame(Frame {.maxWidth = infinity})
            .padding(Edges::vertical, 10);
    }

    Children links()
    {
        return {
            View(LinkRow(L("Web Sitesi"), "globe", Site::url("/"))),
            View(LinkRow(L("Destek"), "lifepreserver", Site::url("/support/"))),
            View(LinkRow(L("Sürüm Notları"), "sparkles", Site::url("/releases/"))),
            View(LinkRow(L("Gizlilik Politikası"), "hand.raised", Site::url("/privacy/"))),
            View(LinkRow(L("E-posta"), "envelope", std::string("mailto:") + supportAddress, supportAddress)),
        };
    }

    // Maps the request state to the line beside the Send button: green after success, orange after
    // failure, and nothing while idle or sending, so the spinner added in `feedback` is the only
    // sign of a request under way.
    View resultLabel(SendState state)
    {
        switch (state) {
        case SendState::sent:
            return Label(L("Teşekkürler, mesajınız bize ulaştı."), "checkmark.circle.fill")
                .foregroundColor(Color::green());
        case SendState::failed:
            return Label(
                       L("Gönderilemedi. İnternet bağlantınızı denetleyip yeniden deneyin."),
                       "exclamationmark.triangle.fill")
                .foregroundColor(Color::orange());
        case SendState::idle:
        case SendState::sending:
            break;
        }
        return EmptyView();
    }

    View feedback(const std::shared_ptr<AboutForm>& form, platform::Platform* platform)
    {
        // Read once so the result line, the spinner and the button's disabled flag agree within
        // one build.
        const SendState state = form->state.get();
        Children status {resultLabel(state), Spacer()};
        // The spinner sits between the spacer and the button, so it shows just left of Send and
        // only while sending.
        if (state == SendState::sending)
            status.push_back(ProgressView().controlSize(ControlSize::small));
        status.push_back(Button(
                             L("Gönder"),
                             [form, platform] {
                                 // With no platform the press does nothing, although the button
                                 // itself stays enabled whenever `canSend` holds.
                                 if (platform)
                                     form->send(*platform);
                             })
                             .buttonStyle(ButtonStyle::borderedProminent)
                             .disabled(!form->canSend()));
        // The editor's binding sends every keystroke through `editMessage`, which clears a stale
        // result line; the email field binds straight to its property, so editing it leaves the
        // result line in place.
        return Section(
            Text(L("Geri Bildirim Gönder")),
            {
                searchAnchor(
                    TextEditor(
                        Binding<std::string>(
                            [form] { return form->message.get(); },
                            [form](std::string text) { form->editMessage(std::move(text)); }),
                        L("Öneri, hata ya da düşünceleriniz…"))
                        .font(Font::body())
                        .frame(Frame {.minHeight = 110}),
                    "Geri Bildirim Gönder"),
                TextField(L("E-posta (isteğe bağlı)"), bind(form->email)),
                HStack(std::move(status)).font(Font::callout()),
            },
            Text(L("Mesajınızla birlikte Irvo Kullanıcı ID'niz, Irvo ve macOS sürümü ve Mac modeli gönderilir. Yanıt "
                   "almak isterseniz e-posta adresinizi yazın."))
                .font(Font::caption())
                .foregroundColor(Color::secondary()));
    }

} // namespace about_view_detail

// Blank means empty after trimming, so a message of only spaces and newlines cannot be sent;
// reading through `get` makes a calling view rebuild when either property changes.
bool AboutForm::canSend() const { return !base::trimmed(message.get()).empty() && state.get() != SendState::sending; }

void AboutForm::editMessage(std::string text)
{
    // An unchanged text returns early, so setting the same value again neither notifies observers
    // nor wipes a result line.
    if (text == message.peek())
        return;
    ui::detail::assign(message, std::move(text));
    // Any earlier sent or failed line goes back to idle as soon as the text differs, but a running
    // request keeps its `sending` state.
    if (state.peek() != SendState::sending)
        state.set(SendState::idle);
}

void AboutForm::send(platform::Platform& platform)
{
    std::string trimmed = base::trimmed(message.peek());
    // Repeats the `canSend` conditions with `peek`, so the check subscribes to nothing; a blank
    // message or a request already running makes the call do nothing.
    if (trimmed.empty() || state.peek() == SendState::sending)
        return;
    // Set before the launch so the button disables and the spinner shows at once; the coroutine
    // then holds only a weak pointer and copies of the texts, never the form itself.
    state.set(SendState::sending);
    (void)base::launch(
        platform.mainLoop,
        [](platform::Platform& platform, std::weak_ptr<AboutForm> weak, std::string text,
           std::string email) -> base::Task<void> {
            const bool sent = co_await Feedback::send(platform, std::move(text), std::move(email));
            std::shared_ptr<AboutForm> form = weak.lock();
            // The page was closed and the form released meanwhile, so the outcome is dropped.
            if (!form)
                co_return;
            form->state.set(sent ? SendState::sent : SendState::failed);
            // After a failure the text stays, so the user can press Send again.
            if (sent)
                form->message.modify([](std::string& text) { text.clear(); });
        }(platform, weak_from_this(), std::move(trimmed), email.peek()));
}

std::string AboutView::version(const platform::Platform& platform)
{
    // A missing key and a value that is not a string both fall back to the development-build word;
    // a bundle with "1.4.2" shows "Sürüm 1.4.2".
    auto value = platform.application.infoDictionaryValue("CFBundleShortVersionString");
    const std::string* text = value ? value->as<std::string>() : nullptr;
    return text ? *text : L("geliştirme");
}

ui::View AboutView::body(ui::Context& cx) const
{
    using namespace ui;
    using namespace about_view_detail;
    // Optional here: without a platform the identity shows the development word and Send does
    // nothing, but the page still renders.
    platform::Platform* platform = cx.envIf<platform::Platform>();
    return Form({
        Section({identity(platform)}),
        Section(Text(L("Bağlantılar")), links(), EmptyView()),
        feedback(form.get(), platform),
        Section({Text(copyrightLine)
                     .font(Font::footnote())
                     .foregroundColor(Color::tertiary())
                     .frame(Frame {.maxWidth = infinity, .alignment = Alignment::center()})}),
        PageFooter(),
    });
}

} // namespace irvo
