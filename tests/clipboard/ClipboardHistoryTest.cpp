/*
 * Tests ClipboardHistory against a simulated Mac: it polls the pasteboard, turns new content into
 * ClipItems, drops duplicates and blocked content, trims to a limit and to fifteen images, saves
 * every record but images to clipboard.json in the background, loads them back, sets unreadable
 * records aside in side files, and pastes items back with a synthetic key press. In the fixture,
 * make replaces the store so a reload can be seen, file() flushes pending writes before the path
 * is read, and copyText stands for another app copying followed by a poll.
 */
#include "clipboard/ClipboardHistory.h"

#include "app/AppContext.h"
#include "app/SupportLog.h"
#include "base/Defaults.h"
#include "base/Json.h"
#include "platform/EventSystem.h"
#include "support/MacFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <sys/stat.h>

using namespace irvo;
using platform::PasteboardImage;
using sim::SimPasteboard;

namespace {

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    // Creates the parent folders first so a test can plant a store file before any history has
    // written one.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Keeps only the permission bits so results compare directly with 0700 or 0600; if stat fails, the
// zeroed struct gives 0.
mode_t modeOf(const std::filesystem::path& path)
{
    struct stat st { };
    ::stat(path.c_str(), &st);
    return st.st_mode & 0777;
}

struct ClipboardHistoryTest : test::MacFixture {
    AppContext::Installation installation {mac->platform()};
    std::unique_ptr<ClipboardHistory> store;
    std::vector<std::string> summaries;

    SimPasteboard& board() { return mac->pasteboard(); }
    // The store's file once the writes asked for so far are done.
    std::filesystem::path file()
    {
        // Without this flush, reading the file could see a state older than the last change, since
        // saves are written in the background.
        if (store)
            store->flushStore();
        return mac->files().folder(platform::Files::Folder::applicationSupport) / "clipboard.json";
    }

    ClipboardHistory& make()
    {
        // The old store is destroyed before the new one is built, so the new store loads whatever
        // the old one last saved.
        store.reset();
        store = std::make_unique<ClipboardHistory>(mac->platform());
        // onCopy receives the summary of each captured copy, so summaries lists them in capture
        // order.
        store->onCopy = [this](const std::string& s) { summaries.push_back(s); };
        return *store;
    }
    // Another app copies, then a poll tick passes.
    void copyText(const std::string& text)
    {
        board().copyText(text);
        advance(0.4);
    }
    std::vector<std::string> texts() const
    {
        std::vector<std::string> out;
        // Files and images both show as <other>, letting tests compare whole histories as lists of
        // strings.
        for (const auto& item : store->items())
            out.push_back(item.text() ? *item.text() : "<other>");
        return out;
    }
};

TEST_F(ClipboardHistoryTest, CapturesWhatAnotherAppCopies)
{
    const auto home = mac->files().home();
    auto image = std::make_shared<PasteboardImage>(PasteboardImage {"png", 1024, 768});
    struct Case {
        const char* name;
        SimPasteboard::Content content;
        std::optional<ClipItem::Kind> kind; // none: nothing captured
        std::string summary;
    };
    // Each case gives files, text, an image and extra pasteboard types; a kind of none means the
    // store must capture nothing and report no summary.
    const std::vector<Case> cases {
        {"text, untrimmed", {{}, "  merhaba\n", nullptr, {}}, ClipItem::Kind::text, "merhaba"},
        {"first non-blank line", {{}, "\n \n  ilk satır\nikinci", nullptr, {}}, ClipItem::Kind::text, "ilk satır"},
        {"blank text", {{}, " \n\t", nullptr, {}}, std::nullopt, ""},
        {"blank text with an image", {{}, "  ", image, {}}, ClipItem::Kind::image, "Görsel"},
        {"files with their names as text",
         {{home / "a.txt", home / "b"}, "a.txt\rb", nullptr, {}},
         ClipItem::Kind::files,
         "2 dosya"},
        {"one file", {{home / "rapor 1.pdf"}, "rapor 1.pdf", nullptr, {}}, ClipItem::Kind::files, "rapor 1.pdf"},
        {"concealed text", {{}, "parola", nullptr, {"org.nspasteboard.ConcealedType"}}, std::nullopt, ""},
        {"transient text", {{}, "geçici", nullptr, {"org.nspasteboard.TransientType"}}, std::nullopt, ""},
        {"password manager", {{}, "gizli", nullptr, {"com.agilebits.onepassword"}}, std::nullopt, ""},
        {"nothing readable", {{}, std::nullopt, nullptr, {"public.rtf"}}, std::nullopt, ""},
    };
    make();
    const auto front = mac->platform().workspace.frontmostApplication();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing between cases leaves each capture alone in the history, and summaries is
        // emptied so only this case's summary is checked.
        store->clear();
        summaries.clear();
        board().copy(c.content);
        advance(0.4);
        if (!c.kind) {
            EXPECT_TRUE(store->items().empty());
            EXPECT_TRUE(summaries.empty());
            continue;
        }
        ASSERT_EQ(store->items().size(), 1u);
        const auto& item = store->items()[0];
        EXPECT_EQ(item.kind(), *c.kind);
        EXPECT_EQ(summaries, std::vector<std::string> {c.summary});
        EXPECT_EQ(item.date, mac->clock().now());
        // sourceApp is the front application's name at capture time, or none when no application
        // is in front.
        EXPECT_EQ(item.sourceApp, front ? front->localizedName : std::nullopt);
        if (item.text()) {
            EXPECT_EQ(*item.text(), *c.content.text);
        }
        if (item.files()) {
            EXPECT_EQ(*item.files(), c.content.files);
        }
    }
}

