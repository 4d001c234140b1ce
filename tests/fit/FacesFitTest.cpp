#include "app/Localization.h"
#include "app/Page.h"
#include "base/NotificationCenter.h"
#include "controls/VolumeHUD.h"
#include "fit/FitFixture.h"
#include "input/KeyboardHUD.h"
#include "island/NotchIsland.h"
#include "menu/HeadphoneBattery.h"
#include "menu/PanelState.h"
#include "menu/StatusBarController.h"
#include "onboarding/OnboardingModel.h"
#include "sim/SimPrivacy.h"

namespace irvo::test::fit {
namespace {

    using ui::Query;

    // A page's name for the pictures of the check.
    std::string phaseName(OnboardingPhase phase)
    {
        switch (phase) {
        case OnboardingPhase::language:
            return "language";
        case OnboardingPhase::theme:
            return "theme";
        case OnboardingPhase::permissions:
            return "permissions";
        case OnboardingPhase::tour:
            return "tour";
        case OnboardingPhase::whatsNew:
            return "whats-new";
        case OnboardingPhase::siri:
            return "siri";
        }
        return "page";
    }

    // The faces outside the settings window, in one look each: the dropdown
    // panel, the island, the onboarding pages, the alerts and sheets, the HUDs.
    class FacesFitTest : public FitFixture {
    protected:
        void SetUp() override
        {
            useLook();
            // A long-named pair of headphones, for the battery card, the
            // output list and the island's announcement.
            sim({"bluetooth", "connect", longValue::headphones, "55", "56", "80"});
        }

        NotchIsland& island() { return delegate().island(); }

        // The island's outline and the notch, in the island panel's own
        // coordinates, both centred at its top.
        Bounds islandBounds(bool withOutline)
        {
            Bounds bounds;
            const auto notch = island().notch();
            const auto size = island().size();
            const double width = island().panel()->host()->size().width;
            if (withOutline)
                bounds.within = ui::Rect {(width - size.width) / 2, 0, size.width, size.height};
            bounds.avoid.push_back({(width - notch.width) / 2, 0, notch.width, notch.height});
            return bounds;
        }
        // The Siri card hangs below the island's outline, in the glass drop.
        void checkIsland(const std::string& face, bool withOutline = true)
        {
            ASSERT_TRUE(island().panel());
            letAnimationsEnd();
            checkWindow(*island().panel(), "island/" + face, islandBounds(withOutline));
        }

        // Fails on every defect found.
        void expectFit()
        {
            EXPECT_TRUE(problems.empty()) << describe(problems);
            EXPECT_GT(checkedFaces, 0);
        }

        // Checks each onboarding page up to the permissions, going on with the
        // primary button and picking the theme under test on its page.
        void walkToPermissions(ui::Window& window, OnboardingModel& model)
        {
            for (int guard = 0; guard < 8 && !model.isFinished.peek(); ++guard) {
                const OnboardingPhase phase = model.phase.peek();
                if (phase == OnboardingPhase::theme) {
                    window.host()->find(Query::id(std::string(GetParam().theme.rawValue()))).tap();
                    settle();
                }
                letAnimationsEnd();
                checkWindow(window, "onboarding/" + phaseName(phase));
                if (phase == OnboardingPhase::permissions)
                    break;
                window.host()->find(Query::id(std::string("primary"))).tap();
                settle();
            }
        }
    };

    TEST_P(FacesFitTest, DropdownPanelAndItsCards)
    {
        launch();
        sim({"copy", "text", longValue::copied});
        auto& bar = *delegate().statusBar();
        bar.open(PanelMode::mixer);
        settle();
        delegate().battery().waitForBackgroundWork(); // the headphones' battery read
        settle();
        letAnimationsEnd();
        ASSERT_TRUE(bar.panel().host()->find(Query::text(longValue::headphones)));
        checkWindow(bar.panel(), "panel/dashboard");
        bar.close();
        letAnimationsEnd();
        bar.open(PanelMode::clipboard);
        letAnimationsEnd();
        checkWindow(bar.panel(), "panel/clipboard");
        expectFit();
    }

