/*
 * Checks ui::Alert. runModal keeps the main loop running, so timers and posted tasks fire while it
 * waits. An answer comes from a scripted answer queued on the simulated application, from a click
 * or key on the alert's own window, or ends in abort when nothing can answer. It also covers the
 * text field, the suppression checkbox and beginModal, which returns at once and answers through a
 * callback on a later loop turn.
 */
#include "AppKitFixture.h"

#include "appkit/Alert.h"
#include "ui/Views.h"

using namespace irvo;
using namespace irvo::platform;

namespace {

struct AlertTest : test::AppKitFixture {
    // Builds a heap alert with two buttons, whose indexes are 0 and 1, for the tests that need the
    // same question.
    std::unique_ptr<ui::Alert> consent()
    {
        auto alert = std::make_unique<ui::Alert>(platform());
        alert->messageText = "Tanılama paketi gönderilsin mi?";
        alert->informativeText = "Destek ekibi uygulamanın durumunu görmek istiyor.";
        alert->addButton("Gönder");
        alert->addButton("Gönderme");
        return alert;
    }
};

TEST_F(AlertTest, TimersAndTasksRunWhileTheAlertWaitsForItsAnswer)
{
    int ticks = 0;
    // This timer repeats every second, so during a five-second wait it ticks exactly five times.
    auto timer = base::Timer::schedule(loop(), base::seconds(1), true, [&] { ++ticks; });
    bool posted = false;
    loop().post([&] { posted = true; });
    const auto start = mac->clock().uptime();
    // The user takes five seconds to decline.
    mac->application().enqueueAlertAnswer({.button = 1, .after = base::seconds(5)});

    ui::Alert alert(platform());
    alert.messageText = "Tanılama paketi gönderilsin mi?";
    alert.addButton("Gönder");
    alert.addButton("Gönderme");
    bool shownWhileWaiting = false;
    // This one-shot probe fires at two seconds, in the middle of the wait, and records whether the
    // alert and its window are up.
    auto probe = base::Timer::schedule(
        loop(), base::seconds(2), false, [&] { shownWhileWaiting = alert.isShown() && alert.window()->isVisible(); });
    auto result = alert.runModal();

    // Button 1 maps to the secondButton response and to buttonIndex 1.
    EXPECT_EQ(result.response, ui::ModalResponse::secondButton);
    EXPECT_EQ(result.buttonIndex(), 1);
    EXPECT_TRUE(posted);
    EXPECT_TRUE(shownWhileWaiting);
    EXPECT_EQ(ticks, 5);
    // The virtual clock moves by exactly the answer's delay and no further.
    EXPECT_EQ(mac->clock().uptime() - start, base::seconds(5));
    // isShown is checked only after runUntilIdle, so the window may go away on a later turn than
    // the one runModal returns on.
    mac->runUntilIdle();
    EXPECT_FALSE(alert.isShown());
}

TEST_F(AlertTest, AnswersFromTheWindowItself)
{
    // A click on a button, made by a timer while the alert is up.
    {
        auto alert = consent();
        auto clicker = base::Timer::schedule(loop(), base::seconds(1), false, [&] {
            auto* w = alert->window();
            auto button = w->host()->find(ui::Query::text("Gönder"));
            // The button frame is in the host's coordinates. Adding the content layout origin
            // makes it window-local, and globalPoint then adds the window frame.
            click(globalPoint(*w, button.frame().center() + w->contentLayoutRect().origin()));
        });
        EXPECT_TRUE(alert->runModal().isFirstButton());
    }
    // Return picks the default button, Escape the cancel button wherever it was added.
    struct Case {
        uint16_t keyCode;
        int expected;
    };
    // Key 36 is Return and 53 is Escape. Both give index 0, because the first button added is the
    // default and its cancel role also makes it the Escape button; the destructive button takes
    // neither.
    for (auto c : {Case {36, 0}, Case {53, 0}}) {
        SCOPED_TRACE(c.keyCode);
        ui::Alert alert(platform());
        alert.messageText = "Ayarlar sıfırlansın mı?";
        alert.addButton("Vazgeç", ui::ButtonRole::cancel);
        alert.addButton("Sıfırla", ui::ButtonRole::destructive);
        auto presser = base::Timer::schedule(loop(), base::seconds(1), false, [&] { key(c.keyCode); });
        auto r = alert.runModal();
        EXPECT_EQ(r.buttonIndex(), c.expected)
            << "Vazgeç was added first: it is both the default and the cancel button";
    }
    {
        auto alert = consent();
        // A third, plain button titled "Vazgeç" still answers Escape at index 2, even with no
        // cancel role.
        alert->addButton("Vazgeç");
        auto presser = base::Timer::schedule(loop(), base::seconds(1), false, [&] { key(53); });
        EXPECT_EQ(alert->runModal().buttonIndex(), 2) << "a button titled Vazgeç answers Escape";
    }
}

TEST_F(AlertTest, TextFieldAndSuppressionCheckBox)
{
    ui::Alert alert(platform());
    alert.messageText = "Hazır ayarı kaydet";
    alert.informativeText = "Geçerli bant ayarları yeni bir hazır ayar olarak kaydedilir.";
    alert.textFieldPlaceholder = "Ad";
    alert.showsSuppressionButton = true;
    alert.addButton("Kaydet");
    alert.addButton("Vazgeç", ui::ButtonRole::cancel);
    // Typed by hand into the focused field, then Return.
    auto typer = base::Timer::schedule(loop(), base::seconds(1), false, [&] {
        // Key code 0 carries each character explicitly, so the field's text comes from the event's
        // characters, including "ş" and "ı".
        for (const char* ch : {"B", "a", "s", "ş", "ı"})
            key(0, ch);
        key(36);
    });
    auto r = alert.runModal();
    EXPECT_TRUE(r.isFirstButton());
    EXPECT_EQ(r.text, "Basşı");
    // The suppression checkbox is shown but starts off, and typing does not change it.
    EXPECT_FALSE(r.suppressionOn);

    // A scripted answer fills both.
    mac->application().enqueueAlertAnswer({.buttonTitle = "Kaydet", .text = "Bas", .suppression = true});
    // The text from the previous run is cleared so the field holds only the scripted answer's
    // text.
    alert.text.clear();
    r = alert.runModal();
    EXPECT_TRUE(r.isFirstButton());
    EXPECT_EQ(r.text, "Bas");
    EXPECT_TRUE(r.suppressionOn);
}

TEST_F(AlertTest, NothingToAnswerEndsWithAbort)
{
    auto alertHolder = consent();
    auto& alert = *alertHolder;
    const auto start = mac->clock().uptime();
    // With no answer queued and no timer pending, runModal aborts at once without advancing the
    // clock.
    auto r = alert.runModal();
    EXPECT_EQ(r.response, ui::ModalResponse::abort);
    EXPECT_EQ(r.buttonIndex(), -1);
    EXPECT_EQ(mac->clock().uptime(), start) << "no timer: nothing to wait for";

    // With a repeating timer it waits up to an hour of virtual time.
    auto timer = base::Timer::schedule(loop(), base::seconds(60), true, [] {});
    r = alert.runModal();
    EXPECT_EQ(r.response, ui::ModalResponse::abort);
    EXPECT_LE(mac->clock().uptime() - start, base::seconds(3601));

    // An answer naming a button the alert lacks is an abort too, never another button.
    mac->application().enqueueAlertAnswer({.buttonTitle = "Evet"});
    EXPECT_EQ(alert.runModal().response, ui::ModalResponse::abort);
}

TEST_F(AlertTest, BeginModalAnswersLaterOnTheMainLoop)
{
    auto alertHolder = consent();
    auto& alert = *alertHolder;
    std::optional<ui::AlertResult> got;
    // beginModal returns at once; the callback receives the result later, on the main loop.
    alert.beginModal([&](ui::AlertResult r) { got = r; });
    mac->runUntilIdle();
    EXPECT_TRUE(alert.isShown());
    EXPECT_EQ(alert.window()->level(), WindowLevel::modalPanel);
    EXPECT_TRUE(alert.window()->isKeyWindow());
    // The answer is queued after the alert went up; it is found and lands on time.
    mac->application().enqueueAlertAnswer({.button = 0, .after = base::seconds(2)});
    advance(1);
    EXPECT_FALSE(got);
    advance(1.5);
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->isFirstButton());
    EXPECT_FALSE(alert.isShown());
}

} // namespace
