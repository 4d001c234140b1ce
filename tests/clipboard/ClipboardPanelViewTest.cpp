/*
 * Tests the clipboard panel in two layers: first the static helpers for search filtering,
 * arrow-key movement and row titles, checked against plain item lists, then the whole view hosted
 * on a simulated Mac. In the hosted tests, the fixture feeds the history through simulated
 * pasteboard copies and builds the panel with that history, a panel state and a close action. The
 * fixture's settle call must follow each input so that queued work lands before assertions read
 * the view. History rows appear newest first, so the last copy is row 0.
 */
#include "clipboard/ClipboardPanelView.h"

#include "app/AppContext.h"
#include "base/NotificationCenter.h"
#include "menu/PanelState.h"
#include "support/MacFixture.h"
#include "ui/Host.h"
#include "ui/Inspect.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace irvo::test {
namespace {

    using ui::Query;

    // Builds a text-only item with an empty id, the given text, an empty third field and no fourth
    // value.
    ClipItem text(std::string t) { return {"", std::move(t), {}, std::nullopt}; }

    TEST(ClipboardPanelSearch, MatchesTextsImageWordsAndFileNamesIgnoringCaseByLocale)
    {
        // Expected results are indices into this vector, so the order here fixes every case below:
        // 1 is the image and 2 holds two file paths.
        std::vector<ClipItem> items {
            text("İstanbul notları"),
            {"", std::make_shared<platform::PasteboardImage>(), {}, std::nullopt},
            {"", ClipItem::Files {"/Users/a/Projeler/rapor.pdf", "/tmp/Bütçe.xlsx"}, {}, std::nullopt},
            text("a görsel tarif"),
            text("IRMAK"),
        };
        struct Case {
            const char* query;
            const char* language;
            std::vector<size_t> expected;
        };
        // A whitespace-only query keeps every item. Under "tr", "IRMAK" folds to "ırmak" with a
        // dotless i, so "irmak" misses it but "ırmak" finds it, while "en" folds it to "irmak".
        // File items match on file names only, so the directory "Projeler" gives nothing, and the
        // image matches its word in either language.
        for (const auto& c : std::vector<Case> {
                 {"  \t ", "tr", {0, 1, 2, 3, 4}},
                 {"istanbul", "tr", {0}},
                 {"ırmak", "tr", {4}},
                 {"irmak", "tr", {}},
                 {"irmak", "en", {4}},
                 {"görsel", "tr", {1, 3}},
                 {"IMAGE", "en", {1}},
                 {"bütçe", "tr", {2}},
                 {"projeler", "tr", {}},
                 {"  rapor ", "tr", {2}},
             }) {
            SCOPED_TRACE(std::string(c.query) + " " + c.language);
            std::vector<size_t> got;
            // results returns pointers into items, so subtracting data() turns each match back
            // into its index.
            for (const ClipItem* item : ClipboardPanelView::results(items, c.query, c.language))
                got.push_back(size_t(item - items.data()));
            EXPECT_EQ(got, c.expected);
        }
    }

    TEST(ClipboardPanelSearch, StopsAtTheRowsShown)
    {
        std::vector<ClipItem> items;
        for (int i = 0; i < 5; ++i)
            items.push_back({"id" + std::to_string(i), "kayıt " + std::to_string(i), {}, std::nullopt});
        // With an empty query and a limit of 2, only the first two of five come back. "KAYIT"
        // matches all five but stops at 3 in history order, so the third is items[2].
        EXPECT_EQ(ClipboardPanelView::results(items, "", "tr", 2).size(), 2u);
        auto found = ClipboardPanelView::results(items, "KAYIT", "tr", 3);
        ASSERT_EQ(found.size(), 3u);
        EXPECT_EQ(found[2], &items[2]);
        EXPECT_EQ(ClipboardPanelView::results(items, "kayıt 4", "tr", 3).size(), 1u);
    }