TEST_F(ClipboardHistoryTest, DedupesTextsByCanonicalEqualityButNeverImages)
{
    make();
    copyText("bir");
    copyText("Café"); // composed é
    copyText("bir");
    copyText("Cafe\xCC\x81"); // e and a combining acute
    copyText(" bir ");
    // bir, Café, bir, Café with a combining accent, then " bir ": the repeat moves bir to the
    // front, the decomposed Café replaces the composed one, and the padded text is a new record,
    // leaving three.
    EXPECT_EQ(texts(), (std::vector<std::string> {" bir ", "Cafe\xCC\x81", "bir"}));
    // summaries[2] belongs to the repeated bir and summaries[4] to " bir "; both trim to the same
    // summary.
    EXPECT_EQ(summaries[2], summaries[4]) << "texts that differ only at the ends sum up alike";

    // Copying bir again five seconds later moves its record to the front with a newer date and
    // adds no record.
    const auto before = store->items()[2].date;
    advance(5);
    copyText("bir");
    EXPECT_EQ(texts().front(), "bir");
    EXPECT_GT(store->items().front().date, before);
    EXPECT_EQ(store->items().size(), 3u);

    board().copyImage(10, 10);
    advance(0.4);
    // Two identical images both become records, raising the count from 3 to 5.
    board().copyImage(10, 10);
    advance(0.4);
    EXPECT_EQ(store->items().size(), 5u);
}

