/*
 * Tests the About page and its feedback form on a simulated Mac that runs a fake vendor service,
 * which records each request and answers with a scripted status, body and delay. The fixture
 * stores Turkish as the app language and sets version 1.6, build 42, so tests can check the JSON
 * that Feedback::body builds, the form's SendState changes and the page's text. Each test that
 * sends first scripts the service's answer for Feedback::path, then pumps the loop until the form
 * leaves the sending state. lastBody reads back the last recorded feedback request for the checks.
 */
#include "app/AppContext.h"
#include "app/AppLanguage.h"
#include "app/AppTheme.h"
#include "app/InstallID.h"
#include "app/Page.h"
#include "app/Site.h"
#include "base/Defaults.h"
#include "base/Json.h"
#include "base/NotificationCenter.h"
#include "controls/LinkRow.h"
#include "maintenance/Feedback.h"
#include "settings/AboutView.h"
#include "shell/DelegateFixture.h"
#include "sim/SimLocale.h"
#include "sim/SimProcesses.h"
#include "sim/SimVendorService.h"
#include "sim/SimWorkspace.h"
#include "support/Pump.h"
#include "support/SupportID.h"
#include "ui/Host.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace irvo;
using ui::Query;
using ui::Role;

namespace {

// Text the page shows after a send succeeds; the page test pumps until it appears.
constexpr const char* thanks = "Teşekkürler, mesajınız bize ulaştı.";
// Text for a failed send; checked to be absent after a success.
constexpr const char* failure = "Gönderilemedi. İnternet bağlantınızı denetleyip yeniden deneyin.";

// The app on a simulated Mac whose vendor service stand-in runs.
struct AboutTest : test::DelegateFixture {
    AboutTest()
    {
        // A failed start only records a failure with the error's message, and the constructor goes
        // on, so the later checks fail too.
        auto started = mac->startVendorService(std::string(Site::host()));
        EXPECT_TRUE(started) << started.error().message;
        service = mac->vendorService();
        // Turkish is stored as the chosen language, so page texts and the body's "lang" are "tr"
        // unless a test removes it.
        mac->defaults().set(AppLanguage::settingsKey, std::string("tr"));
        mac->application().setInfoDictionaryValue("CFBundleShortVersionString", base::Value("1.6"));
        mac->application().setInfoDictionaryValue("CFBundleVersion", base::Value("42"));
    }
    // Gives back what test::pumpUntil reports for the fixture's loop; callers assert that it is
    // true.
    bool pump(const std::function<bool()>& done) { return test::pumpUntil(loop(), done); }
    base::Json lastBody() const
    {
        auto requests = service->requests(Feedback::path);
        // An empty Json stands in when no feedback request was recorded or the last body does not
        // parse, so field checks then compare against an empty value.
        return requests.empty() ? base::Json() : base::parseJson(requests.back().body).value_or(base::Json());
    }
    // Sends through a form and waits for the request to end.
    void sendAndWait(AboutForm& form)
    {
        form.send(mac->platform());
        // ASSERT_TRUE inside a void helper returns only from the helper; the calling test keeps
        // running.
        ASSERT_TRUE(pump([&] { return form.state.peek() != SendState::sending; }));
    }