    TEST(ClipboardPanelSearch, ArrowKeysStayWithinTheFirstHundredWithoutWrapping)
    {
        struct Case {
            int selection, step;
            size_t count;
            int expected;
        };
        // Selection is clamped, not wrapped, to 0 through min(count, 100) - 1. For example, 98 + 1
        // of 150 gives 99, and 99 + 1 stays at 99. With a count of 0 the selection is left as it
        // was, and 7 - 1 of 3 is pulled back to index 2.
        for (auto c :
             {Case {0, -1, 5, 0}, Case {0, 1, 5, 1}, Case {4, 1, 5, 4}, Case {98, 1, 150, 99}, Case {99, 1, 150, 99},
              Case {3, 1, 0, 3}, Case {3, -1, 0, 3}, Case {7, -1, 3, 2}}) {
            EXPECT_EQ(ClipboardPanelView::moved(c.selection, c.step, c.count), c.expected)
                << c.selection << " " << c.step << " " << c.count;
        }
    }

    TEST(ClipboardPanelRows, TitlesNameTheContent)
    {
        // The fractional size shows the image title drops the fraction: 1024.7 gives 1024, not
        // 1025.
        auto image = std::make_shared<platform::PasteboardImage>(platform::PasteboardImage {"", 1024.7, 768.2});
        EXPECT_EQ(ClipRow::title(text("\n  bir\niki\n ")), "bir\niki");
        EXPECT_EQ(ClipRow::title({"", image, {}, std::nullopt}), "Görsel · 1024×768");
        EXPECT_EQ(ClipRow::title({"", ClipItem::Files {"/a/x.txt"}, {}, std::nullopt}), "x.txt");
        // Several files are named by the first, followed by the count of the others.
        EXPECT_EQ(
            ClipRow::title({"", ClipItem::Files {"/a/x.txt", "/b", "/c"}, {}, std::nullopt}), "x.txt ve 2 dosya daha");
        EXPECT_EQ(ClipRow::title({"", ClipItem::Files {}, {}, std::nullopt}), "Dosya") << "no file to name, no crash";

        // Long texts are cut to more than two lines show, on whole characters.
        std::string turkish;
        for (int i = 0; i < 400; ++i)
            turkish += "ş";
        struct Case {
            std::string text, expected;
        };
        // ş takes two bytes in UTF-8, so a cut of titleCharacters characters is twice as many
        // bytes. Surrounding whitespace is trimmed first, and at most three lines are kept.
        for (const auto& c : std::vector<Case> {
                 {std::string(1000, 'a'), std::string(ClipRow::titleCharacters, 'a')},
                 {"  " + turkish, turkish.substr(0, 2 * ClipRow::titleCharacters)},
                 {"\n1\n2\n3\n4\n5", "1\n2\n3"},
                 {"1\n2\n3\n", "1\n2\n3"},
                 {" kısa \n", "kısa"},
             }) {
            SCOPED_TRACE(c.text.substr(0, 20));
            EXPECT_EQ(ClipRow::title(text(c.text)), c.expected);
        }
    }

    struct ClipboardPanelViewTest : MacFixture {
        AppContext::Installation installation {mac->platform()};
        ClipboardHistory history {mac->platform()};
        PanelState state;
        int closes = 0;
        std::vector<std::string> order;

        // Switches the shared state to clipboard mode before hosting, then settles once so the
        // first render has the history's rows.
        std::unique_ptr<ui::Host> panel()
        {
            state.mode.set(PanelMode::clipboard);
            auto h = std::make_unique<ui::Host>(
                ui::View(ClipboardPanelView())
                    .environmentObject(history)
                    .environmentObject(state)
                    .environment(
                        menuActions,
                        MenuActions {
                            .close =
                                [this] {
                                    ++closes;
                                    // Records the pasteboard text at the moment of closing, so a
                                    // test can tell whether the paste came before or after the
                                    // close.
                                    order.push_back("close:" + mac->pasteboard().text());
                                }}),
                ui::HostOptions {
                    .loop = &loop(), .size = {340, 600}, .environment = ui::Environment().withObject(mac->platform())});
            settle(*h);
            return h;
        }
        void settle(ui::Host& h)
        {
            // Runs platform work until idle before updating the host, so the view rebuilds from
            // the finished state.
            mac->runUntilIdle();
            h.update();
        }
        void copy(int n, const std::string& prefix = "kayıt ")
        {
            for (int i = 0; i < n; ++i) {
                mac->pasteboard().copyText(prefix + std::to_string(i));
                // The clock step between copies lets the history take each one as its own entry;
                // the counts in the tests depend on all of them being kept.
                advance(0.4);
            }
        }
        static size_t rows(ui::Host& h) { return h.findAll(Query::type<ClipRow>()).size(); }
        static std::string count(ui::Host& h) { return h.find(Query::id(std::string("count"))).text(); }
        static ui::NodeRef field(ui::Host& h) { return h.find(Query::id(std::string("search"))); }
        void key(ui::Host& h, const char* name)
        {
            h.pressKey(name);
            settle(h);
        }
    };