    TEST_P(FacesFitTest, IslandBannersPillsRowsAndExpandedViews)
    {
        launch();
        using Banner = island::Banner;
        const std::vector<std::pair<std::string, Banner::Kind>> banners {
            {"banner/airpods",
             Banner::Airpods {longValue::headphones, "airpodspro", {{L("Sol"), 55}, {L("Sağ"), 56}, {L("Kutu"), 80}}}},
            {"banner/charging", Banner::Charging {80}},
            {"banner/copied", Banner::Copied {longValue::copied}},
            {"banner/keepawake", Banner::KeepAwake {true, longValue::keepAwakeDetail}},
            {"banner/received",
             Banner::Received {longValue::fileName, std::string("file:///Users/irvo/Downloads/x.pdf"), true}},
            {"banner/alarm", Banner::Alarm {longValue::alarm, true}},
        };
        for (const auto& [face, kind] : banners) {
            island().show(kind, 10);
            checkIsland(face);
            if (face == "banner/airpods") {
                // Hovered, the headphones open into a pill: the pointer stays
                // on the notch (the top middle of the built-in screen) so that
                // the hover lasts.
                mac->events().setPointerLocation({756, 2});
                island().setHovering(true);
                checkIsland("pill/airpods");
                ASSERT_TRUE(island().hovering());
                ASSERT_TRUE(island().panel()->host()->find(Query::text(longValue::headphones)));
                mac->events().setPointerLocation({756, 600});
                island().setHovering(false);
            }
            island().dismissBanner();
            letAnimationsEnd();
        }

        // The rows of what runs, compact and expanded.
        sim({"quit", "com.apple.Music"});
        sim({"quit", "com.apple.Safari"});
        sim({"play", "Spotify", longValue::trackTitle, longValue::artist, "214"});
        letAnimationsEnd(2);
        checkIsland("compact/media");
        island().toggleExpanded(island::Live::media("com.spotify.client"));
        checkIsland("expanded/player");
        island().toggleExpanded(island::Live::media("com.spotify.client"));
        sim({"playback", "Spotify", "stop"});
        letAnimationsEnd();

        const auto now = mac->clock().now();
        struct Row {
            std::string face;
            island::Live live;
        };
        island().call.set(island::Call {"com.microsoft.teams2", "Microsoft Teams (work or school)", now});
        island().ownCountdown.set(island::Countdown {now + base::seconds(299), 300});
        island().transfer.set(island::Transfer {longValue::fileName, std::nullopt, true, 0.62});
        for (const Row& row :
             {Row {"call", island::Live::call()}, Row {"timer", island::Live::timer()},
              Row {"transfer", island::Live::transfer()}}) {
            island().primary.set(row.live);
            checkIsland("compact/" + row.face);
            island().toggleExpanded(row.live);
            checkIsland("expanded/" + row.face);
            island().toggleExpanded(row.live);
        }
        island().call.set(std::nullopt);
        island().ownCountdown.set(std::nullopt);
        island().transfer.set(std::nullopt);
        letAnimationsEnd();

        // The shelf of pinned apps, hovered.
        island().add({"/System/Applications/Music.app", "/Applications/Safari.app"});
        mac->events().setPointerLocation({756, 2});
        island().setHovering(true);
        checkIsland("shelf");
        ASSERT_TRUE(island().hovering());
        mac->events().setPointerLocation({756, 600});
        island().setHovering(false);
        expectFit();
    }

    TEST_P(FacesFitTest, SiriAnswerCard)
    {
        launch();
        mac->privacy().setTrusted(true);
        mac->privacy().setScreenCapture(true);
        sim({"siri", "show", "¿Qué tiempo hará mañana en Barcelona?"});
        letAnimationsEnd(0.8);
        sim(
            {"siri", "say", "¿Qué tiempo hará mañana en Barcelona?", "Barcelona", "18°", "Parcialmente nublado",
             "Máx.: 21° Mín.: 9°"});
        letAnimationsEnd(1.5);
        checkIsland("siri/card", false);
        expectFit();
    }

    TEST_P(FacesFitTest, OnboardingPages)
    {
        freshInstall = true;
        // The language page reads dark on a first run; with an appearance
        // chosen before (the light look) it reads in it.
        if (GetParam().theme == AppTheme::light)
            mac->defaults().set(AppTheme::settingsKey, std::string("light"));
        else
            mac->defaults().remove(AppTheme::settingsKey);
        mac->defaults().remove(AppLanguage::settingsKey);
        launch();
        ui::Window* window = application.window("onboarding");
        ASSERT_TRUE(window);
        letAnimationsEnd(6); // the hello
        auto& model = delegate().onboarding();
        auto card = window->host()->find(Query::id(std::string(GetParam().language.rawValue())));
        ASSERT_TRUE(card);
        card.tap();
        settle();
        letAnimationsEnd();
        walkToPermissions(*window, model);
        expectFit();
    }