// The index that finds a copy's twin follows every way a record leaves:
// trimmed, removed, cleared, reloaded. The file written off the main thread
// ends holding the records in order, with no temporary file left.
TEST_F(ClipboardHistoryTest, FindsTheSameContentAfterTrimsRemovalsAndReloads)
{
    make();
    // With a limit of 3, copying a to d leaves d, c, b.
    store->setLimit(3);
    for (const char* t : {"a", "b", "c", "d"})
        copyText(t);
    EXPECT_EQ(texts(), (std::vector<std::string> {"d", "c", "b"}));
    // a was trimmed, so it returns as a new record; c already exists and moves to the front,
    // giving c, a, d.
    copyText("a");
    copyText("c");
    EXPECT_EQ(texts(), (std::vector<std::string> {"c", "a", "d"}));
    // Removing the middle a and copying a and d again gives d, a, c; lowering the limit to 2
    // leaves d and a, so c comes back as new, giving c, d.
    store->remove(store->items()[1]);
    copyText("a");
    copyText("d");
    EXPECT_EQ(texts(), (std::vector<std::string> {"d", "a", "c"}));
    store->setLimit(2);
    copyText("c");
    EXPECT_EQ(texts(), (std::vector<std::string> {"c", "d"}));

    // The saved file holds the same two records, newest first.
    const auto json = base::parseJson(readFile(file()));
    ASSERT_TRUE(json);
    ASSERT_EQ(json->size(), 2u);
    EXPECT_EQ((*json)[0]["text"], "c");
    EXPECT_EQ((*json)[1]["text"], "d");
    // After the write finishes no temporary file remains in the folder.
    for (const auto& entry : std::filesystem::directory_iterator(file().parent_path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();

    // After a reload, copying d finds the loaded record instead of adding a second one; after
    // clear, d becomes a single record and the file holds one entry.
    make();
    copyText("d");
    EXPECT_EQ(texts(), (std::vector<std::string> {"d", "c"})) << "loaded records are found too";
    store->clear();
    copyText("d");
    EXPECT_EQ(texts(), (std::vector<std::string> {"d"}));
    EXPECT_EQ(base::parseJson(readFile(file()))->size(), 1u);
}

// The file's queue keeps its own list, told of each change rather than handed
// the whole history: whatever the history goes through (copies of new and of
// known content, images past fifteen, paste-backs, removals, a lower or higher
// limit, clearing, a restart), each save leaves the file holding the records
// in memory, images apart, in order; also when saves come faster than writes.
TEST_F(ClipboardHistoryTest, TheFileFollowsEveryChange)
{
    // Turns an item into a comparable string: the text, files: with the first path, or image.
    auto shown = [](const ClipItem& item) {
        if (const auto* text = item.text())
            return *text;
        if (const auto* files = item.files())
            return files->empty() ? std::string("files:") : "files:" + files->front().string();
        return std::string("image");
    };
    auto expectFileHoldsMemory = [&] {
        // decodeStore reads the saved bytes without a store, so the file can be compared with
        // memory.
        const auto contents = ClipboardHistory::decodeStore(readFile(file()));
        ASSERT_TRUE(contents.readable);
        EXPECT_TRUE(contents.unreadable.empty());
        std::vector<std::string> inMemory, inFile;
        for (const auto& item : store->items())
            if (!item.image())
                inMemory.push_back(shown(item));
        for (const auto& item : contents.items)
            inFile.push_back(shown(item));
        ASSERT_EQ(inFile, inMemory);
    };
    // The fixed seed makes the 200 steps repeat the same way on every run.
    std::mt19937 random(11);
    auto pick = [&](size_t n) { return size_t(random() % n); };
    make();
    store->setLimit(8);
    for (int step = 0; step < 200; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        // saved marks steps after which the file is expected to match memory; a limit change or an
        // untouched store sets it false.
        bool saved = true;
        // Cases 0 and 1 copy one of twelve texts so repeats meet dedupe, 2 copies images of four
        // sizes, 3 copies file lists, 4 pastes back, 5 removes, 6 changes the limit, 7 clears,
        // restarts or does nothing, and the rest copy a burst of six texts.
        switch (pick(9)) {
        case 0:
        case 1:
            board().copyText("t" + std::to_string(pick(12)));
            advance(0.4);
            break;
        case 2:
            board().copyImage(double(1 + pick(4)), 2);
            advance(0.4);
            break;
        case 3:
            board().copyFiles({"/f/" + std::to_string(pick(5)), "/g"});
            advance(0.4);
            break;
        case 4:
            // An empty history has nothing to paste or remove, so the step is skipped without a
            // check.
            if (store->items().empty())
                continue;
            store->paste(store->items()[pick(store->items().size())]);
            advance(0.2);
            break;
        case 5:
            if (store->items().empty())
                continue;
            store->remove(store->items()[pick(store->items().size())]);
            break;
        case 6:
            // The file follows a new limit only at the next save.
            store->setLimit(std::array<int64_t, 4> {3, 5, 8, 30}[pick(4)]);
            saved = false;
            break;
        case 7:
            // One time in four the store is cleared; otherwise one time in three it is rebuilt
            // from the file, and else nothing changes.
            if (pick(4) == 0)
                store->clear();
            else if (pick(3) == 0)
                make();
            else
                saved = false;
            break;
        default:
            for (int n = 0; n < 6; ++n) {
                board().copyText("burst " + std::to_string(pick(20)));
                advance(0.4);
            }
            break;
        }
        // Checking on only about one step in four lets several saves queue up before file()
        // flushes them.
        if (saved && pick(4) == 0)
            expectFileHoldsMemory();
    }
    // A last copy forces a save, so any pending limit change reaches the file before the final
    // check.
    board().copyText("last");
    advance(0.4);
    expectFileHoldsMemory();
}

TEST_F(ClipboardHistoryTest, KeepsTheLimitAndFifteenImages)
{
    make();
    store->setLimit(25);
    // Twenty-five copies fill the limit of 25; new pushes out t0, leaving t1 last.
    for (int i = 0; i < 25; ++i)
        copyText("t" + std::to_string(i));
    copyText("new");
    ASSERT_EQ(store->items().size(), 25u);
    EXPECT_EQ(texts().back(), "t1");

    store->setLimit(200);
    // Sixteen images under a limit of 200 keep only fifteen, so the history holds 25 texts and 15
    // images, 40 in all.
    for (int i = 0; i < 16; ++i) {
        board().copyImage(4, 4);
        advance(0.4);
    }
    size_t images = 0;
    for (const auto& item : store->items())
        images += item.image() != nullptr;
    EXPECT_EQ(images, 15u);
    EXPECT_EQ(store->items().size(), 40u);
}

TEST_F(ClipboardHistoryTest, LoweringTheLimitTrimsMemoryAtOnceAndTheFileAtTheNextSave)
{
    make();
    store->setLimit(100);
    for (int i = 0; i < 60; ++i)
        copyText("t" + std::to_string(i));
    // Lowering the limit to 25 keeps the newest 25 in memory at once and saves 25 in defaults,
    // while the file still holds 60 until the next save.
    store->setLimit(25);
    EXPECT_EQ(store->items().size(), 25u);
    EXPECT_EQ(texts().front(), "t59");
    EXPECT_EQ(base::parseJson(readFile(file()))->size(), 60u);
    EXPECT_EQ(mac->defaults().integer("clipboardLimit"), 25);

    make();
    // A reload takes all 60 saved records; the next copy trims the history to 25 and saves 25.
    EXPECT_EQ(store->items().size(), 60u) << "loading applies no limit";
    copyText("next");
    EXPECT_EQ(store->items().size(), 25u);
    EXPECT_EQ(base::parseJson(readFile(file()))->size(), 25u);
}

TEST_F(ClipboardHistoryTest, ALimitBelowOneReadsAsFifty)
{
    // A stored limit of 0 reads as 50.
    mac->defaults().set("clipboardLimit", int64_t(0));
    make();
    EXPECT_EQ(store->limit(), 50);
    for (int i = 0; i < 30; ++i)
        copyText("t" + std::to_string(i));
    for (int64_t bad : {0, -3}) {
        // Setting 0 or -3 keeps 50, writes 50 back to defaults and trims nothing from the 30
        // records, so one more copy gives 31.
        store->setLimit(bad);
        EXPECT_EQ(store->limit(), 50);
        EXPECT_EQ(store->items().size(), 30u);
        EXPECT_EQ(mac->defaults().integer("clipboardLimit"), 50);
    }
    copyText("one more");
    EXPECT_EQ(store->items().size(), 31u);
}

TEST_F(ClipboardHistoryTest, StoresTextsAndFilesCompactOwnerOnlyAndOutOfBackups)
{
    // The folder is removed first so the store must create both it and the file.
    const auto folder = file().parent_path();
    std::filesystem::remove_all(folder);
    make();
    copyText("a\"b");
    board().copyImage(2, 2);
    advance(0.4);
    board().copyFiles({"/Users/ayşe/Belgeler/rapor 1.pdf"});
    advance(0.4);

    const auto json = base::parseJson(readFile(file()));
    ASSERT_TRUE(json);
    // Entries are newest first: the files record, then the text; the image was never saved.
    ASSERT_EQ(json->size(), 2u) << "the image is left out";
    const std::string bytes = readFile(file());
    // The file is compact JSON with no line breaks and no null values.
    EXPECT_EQ(bytes.find('\n'), std::string::npos);
    EXPECT_EQ(bytes.find("null"), std::string::npos);
    // Paths are saved as file URLs with UTF-8 and spaces percent-encoded.
    EXPECT_EQ((*json)[0]["files"], base::Json::array({"file:///Users/ay%C5%9Fe/Belgeler/rapor%201.pdf"}));
    EXPECT_EQ((*json)[1]["text"], "a\"b");
    // The saved date is the clock's seconds since the epoch minus a fixed offset.
    const double expected
        = std::chrono::duration<double>(mac->clock().now().time_since_epoch()).count() - 978'307'200.0;
    EXPECT_DOUBLE_EQ((*json)[0]["date"].get<double>(), expected);
    // The folder is owner-only at 0700, the file at 0600, and the file is kept out of backups.
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(file()), 0600u);
    EXPECT_TRUE(mac->files().isExcludedFromBackup(file()));

    // A restart drops images and gives new ids.
    const auto oldId = store->items()[0].id;
    const auto app = store->items()[0].sourceApp;
    // After a reload the files record gets a new id but keeps its paths and source application.
    make();
    ASSERT_EQ(store->items().size(), 2u);
    EXPECT_NE(store->items()[0].id, oldId);
    EXPECT_EQ(*store->items()[0].files(), ClipItem::Files {"/Users/ayşe/Belgeler/rapor 1.pdf"});
    EXPECT_EQ(store->items()[0].sourceApp, app);

    store->clear();
    // Clearing saves an empty list.
    EXPECT_EQ(readFile(file()), "[]");
}

// The running Mac makes the app's folder before the history does.
TEST_F(ClipboardHistoryTest, AFolderSomethingElseMadeBecomesOwnerOnly)
{
    // The folder exists beforehand with mode 0755; the first save must tighten it to 0700.
    const auto folder = file().parent_path();
    std::filesystem::create_directories(folder);
    std::filesystem::permissions(folder, std::filesystem::perms(0755));
    make();
    copyText("gizli");
    advance(0.4);
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(file()), 0600u);
}

