#pragma once

#include "app/AppLanguage.h"
#include "app/AppTheme.h"
#include "appkit/Window.h"
#include "fit/FitCheck.h"
#include "shell/DelegateFixture.h"
#include "sim/Script.h"
#include "ui/Host.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace irvo::test::fit {

// Realistic long values, planted where the faces show names and details.
namespace longValue {
    inline constexpr const char* headphones = "Kablosuz Gürültü Önleyici Kulaklık Pro 2"; // 40 characters
    inline constexpr const char* trackTitle = "Yağmurdan Sonra Gelen Sessizliğin Uzun Şarkısı (Canlı)";
    inline constexpr const char* artist = "Deniz Kuşları ve Gece Yarısı Orkestrası";
    inline constexpr const char* fileName = "Toplantı Notları ve Bütçe Taslağı 2025 — Son Sürüm.pdf";
    inline constexpr const char* copied = "Reunión trimestral de planificación con el equipo de diseño y producto";
    inline constexpr const char* keepAwakeDetail = "Hasta que termine la descarga del archivo";
    inline constexpr const char* alarm = "Recordatorio: llamar a la oficina de Barcelona";
}

// One language and appearance for a run of faces.
struct Look {
    AppLanguage language;
    AppTheme theme;
};
inline std::string name(const Look& look)
{
    return std::string(look.language.rawValue()) + "-" + std::string(look.theme.rawValue());
}
inline void PrintTo(const Look& look, std::ostream* out) { *out << name(look); }

inline std::vector<Look> allLooks()
{
    std::vector<Look> looks;
    for (AppLanguage language : AppLanguage::allCases())
        for (AppTheme theme : {AppTheme(AppTheme::light), AppTheme(AppTheme::dark)})
            looks.push_back({language, theme});
    return looks;
}

// The app on a fresh simulated Mac in one look; `checkWindow` runs the fit
// check over a window's content and keeps what it finds. With
// IRVO_FIT_PNG_DIR set, every face checked is also written there as a PNG, for
// a person to look at.
class FitFixture : public DelegateFixture, public ::testing::WithParamInterface<Look> {
protected:
    void useLook()
    {
        mac->defaults().set(AppLanguage::settingsKey, std::string(GetParam().language.rawValue()));
        mac->defaults().set(AppTheme::settingsKey, std::string(GetParam().theme.rawValue()));
    }
    void settle() { mac->runUntilIdle(); }
    // Lets springs and fades finish.
    void letAnimationsEnd(double seconds = 1.5)
    {
        advance(seconds);
        settle();
    }
    // A "sim …" script command, as a script would run it.
    void sim(std::vector<std::string> words)
    {
        if (!verbs)
            verbs = std::make_unique<sim::ScriptCommands>(sim::ScriptCommands::forMac(*mac));
        auto result = (*verbs->run("sim"))(words);
        ASSERT_TRUE(result) << result.error().message;
    }

    void checkWindow(ui::Window& window, const std::string& face, const Bounds& bounds = {})
    {
        ASSERT_TRUE(window.host()) << face;
        window.host()->update();
        writePicture(window, face);
        auto found = check(*window.host(), face, bounds, allowed());
        problems.insert(problems.end(), found.begin(), found.end());
        ++checkedFaces;
    }

    static void writePicture(ui::Window& window, const std::string& face)
    {
        const char* dir = std::getenv("IRVO_FIT_PNG_DIR");
        if (!dir)
            return;
        std::string file = name(GetParam()) + "-" + face;
        for (char& c : file)
            if (c == '/')
                c = '-';
        std::filesystem::create_directories(dir);
        (void)window.snapshot(2).writePNG(std::filesystem::path(dir) / (file + ".png"));
    }

    // The elisions the faces' designs ask for.
    static const std::vector<AllowedElision>& allowed()
    {
        static const std::vector<AllowedElision> entries {
            {"panel/clipboard", "clipboard item", longValue::copied, "a record's title shows at most two lines"},
            {"island/banner/received", "file name", longValue::fileName, "one line, cut in the middle"},
            {"island/expanded/transfer", "file name", longValue::fileName, "one line, cut in the middle"},
            {"island/expanded/player", "track title", longValue::trackTitle, "title and artist keep one line each"},
            {"island/expanded/player", "artist", longValue::artist, "title and artist keep one line each"},
            {"hud/volume", "device name", longValue::headphones, "the HUD's title keeps one line"},
        };
        return entries;
    }

    std::vector<Problem> problems;
    int checkedFaces = 0;
    std::unique_ptr<sim::ScriptCommands> verbs;
};

} // namespace irvo::test::fit