    // Set in the constructor from the simulated Mac, and used by every test to script answers and
    // read requests.
    sim::SimVendorService* service = nullptr;
};

TEST_F(AboutTest, BodyCarriesTheTrimmedTextsAndTheProfile)
{
    // Removing the chosen language makes the body fall back to the preferred-language list, and
    // dropping the short version tests the missing-version case.
    mac->defaults().remove(AppLanguage::settingsKey);
    mac->locale().setPreferredLanguages({"es-ES", "en-US"});
    mac->application().setInfoDictionaryValue("CFBundleShortVersionString", std::nullopt);
    mac->application().setInfoDictionaryValue("CFBundleVersion", base::Value(int64_t(7)));

    const base::Json body = Feedback::body(mac->platform(), "\n\nDüzen güzel \n ", "  a@b.c\t\n ");
    // Nine keys: message, email, version, build, lang, theme, sid, os and model.
    EXPECT_EQ(body.size(), 9u);
    EXPECT_EQ(body["message"], "Düzen güzel");
    EXPECT_EQ(body["email"], "a@b.c\t\n") << "only blanks are trimmed from the address";
    // A missing short version is sent as "0".
    EXPECT_EQ(body["version"], "0");
    EXPECT_EQ(body["build"], "") << "a build that is not text";
    // The first preferred language "es-ES" gives "es".
    EXPECT_EQ(body["lang"], "es") << "the detected language when none was chosen";
    EXPECT_EQ(body["theme"], "system");
    const auto installID = mac->defaults().string(InstallID::settingsKey);
    ASSERT_TRUE(installID) << "the install ID is made and stored";
    // Building the body creates and stores the install ID, and sid is derived from it by
    // SupportID::make.
    EXPECT_EQ(body["sid"], SupportID::make(*installID));
    for (const char* key : {"os", "model"})
        EXPECT_TRUE(body[key].is_string() && !body[key].get<std::string>().empty()) << key;

    // Known stored themes pass through, and an unknown value such as "odd" is sent as "system".
    for (auto [stored, sent] :
         {std::pair {"dark", "dark"}, {"light", "light"}, {"system", "system"}, {"odd", "system"}}) {
        mac->defaults().set(AppTheme::settingsKey, std::string(stored));
        EXPECT_EQ(Feedback::body(mac->platform(), "x", "")["theme"], sent) << stored;
    }
    mac->defaults().set(AppLanguage::settingsKey, std::string("tr"));
    EXPECT_EQ(Feedback::body(mac->platform(), "x", "")["lang"], "tr");
}

TEST_F(AboutTest, OnlyStatus200CountsAsSent)
{
    // A fresh form for each status: only 200 counts as sent and clears the message, while 201, 204
    // and 500 fail and keep "Merhaba".
    for (int status : {200, 201, 204, 500}) {
        SCOPED_TRACE(status);
        service->script(Feedback::path, {.status = status, .body = {}, .contentType = "application/json"});
        auto form = std::make_shared<AboutForm>();
        form->editMessage("Merhaba");
        sendAndWait(*form);
        EXPECT_EQ(form->state.peek(), status == 200 ? SendState::sent : SendState::failed);
        EXPECT_EQ(form->message.peek(), status == 200 ? "" : "Merhaba");
    }
    // One request per status, sent as a JSON POST.
    const auto requests = service->requests(Feedback::path);
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].headers.at("Content-Type"), "application/json");
}

TEST_F(AboutTest, FormStatesFollowTheRequestAndTheUsersEdits)
{
    auto form = std::make_shared<AboutForm>();
    EXPECT_FALSE(form->canSend());
    form->editMessage(" \n\t");
    EXPECT_FALSE(form->canSend()) << "a blank message";
    // Sending a blank message does nothing: the state stays idle, and the final count of three
    // requests shows none was made.
    form->send(mac->platform());
    EXPECT_EQ(form->state.peek(), SendState::idle);

    // A failure keeps the message; an edit clears the orange line; sending
    // again without editing sends again.
    service->script(Feedback::path, {.status = 500, .body = {}, .contentType = "application/json"});
    form->editMessage("\n\nBir öneri ");
    sendAndWait(*form);
    EXPECT_EQ(form->state.peek(), SendState::failed);
    // Any edit after a failure returns the state to idle, which clears the failure line.
    form->editMessage("\n\nBir öneri!");
    EXPECT_EQ(form->state.peek(), SendState::idle);
    // This second request is answered with success, so the form reaches sent.
    sendAndWait(*form);
    EXPECT_EQ(form->state.peek(), SendState::sent);
    // Leading newlines are trimmed from the sent message.
    EXPECT_EQ(lastBody()["message"], "Bir öneri!");

    // After success the editor is empty, the thanks line stays, and typing
    // clears it again.
    EXPECT_EQ(form->message.peek(), "");
    EXPECT_FALSE(form->canSend());
    form->editMessage("y");
    EXPECT_EQ(form->state.peek(), SendState::idle);
    EXPECT_TRUE(form->canSend());

    // While sending: no second send, and text typed meanwhile is neither sent
    // nor kept.
    service->script(
        Feedback::path,
        {.status = 200, .body = {}, .contentType = "application/json", .delay = std::chrono::milliseconds(300)});
    // The 300 ms delay keeps the request open, so the sending state can be observed.
    form->send(mac->platform());
    EXPECT_EQ(form->state.peek(), SendState::sending);
    EXPECT_FALSE(form->canSend());
    // An edit during sending leaves the state alone, and the text is dropped when success clears
    // the editor, so only "y" was sent.
    form->editMessage("y ve z");
    EXPECT_EQ(form->state.peek(), SendState::sending);
    ASSERT_TRUE(pump([&] { return form->state.peek() != SendState::sending; }));
    EXPECT_EQ(form->state.peek(), SendState::sent);
    EXPECT_EQ(form->message.peek(), "");
    EXPECT_EQ(lastBody()["message"], "y");
    // Three requests: the failure, the first success and this one; the blank send made none.
    EXPECT_EQ(service->requests(Feedback::path).size(), 3u);
}