TEST_F(ClipboardHistoryTest, KeepsEveryRecordThatLoadsAndSetsTheRestAside)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> loaded; // texts, "<other>" for a file record
        std::vector<std::string> setAside; // records exactly as they stood in the file
    };
    // For each file content, loaded lists the texts that load and setAside the records expected in
    // a side file, byte for byte as they stood in the file.
    const std::vector<Case> cases {
        {"valid, unknown keys ignored",
         R"([{"text":"a","date":1.5,"x":1},{"files":["file:///f"],"date":2}])",
         {"a", "<other>"},
         {}},
        {"text wins over files", R"([{"text":"a","files":["file:///f"],"date":1}])", {"a"}, {}},
        {"commas and brackets inside a text", R"([ {"text":"a,]}\"[{","date":1} ])", {"a,]}\"[{"}, {}},
        {"empty", "", {}, {}},
        {"one bad record among good ones",
         R"([{"text":"a","date":1},{"text":"b"},{"files":["file:///f"],"date":2}])",
         {"a", "<other>"},
         {R"({"text":"b"})"}},
        {"a record of an unknown kind",
         R"([{"image":"iVBORw0KGgo=","date":1},{"text":"b","date":1}])",
         {"b"},
         {R"({"image":"iVBORw0KGgo=","date":1})"}},
        {"an empty file list", R"([{"files":[],"date":1},{"text":"b","date":1}])", {"b"}, {R"({"files":[],"date":1})"}},
        {"invalid UTF-8 in a text",
         "[{\"text\":\"a\xff\",\"date\":1},\n {\"text\":\"b\",\"date\":1}]",
         {"b"},
         {"{\"text\":\"a\xff\",\"date\":1}"}},
        {"values of the wrong type",
         R"([{"text":3,"date":1},{"text":"b","date":"1"},{"files":["f i le"],"date":1},{"text":"c","date":1}])",
         {"c"},
         {R"({"text":3,"date":1})", R"({"text":"b","date":"1"})", R"({"files":["f i le"],"date":1})"}},
        {"a date no clock can hold",
         R"([{"text":"a","date":1e300},{"text":"b","date":2}])",
         {"b"},
         {R"({"text":"a","date":1e300})"}},
        {"cut short", R"([{"text":"a","date":1},{"text":"b","da)", {"a"}, {R"({"text":"b","da)"}},
        {"something after the list", R"([{"text":"a","date":1}] x)", {"a"}, {"x"}},
    };
    const auto folder = file().parent_path();
    // Maps each side file's name to its bytes so files before and after a load can be compared.
    auto sideFiles = [&] {
        std::map<std::string, std::string> all;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().filename().string().starts_with("clipboard-unreadable-"))
                all[entry.path().filename().string()] = readFile(entry.path());
        return all;
    };
    size_t setAsideLoads = 0;
    // All at one time on the clock: each side file gets a name of its own.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // decodeStore reads every case's bytes as a list of records, returning what loads and
        // setting the rest aside as written.
        const auto decoded = ClipboardHistory::decodeStore(c.bytes);
        EXPECT_TRUE(decoded.readable);
        EXPECT_EQ(decoded.unreadable, c.setAside);

        const auto before = sideFiles();
        // file() flushes the old store before the planted bytes replace its file, so no late save
        // overwrites them.
        writeFile(file(), c.bytes);
        make();
        EXPECT_EQ(texts(), c.loaded);
        auto after = sideFiles();
        // When nothing is set aside, loading creates no side file and leaves the store file byte
        // for byte as planted.
        if (c.setAside.empty()) {
            EXPECT_EQ(after, before);
            EXPECT_EQ(readFile(file()), c.bytes) << "loading writes nothing";
            continue;
        }
        ++setAsideLoads;
        ASSERT_EQ(after.size(), before.size() + 1);
        std::string name;
        for (const auto& [sideName, bytes] : after)
            if (!before.contains(sideName))
                name = sideName;
        // The side file holds the records one to a line: for records r1 and r2 it reads an opening
        // bracket line, r1 with a comma, r2, then a closing bracket line.
        std::string expected = "[\n";
        for (size_t i = 0; i < c.setAside.size(); ++i)
            expected += (i > 0 ? ",\n" : "") + c.setAside[i];
        EXPECT_EQ(after[name], expected + "\n]\n");
        EXPECT_EQ(modeOf(folder / name), 0600u);
        EXPECT_TRUE(mac->files().isExcludedFromBackup(folder / name));
        // Every side file from an earlier case keeps its bytes.
        for (const auto& [sideName, bytes] : before)
            EXPECT_EQ(after[sideName], bytes) << "an earlier side file is never replaced";

        // The store holds what loaded, so the next start sets nothing aside again.
        make();
        EXPECT_EQ(texts(), c.loaded);
        EXPECT_EQ(sideFiles(), after);
        // And the next save loses nothing of it.
        copyText("yeni");
        std::vector<std::string> saved {"yeni"};
        saved.insert(saved.end(), c.loaded.begin(), c.loaded.end());
        make();
        EXPECT_EQ(texts(), saved);
        EXPECT_EQ(sideFiles(), after);
    }
    // The support log gains one line per load that set records aside.
    const auto log = SupportLog::tail(100);
    size_t lines = 0;
    for (size_t at = log.find("pano kaydı ayrıldı: clipboard-unreadable-"); at != std::string::npos;
         at = log.find("pano kaydı ayrıldı: clipboard-unreadable-", at + 1))
        ++lines;
    EXPECT_EQ(lines, setAsideLoads) << log;
}