    TEST_P(FacesFitTest, WhatsNewForAnUpdatedInstall)
    {
        // An install from before this version: language, appearance and tour
        // known, the news not seen yet.
        freshInstall = true;
        mac->defaults().set("introTourSeen", base::Value(true));
        launch();
        ui::Window* window = application.window("onboarding");
        ASSERT_TRUE(window);
        auto& model = delegate().onboarding();
        ASSERT_EQ(model.phase.peek(), OnboardingPhase::whatsNew);
        walkToPermissions(*window, model);
        expectFit();
    }

    TEST_P(FacesFitTest, AlertsSheetsAndHuds)
    {
        launch();
        ui::Window* main = application.window("main");
        ASSERT_TRUE(main);
        sim({"copy", "text", longValue::copied});
        settle();
        // A window over the settings window that shows `text`: an alert or a sheet.
        auto over = [&](const std::string& text) -> ui::Window* {
            for (ui::Window* w : application.windows())
                if (w->isVisible() && w != main && w->host() && w->host()->find(Query::text(text)))
                    return w;
            return nullptr;
        };
        // Opens a page, clicks a button on it and checks what comes up; then
        // answers it with `answer`, as the user would (an open alert keeps its
        // page's state alive).
        struct Case {
            Page page;
            const char* button;
            const char* shows;
            const char* answer;
            const char* face;
        };
        for (const Case& c : {
                 Case {Page::clipboard, "Temizle…", "Sil", "Vazgeç", "alert/clipboard-clear"},
                 Case {Page::general, "Tümünü Sıfırla…", "Sıfırla", "Vazgeç", "alert/reset"},
                 Case {Page::support, "Destek Modunu Aç…", "Destek Modunu Aç", "Vazgeç", "sheet/support-code"},
             }) {
            SCOPED_TRACE(c.face);
            base::NotificationCenter::defaultCenter().post(Page::openPageNotification, Page(c.page));
            settle();
            letAnimationsEnd();
            auto button = main->host()->find(Query::text(L(c.button)));
            ASSERT_TRUE(button);
            button.tap();
            settle();
            letAnimationsEnd(0.5);
            ui::Window* shown = over(L(c.shows));
            ASSERT_TRUE(shown);
            checkWindow(*shown, c.face);
            auto answer = shown->host()->find(Query::text(L(c.answer)));
            ASSERT_TRUE(answer);
            answer.tap();
            settle();
            letAnimationsEnd(0.5);
        }

        // The heads-up displays, with a long device name and input source.
        VolumeHUD::shared().show(std::nullopt, "headphones", longValue::headphones, 0.8f, 1.0f, false);
        letAnimationsEnd(0.3);
        ASSERT_TRUE(VolumeHUD::shared().panel());
        checkWindow(*VolumeHUD::shared().panel(), "hud/volume");
        VolumeHUD::shared().show(std::nullopt, "speaker.wave.3.fill", "Music", 1.2f, 1.5f, false);
        letAnimationsEnd(0.3);
        checkWindow(*VolumeHUD::shared().panel(), "hud/volume-boost");
        KeyboardHUD::shared().show("capslock.fill", L("Caps Lock Açık"));
        letAnimationsEnd(0.3);
        ASSERT_TRUE(KeyboardHUD::shared().panel());
        checkWindow(*KeyboardHUD::shared().panel(), "hud/capslock");
        KeyboardHUD::shared().show("globe", "Español – ISO (Latinoamericano)");
        letAnimationsEnd(0.3);
        checkWindow(*KeyboardHUD::shared().panel(), "hud/input-source");
        expectFit();
    }

    INSTANTIATE_TEST_SUITE_P(
        Looks, FacesFitTest, ::testing::ValuesIn(allLooks()),
        [](const ::testing::TestParamInfo<Look>& info) { return name(info.param).replace(2, 1, "_"); });

} // namespace
} // namespace irvo::test::fit