    TEST_F(ClipboardPanelViewTest, ShowsAHundredRowsAndCountsTheWholeHistory)
    {
        // The limit is raised so that all 153 copies are kept. The list still stops at 100 rows,
        // and the count shows the whole history even while a filter is active.
        history.setLimit(200);
        copy(150);
        copy(3, "özel ");
        auto h = panel();
        EXPECT_EQ(rows(*h), 100u);
        EXPECT_EQ(count(*h), "153 öğe");
        field(*h).type("özel");
        settle(*h);
        EXPECT_EQ(rows(*h), 3u);
        EXPECT_EQ(count(*h), "153 öğe");
        field(*h).type("xyz");
        settle(*h);
        EXPECT_EQ(rows(*h), 0u);
        EXPECT_TRUE(h->find(Query::text("Sonuç yok")));
        // With no results there is nothing to paste, so Return must not call close.
        key(*h, "Return");
        EXPECT_EQ(closes, 0) << "nothing to paste, the panel stays";
    }

    TEST_F(ClipboardPanelViewTest, ReturnClosesThenPastesTheSelection)
    {
        // The paste path runs with the simulated privacy setting marked trusted.
        mac->privacy().setTrusted(true);
        copy(5);
        auto h = panel();
        EXPECT_TRUE(field(*h).isFocused());
        auto selectedRow = [&] {
            auto rows = h->findAll(Query::type<ClipRow>());
            for (size_t i = 0; i < rows.size(); ++i)
                if (rows[i].component<ClipRow>()->isSelected)
                    return int(i);
            return -1;
        };
        // Newest first: the rows hold kayıt 4 to kayıt 0, so Down, Down, Up ends on kayıt 3.
        EXPECT_EQ(selectedRow(), 0);
        key(*h, "Down");
        EXPECT_EQ(selectedRow(), 1);
        key(*h, "Down");
        EXPECT_EQ(selectedRow(), 2);
        key(*h, "Up");
        EXPECT_EQ(selectedRow(), 1);
        key(*h, "Return");
        // The close saw "kayıt 4" still on the pasteboard, and afterwards the pasted "kayıt 3" is
        // on the pasteboard and at the front of the history.
        EXPECT_EQ(order, std::vector<std::string> {"close:kayıt 4"}) << "closed before the paste";
        EXPECT_EQ(mac->pasteboard().text(), "kayıt 3");
        EXPECT_EQ(*history.items().front().text(), "kayıt 3");
    }

    TEST_F(ClipboardPanelViewTest, HoverSelectsAndTheHeaderClears)
    {
        copy(5);
        auto h = panel();
        // Index 3 of newest-first rows 4, 3, 2, 1, 0 is kayıt 1, and hovering it makes it the
        // selection that Return pastes.
        auto fourth = h->findAll(Query::type<ClipRow>())[3];
        fourth.hover();
        settle(*h);
        key(*h, "Return");
        EXPECT_EQ(mac->pasteboard().text(), "kayıt 1");

        // Each opening starts over.
        field(*h).type("kayıt 2");
        settle(*h);
        // The will-open notification clears the typed query, so all five rows come back.
        base::NotificationCenter::defaultCenter().post(irvoPanelWillOpen);
        settle(*h);
        EXPECT_EQ(field(*h).fieldText(), "");
        EXPECT_EQ(rows(*h), 5u);

        // The button inside the "clear" container empties the history. The empty message then
        // replaces the list, and the clear control goes away.
        h->find(Query::id(std::string("clear"))).find(Query::role(ui::Role::button)).tap();
        settle(*h);
        EXPECT_TRUE(history.items().empty());
        EXPECT_TRUE(h->find(Query::text("Henüz bir şey kopyalanmadı")));
        EXPECT_FALSE(h->find(Query::id(std::string("clear"))));
    }