TEST_F(ClipboardHistoryTest, AFileThatIsNoListOfRecordsIsRenamedAsideWhole)
{
    // An object, a bare word, a JSON string and bytes that begin with an invalid byte are not
    // lists of records.
    for (const std::string bytes : {R"({"text":"a","date":1})", "merhaba", "\"[\"", "\xff[]"}) {
        SCOPED_TRACE(bytes);
        EXPECT_FALSE(ClipboardHistory::decodeStore(bytes).readable);
        // Earlier side files are removed so the one this load creates can be found alone.
        for (const auto& entry : std::filesystem::directory_iterator(file().parent_path()))
            if (entry.path().filename().string().starts_with("clipboard-unreadable-"))
                std::filesystem::remove(entry.path());
        writeFile(file(), bytes);
        make();
        EXPECT_TRUE(store->items().empty());
        // The whole file is moved aside unchanged, so no store file remains and the history starts
        // empty.
        EXPECT_FALSE(std::filesystem::exists(file()));
        std::vector<std::filesystem::path> aside;
        for (const auto& entry : std::filesystem::directory_iterator(file().parent_path()))
            if (entry.path().filename().string().starts_with("clipboard-unreadable-"))
                aside.push_back(entry.path());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(readFile(aside[0]), bytes);

        // The next save writes a fresh store and leaves the side file as it was.
        copyText("yeni");
        EXPECT_EQ(readFile(aside[0]), bytes) << "the next save writes a new store beside it";
        make();
        EXPECT_EQ(texts(), std::vector<std::string> {"yeni"});
        store->clear();
    }
    // A single log line reports the file moved aside whole.
    EXPECT_NE(
        SupportLog::tail(100).find("Pano geçmişi okunamadı, dosya olduğu gibi ayrıldı: clipboard-unreadable-"),
        std::string::npos);
}