TEST_F(AboutTest, PageSendsTypedFeedbackAndOpensItsLinks)
{
    launch();
    ui::Window* window = application.window("main");
    ASSERT_TRUE(window);
    // Opens the About page through the notification, and runUntilIdle delivers it before the host
    // is read.
    base::NotificationCenter::defaultCenter().post(Page::openPageNotification, Page(Page::about));
    mac->runUntilIdle();
    ui::Host& host = *window->host();
    host.update();
    const auto shows = [&](const std::string& text) { return bool(host.find(Query::text(text))); };
    const auto button = [&] { return host.find(Query::role(Role::button) && Query::text("Gönder")); };

    // Shows the fixture's short version, 1.6.
    EXPECT_TRUE(shows("Sürüm 1.6"));
    ASSERT_TRUE(button());
    // The button is disabled while the message is empty.
    EXPECT_TRUE(button().isDisabled());

    // The first five link rows open, in order, URLs through the workspace: the site root first,
    // the releases page third and a mailto address fifth.
    const auto rows = host.findAll(Query::type<LinkRow>());
    ASSERT_GE(rows.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
        rows[i].find(Query::role(Role::button)).tap();
    const auto& opened = mac->workspace().openedURLs();
    ASSERT_EQ(opened.size(), 5u);
    EXPECT_EQ(opened[0], Site::url("/"));
    EXPECT_EQ(opened[2], Site::url("/releases/"));
    EXPECT_TRUE(opened[4].starts_with("mailto:")) << opened[4];

    service->script(
        Feedback::path,
        {.status = 200, .body = {}, .contentType = "application/json", .delay = std::chrono::milliseconds(300)});
    // Types into the field anchored by that label; the update lets the button see the new text.
    host.find(Query::anchor("Geri Bildirim Gönder")).type("Harika bir uygulama");
    host.update();
    ASSERT_FALSE(button().isDisabled());
    button().tap();
    host.update();
    // The delayed answer keeps the request open, so the progress indicator can be checked.
    EXPECT_TRUE(host.find(Query::role(Role::progress))) << "the spinner shows while sending";
    EXPECT_TRUE(button().isDisabled());
    // Updates the host on each turn, so the thanks text can appear once the state changes.
    ASSERT_TRUE(pump([&] {
        host.update();
        return shows(thanks);
    }));
    EXPECT_EQ(lastBody()["message"], "Harika bir uygulama");
    EXPECT_EQ(lastBody()["version"], "1.6");
    EXPECT_EQ(lastBody()["build"], "42");
    EXPECT_FALSE(shows(failure));
    // Success cleared the message, so the button is disabled again.
    EXPECT_TRUE(button().isDisabled());
}

TEST_F(AboutTest, PageRendersInLightAndDark)
{
    // The installation context is kept alive while both views render.
    AppContext::Installation context {mac->platform()};
    // Both renders are written as PNGs into the test temp directory.
    const auto dir = std::filesystem::path(::testing::TempDir()) / "irvo-app-views";
    std::filesystem::create_directories(dir);
    ui::Color corner[2];
    int i = 0;
    // Renders a standalone AboutView, 600 by 900, once for each color scheme.
    for (auto scheme : {ui::ColorScheme::light, ui::ColorScheme::dark}) {
        ui::Host host(
            ui::View(AboutView()), ui::HostOptions {.loop = &loop(), .colorScheme = scheme, .size = {600, 900}});
        host.update();
        mac->runUntilIdle();
        auto picture = host.render(1);
        ASSERT_TRUE(picture.writePNG(dir / (i ? "about-dark.png" : "about-light.png")));
        // Keeps the color of pixel (2, 2) so the two schemes can be compared.
        corner[i++] = picture.colorAt({2, 2});
    }
    // Light and dark must differ in the red channel at that pixel.
    EXPECT_NE(corner[0].r, corner[1].r) << "the appearance shows";
}

} // namespace
