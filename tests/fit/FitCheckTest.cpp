/*
 * Exercises the fit check on small hand-built faces. The fixture hosts a view at a given size,
 * lets it settle and turns each reported problem into a "kind: subject" string, so expectations
 * compare plain strings. The table-driven test pairs each narrowed face, which must show one
 * defect, with a roomy twin that must show none. The other tests cover elision allowed by face
 * prefix, island and notch bounds, an island narrowed on purpose, and text scrolled out of view.
 */
#include "fit/FitCheck.h"
#include "controls/AppViewFixture.h"
#include "island-views/IslandControls.h"
#include "island/IslandFit.h"
#include "onboarding/OnboardingControls.h"
#include "ui/Views.h"

namespace irvo::test::fit {
namespace {

    using namespace ui;

    // The check itself: each kind of defect on a small face made to show it,
    // and the same face with room, which passes.
    class FitCheckTest : public AppViewFixture {
    protected:
        // The host is updated after settling so that frames are laid out before check reads them.
        // Keeping only kind and subject, and dropping the detail, keeps expectations free of exact
        // point values. With no allowances given, every elision is reported.
        std::vector<std::string> kinds(
            View view, Size size, const Bounds& bounds = {}, const std::vector<AllowedElision>& allowed = {},
            std::string face = "test")
        {
            auto h = host(std::move(view), size);
            settle();
            h->update();
            std::vector<std::string> found;
            for (const Problem& problem : check(*h, face, bounds, allowed))
                found.push_back(problem.kind + ": " + problem.subject);
            return found;
        }
    };

    // Shared texts: a short label, a title long enough to wrap in 90 points, and a two-sentence
    // explanation that wraps inside a 400-point row.
    const char* const later = "Daha Sonra Hatırlat";
    const char* const title = "Yağmurdan Sonra Gelen Sessizliğin Uzun Şarkısı";
    const char* const explanation = "Tarayıcıda bağlantıyı yeni sekmede açar, sekmeyi kapatır. Sistem Ayarları'nda "
                                    "üç parmakla dokunma \"Sözlükte ara\" olarak ayarlıysa ikisi birlikte çalışır.";