TEST_F(ClipboardHistoryTest, CapturesOnlyChangesMadeWhileOn)
{
    // Content already on the pasteboard at launch is not captured.
    board().copyText("before launch");
    make();
    advance(1);
    EXPECT_TRUE(store->items().empty());

    // While the change count stays the same, no further type reads are made.
    const int reads = board().typeReads();
    advance(2);
    EXPECT_EQ(board().typeReads(), reads) << "an unchanged count reads nothing more";

    // Turning off stops polling and saves false in defaults; a copy made while off is not captured
    // once it is back on.
    store->setEnabled(false);
    EXPECT_FALSE(store->isPolling());
    EXPECT_FALSE(mac->defaults().boolValue("clipboardHistory", true));
    board().copyText("while off");
    advance(1);
    store->setEnabled(true);
    advance(1);
    EXPECT_TRUE(store->items().empty());
    copyText("on");
    EXPECT_EQ(texts(), std::vector<std::string> {"on"});

    // Starting with the setting off leaves the store disabled and not polling, but its saved
    // records still load.
    mac->defaults().set("clipboardHistory", false);
    make();
    EXPECT_FALSE(store->isEnabled());
    EXPECT_FALSE(store->isPolling());
    EXPECT_EQ(texts(), std::vector<std::string> {"on"}) << "turning off keeps the records";
}