    // The list takes its rows' own heights (a two-line title makes a taller
    // row) up to 380 points; an image shows its own picture and a file the
    // workspace's icon for its kind.
    TEST_F(ClipboardPanelViewTest, RowsSizeTheListAndShowTheirPreviews)
    {
        const auto png = std::filesystem::path(::testing::TempDir()) / "irvo-clip-green.png";
        ASSERT_TRUE(ui::renderView(ui::Rectangle().fill(ui::Color::rgb8(0, 200, 0)), {40, 20}).writePNG(png));
        mac->pasteboard().copyImage(40, 20, readFile(png));
        advance(0.4);
        mac->pasteboard().copyFiles({"/Users/Shared/rapor.pdf"});
        advance(0.4);
        copy(1, "bir satır ");
        mac->pasteboard().copyText("birinci satır\nikinci satır\nüçüncü");
        advance(0.4);
        auto h = panel();
        settle(*h); // the rows report their height after the first layout

        // Newest first: the multi-line text, then "bir satır 0", then the file, then the image.
        auto rowFrames = h->findAll(Query::type<ClipRow>());
        ASSERT_EQ(rowFrames.size(), 4u);
        double sum = 0;
        for (const auto& row : rowFrames)
            sum += row.frame().height;
        EXPECT_GT(rowFrames[0].frame().height, rowFrames[1].frame().height) << "two lines of title";
        // Four rows with a 2-point gap between each pair give the row heights plus 3 × 2.
        EXPECT_DOUBLE_EQ(h->find(Query::id(std::string("rows"))).frame().height, sum + 3 * 2);

        auto bitmap = h->render();
        auto centre = [&](const char* id) {
            ui::Rect f = h->find(Query::id(std::string(id))).frame();
            return bitmap.colorAt({f.midX(), f.midY()});
        };
        // The thumbnail's centre takes the pure green from the PNG written above.
        const auto green = centre("thumbnail");
        EXPECT_NEAR(green.g, 200 / 255.0, 0.05);
        EXPECT_LT(green.r, 0.1);
        const auto pdf = centre("fileIcon");
        EXPECT_GT(pdf.r, 0.7) << "a PDF's red tile, not the generic icon";
        EXPECT_LT(pdf.b, 0.4);

        // Ten more rows push the summed heights past the cap. Two settles are needed because the
        // rows report heights only after a layout.
        copy(10);
        settle(*h);
        settle(*h);
        EXPECT_DOUBLE_EQ(h->find(Query::id(std::string("rows"))).frame().height, ClipboardPanelView::maxListHeight);
    }

    TEST_F(ClipboardPanelViewTest, ArrowKeysScrollTheSelectionIntoViewButTheRowUnderThePointerStays)
    {
        copy(20);
        auto h = panel();
        settle(*h);
        auto row = [&](size_t i) { return h->findAll(Query::type<ClipRow>())[i].frame(); };
        const ui::Rect list = h->find(Query::id(std::string("rows"))).frame();
        // The row's position is saved before hovering, so it can later show that hovering does not
        // scroll the list.
        const double sixth = row(5).y;
        h->findAll(Query::type<ClipRow>())[5].hover();
        settle(*h);
        advance(1);
        settle(*h);
        EXPECT_EQ(row(5).y, sixth) << "the list stays still under the pointer";

        // Hover put the selection on row 5, so 14 presses of Down reach row 19, the last row. The
        // one-second step lets the scroll finish, and the list bounds allow half a point of
        // rounding.
        for (int i = 0; i < 14; ++i)
            key(*h, "Down");
        advance(1);
        settle(*h);
        EXPECT_GE(row(19).y, list.y);
        EXPECT_LE(row(19).maxY(), list.maxY() + 0.5) << "the last row, selected, is in view";
    }

    TEST_F(ClipboardPanelViewTest, RendersInLightAndDark)
    {
        copy(3);
        mac->pasteboard().copyImage(1024, 768);
        advance(0.4);
        const auto dir = std::filesystem::path(::testing::TempDir()) / "irvo-clipboard-views";
        std::filesystem::create_directories(dir);
        auto h = panel();
        // Writes the panel, with three texts and an image, to a PNG in the temp directory; only
        // the success of the write is asserted.
        EXPECT_TRUE(h->writePNG(dir / "clipboard-panel.png"));
    }

} // namespace
} // namespace irvo::test