    // A narrowed face only has to contain its expected kinds, since one defect often brings
    // others. A roomy face must report nothing at all. In the "wrapped at a share" case, the
    // Spacer gets at least 20% of 400 points (80 pt) beside the wrapped text, and the text would
    // take fewer lines with that room, so it is reported. Giving the text layoutPriority(1) lets
    // it take the room first. In the "squeezed out" case, "80%" without fixedSize gets a width
    // under 1 point from the priority title.
    TEST_F(FitCheckTest, FindsEachKindOfDefectAndPassesTheSameFaceWithRoom)
    {
        struct Case {
            const char* name;
            View narrowed;
            View roomy;
            std::vector<std::string> expected;
        };
        const std::vector<Case> cases {
            {"a one-line text in a narrowed frame",
             Text(later).lineLimit(1).frame(60, 20),
             Text(later).lineLimit(1).fixedSize(),
             {std::string("elided: ") + later}},
            {"a wrapping text in a frame too short for its lines",
             Text(title).frame(90, 18),
             Text(title).frame(Frame {.width = 90}).fixedSize(false, true),
             {std::string("runs out of its frame: ") + title}},
            {"a text cut by a clipping container",
             HStack({Text(later).fixedSize()}).frame(50, 20).clipped(),
             HStack({Text(later).fixedSize()}).fixedSize().clipped(),
             {std::string("cut: ") + later}},
            {"a text wrapped at a share of its row",
             HStack({Text(explanation), Spacer(), Button("İzin Ver", [] {})}).frame(Frame {.width = 400}),
             HStack({Text(explanation).layoutPriority(1), Spacer(), Button("İzin Ver", [] {}).fixedSize()})
                 .frame(Frame {.width = 400}),
             {std::string("squeezed beside empty room: ") + explanation}},
            {"a text squeezed out by a neighbour that takes the row first",
             HStack({Text(title).lineLimit(1).layoutPriority(1), Text("80%")}).frame(Frame {.width = 200}),
             HStack({Text(title).lineLimit(1).layoutPriority(1), Text("80%").fixedSize()}),
             {"squeezed out: 80%"}},
            {"two controls on one spot",
             ZStack({Button("Vazgeç", [] {}), Button("Kaydet", [] {})}),
             HStack({Button("Vazgeç", [] {}), Button("Kaydet", [] {})}),
             {"controls overlap: button \"Kaydet\""}},
            {"a button wider than the bar it is squeezed into",
             HStack(
                 {Button("Geri", [] {}).frame(Frame {.width = 60}),
                  HStack({OnboardingButton("Tüm İzinleri İste", false, [] {})}).frame(Frame {.width = 90})}),
             HStack(
                 {Button("Geri", [] {}).frame(Frame {.width = 60}),
                  HStack({OnboardingButton("Tüm İzinleri İste", false, [] {})}).fixedSize()}),
             {"controls overlap: button \"Tüm İzinleri İste\""}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // Both faces of a case are hosted at 500 by 120 points, a size the narrowed frames sit
            // well inside.
            const auto narrowed = kinds(c.narrowed, {500, 120});
            for (const auto& kind : c.expected)
                EXPECT_NE(std::ranges::find(narrowed, kind), narrowed.end())
                    << kind << " in " << ::testing::PrintToString(narrowed);
            EXPECT_EQ(kinds(c.roomy, {500, 120}), std::vector<std::string> {});
        }
    }

    // The allowance's prefix "island/" matches "island/player", so only the title's elision is
    // excused there. It does not match "panel/apps", where both elisions are reported. Matching
    // goes by face prefix and planted text, never by the role string.
    TEST_F(FitCheckTest, ElisionIsAllowedByFaceAndRoleOnly)
    {
        const std::vector<AllowedElision> allowed {{"island/", "track title", title, "track titles fade out"}};
        View row = HStack({Text(title).lineLimit(1), Text(later).lineLimit(1)}).frame(Frame {.width = 150});
        EXPECT_EQ(
            kinds(row, {400, 60}, {}, allowed, "island/player"),
            std::vector<std::string> {std::string("elided: ") + later});
        EXPECT_EQ(
            kinds(row, {400, 60}, {}, allowed, "panel/apps"),
            (std::vector<std::string> {std::string("elided: ") + title, std::string("elided: ") + later}));
    }

    // The island spans x 100 to 300 and the notch x 160 to 240. The time at padding 110 fits both.
    // The one at 170 overlaps the notch. The one at 290 runs past x 300. Each text's findings come
    // in check's order, so the expected list follows the texts.
    TEST_F(FitCheckTest, KeepsTextsInTheIslandAndOutOfTheNotch)
    {
        const Bounds bounds {.within = Rect {100, 0, 200, 40}, .avoid = {Rect {160, 0, 80, 32}}};
        auto at = [](double x) { return Text("12:04").fixedSize().padding(Edges::leading, x); };
        View row
            = ZStack(Alignment::topLeading(), {at(110), at(170), at(290)})
                  .frame(Frame {.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading()});
        EXPECT_EQ(
            kinds(row, {400, 40}, bounds),
            (std::vector<std::string> {"under the notch: 12:04", "out of its island: 12:04"}));
    }

    TEST_F(FitCheckTest, AnIslandNarrowedOnPurposeFails)
    {
        // Wings beside a 185-point notch, as wide as the island makes them
        // for their texts, then 40 points narrower: the title runs under
        // the notch and the detail out of the island.
        const Size notch {185, 32};
        const char* title = "Mantener activo";
        const char* detail = "Hasta las 14:30";
        const auto font = island::fit::bannerFont();
        const double fits = island::fit::wingsWidth(
            notch.width, 0, std::max(island::fit::width(title, font), island::fit::width(detail, font)));
        // The panel is 100 points wider than the wings, so the top-centred ZStack leaves margin on
        // both sides. The island and notch rects are centred with the same (panel - width) / 2
        // arithmetic.
        const double panel = fits + 100;
        for (double narrower : {0.0, 40.0}) {
            SCOPED_TRACE(narrower);
            const double width = fits - narrower;
            View wings = ZStack(
                             Alignment::top(),
                             {View(Wings(
                                       notch, Text(title).font(font).lineLimit(1).fixedSize(),
                                       Text(detail).font(font).lineLimit(1).fixedSize()))
                                  .frame(width, notch.height)})
                             .frame(Frame {.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::top()});
            const Bounds bounds {
                .within = Rect {(panel - width) / 2, 0, width, notch.height},
                .avoid = {Rect {(panel - notch.width) / 2, 0, notch.width, notch.height}}};
            const auto found = kinds(wings, {panel, 60}, bounds);
            // At the width wingsWidth computes, nothing may be reported, which shows the island's
            // own sizing leaves room for both texts.
            if (narrower == 0) {
                EXPECT_EQ(found, std::vector<std::string> {});
            } else {
                for (const auto& kind :
                     {std::string("under the notch: ") + title, std::string("out of its island: ") + detail})
                    EXPECT_NE(std::ranges::find(found, kind), found.end())
                        << kind << " in " << ::testing::PrintToString(found);
            }
        }
    }

    // Lines below the 100-point viewport do not intersect their visible rect and are skipped, not
    // reported as cut. escapedBox also stops at the scroll view, whose content is meant to be
    // taller than it.
    TEST_F(FitCheckTest, TextScrolledOutOfViewIsNotCut)
    {
        Children lines;
        for (int i = 0; i < 40; ++i)
            lines.push_back(Text("Satır " + std::to_string(i)));
        EXPECT_EQ(kinds(ScrollView(VStack(std::move(lines))), {200, 100}), std::vector<std::string> {});
    }

} // namespace
} // namespace irvo::test::fit