TEST_F(ClipboardHistoryTest, PastesBackWithCommandVAfterAFractionOfASecond)
{
    // The paste is sent with accessibility trusted and the Turkish F layout selected.
    mac->privacy().setTrusted(true);
    ASSERT_TRUE(mac->inputSources().select(sim::SimInputSources::turkishF));
    std::vector<std::pair<platform::Event, base::Duration>> seen;
    // A listen-only tap at the head of the session records each event with the uptime it arrived
    // at.
    auto tap = mac->events().createTap(
        platform::TapLocation::session, platform::TapPlacement::headInsert, platform::TapOptions::listenOnly, ~0ull,
        [&](platform::EventType, platform::Event& e) {
            seen.emplace_back(e, mac->clock().uptime());
            return std::optional<platform::Event>(e);
        });
    tap->addToRunLoop(loop());

    make();
    copyText("eski");
    copyText("yeni");
    summaries.clear();
    advance(3);
    // Pasting the older text puts it on the pasteboard and moves it to the front with a new id and
    // the current date.
    const auto old = store->items()[1];
    const auto pastedAt = mac->clock().uptime();
    store->paste(old);

    EXPECT_EQ(board().text(), "eski");
    EXPECT_EQ(texts(), (std::vector<std::string> {"eski", "yeni"}));
    EXPECT_NE(store->items()[0].id, old.id);
    EXPECT_EQ(store->items()[0].date, mac->clock().now());
    advance(1);
    // A second later the store has not captured its own pasteboard write as a new copy, and no
    // summary was reported.
    EXPECT_EQ(store->items().size(), 2u) << "the store's own write is not captured";
    EXPECT_TRUE(summaries.empty());

    // Exactly one key down and one key up are sent, both carrying the command flag and a fixed
    // user-data value, 0.15 s after paste.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first.type, platform::EventType::keyDown);
    EXPECT_EQ(seen[1].first.type, platform::EventType::keyUp);
    for (const auto& [event, at] : seen) {
        EXPECT_EQ(event.keyCode(), 8) << "the key that types v on this layout";
        EXPECT_EQ(event.flags, platform::EventFlags::command);
        EXPECT_EQ(event.integerField(platform::EventField::eventSourceUserData), 0x4952564F);
        EXPECT_EQ(at - pastedAt, base::seconds(0.15));
    }
}

TEST_F(ClipboardHistoryTest, PastesFilesAndImagesAndRemoves)
{
    make();
    board().copyFiles({"/a", "/b"});
    advance(0.4);
    board().copyImage(3, 4);
    advance(0.4);
    // items[1] is the file list and items[0] the image; pasting the files leaves the pasteboard
    // with files and no text.
    const auto files = store->items()[1];
    const auto image = store->items()[0];
    store->paste(files);
    EXPECT_EQ(board().files(), (ClipItem::Files {"/a", "/b"}));
    EXPECT_EQ(board().text(), "");
    store->paste(image);
    EXPECT_EQ(board().image(), *image.image());
    // Pasting the image back adds a second record.
    EXPECT_EQ(store->items().size(), 3u) << "an image pasted back is a second record";
    store->remove(image);
    EXPECT_EQ(store->items().size(), 2u);
    // After the image is removed, the file holds only the files record, since images are never
    // saved.
    EXPECT_EQ(base::parseJson(readFile(file()))->size(), 1u);
}

} // namespace
