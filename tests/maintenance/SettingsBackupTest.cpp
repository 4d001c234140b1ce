/*
 * Tests for SettingsBackup, run against a simulated Mac whose defaults domain, clock, locale,
 * files and shell the fixture controls. Backups are property-list files in backups.folder(), named
 * for the local time they were made. `make` writes them, `daily` makes one only when one is due,
 * and `list` reads them back with their reasons. Reset and restore do not change the domain in
 * place. They write a hand-off file and start a shell script that, once the app has quit, replaces
 * the domain with it; relaunchWithHandOff plays that step in memory. The tests also check pruning
 * to the ten newest, refusal of malformed or oversized files, and failures that leave everything
 * as it was.
 */
#include "maintenance/SettingsBackup.h"
#include "app/AppContext.h"
#include "base/Defaults.h"
#include "base/Json.h"
#include "base/Plist.h"
#include "base/Text.h"
#include "support/MacFixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

namespace irvo {

namespace {

    using namespace std::chrono_literals;

    // Because gtest builds a fixture for each test, every test starts with an empty backup folder
    // and domain on a fresh simulated Mac.
    class SettingsBackupTest : public test::MacFixture {
    protected:
        // Three hours east of GMT, so ids built from local time differ from UTC; two tests move
        // the zone again.
        SettingsBackupTest() { mac->locale().setSecondsFromGMT(3 * 3600); }

        base::Defaults& defaults() { return mac->defaults(); }
        base::Date now() { return mac->clock().now(); }
        // Ids in the order list() returns them, which the pruning tests compare against newest
        // first.
        std::vector<std::string> ids()
        {
            std::vector<std::string> all;
            for (const auto& item : backups.list())
                all.push_back(item.id);
            return all;
        }
        // On a missing file or one that is not a dictionary, this records a failure without
        // aborting and returns an empty dictionary, so the caller's comparison still prints a
        // readable difference.
        base::Dictionary readDictionary(const std::filesystem::path& file)
        {
            auto value = base::readPlistFile(file);
            EXPECT_TRUE(value && value->is<base::Dictionary>()) << file;
            return value && value->is<base::Dictionary>() ? *value->as<base::Dictionary>() : base::Dictionary {};
        }
        // The hand-off file the last started script was given.
        base::Dictionary handOff()
        {
            // Argument 0 fills the script's $0, so index 3 is its $3, the file the script passes
            // to `defaults import`.
            const auto& started = mac->shell().started();
            EXPECT_FALSE(started.empty());
            return started.empty() ? base::Dictionary {} : readDictionary(started.back().arguments.at(3));
        }

        // What the relaunch script does to the domain, and so what the next
        // start reads: the hand-off in place of everything stored.
        void relaunchWithHandOff()
        {
            // Clearing every key before setting the hand-off's keys mirrors the script's `defaults
            // delete` then `import`: a key absent from the hand-off is gone afterwards.
            const auto next = handOff();
            for (const auto& [key, value] : defaults().dictionaryRepresentation())
                defaults().remove(key);
            for (const auto& [key, value] : next)
                defaults().set(key, value);
        }

        AppContext::Installation context {mac->platform()};
        // Built on the fixture's platform, so the defaults, clock, files and shell it uses are the
        // ones the tests set and inspect.
        SettingsBackup backups {mac->platform()};
    };

    // A binary property list of arrays only: object i holds references to
    // the objects listed for it; object 0 is the top.
    std::string binaryArrays(const std::vector<std::vector<uint32_t>>& arrays)
    {
        // Appends the low `size` bytes of value, most significant first, the byte order of every
        // integer in the binary format.
        auto bigEndian = [](std::string& out, uint64_t value, int size) {
            for (int i = size - 1; i >= 0; --i)
                out += char((value >> (8 * i)) & 0xFF);
        };
        // The binary format's magic header and version.
        std::string out = "bplist00";
        std::vector<uint64_t> offsets;
        for (const auto& refs : arrays) {
            offsets.push_back(out.size());
            // Array marker: high nibble A, low nibble the count, or 0xF when the count follows as
            // an integer object of its own.
            out += char(0xA0 | std::min<size_t>(refs.size(), 0xF));
            if (refs.size() >= 0xF) {
                // 0x12 is an integer marker whose size is 2^2 = 4 bytes; the count follows.
                out += char(0x12);
                bigEndian(out, refs.size(), 4);
            }
            // Each reference takes four bytes, matching the reference size written in the trailer.
            for (uint32_t ref : refs)
                bigEndian(out, ref, 4);
        }
        // The offset table starts right after the last object, one four-byte entry per object.
        const uint64_t table = out.size();
        for (uint64_t offset : offsets)
            bigEndian(out, offset, 4);
        // Trailer of 32 bytes: six unused bytes, offset size 4, reference size 4, then the object
        // count, the top object (0) and the table's offset, eight bytes each.
        out += std::string(6, '\0');
        out += char(4);
        out += char(4);
        bigEndian(out, arrays.size(), 8);
        bigEndian(out, 0, 8);
        bigEndian(out, table, 8);
        return out;
    }

    // An XML property list: a dictionary whose "a" holds arrays nested
    // `depth` levels below the dictionary.
    std::string nestedXml(size_t depth)
    {
        std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>a</key>";
        // The dictionary is the first level, so depth 3 writes two arrays, and the string sits
        // inside dict, array, array.
        for (size_t i = 1; i < depth; ++i)
            out += "<array>";
        out += "<string>deep</string>";
        for (size_t i = 1; i < depth; ++i)
            out += "</array>";
        return out + "</dict></plist>";
    }

    // The value nestedXml(depth) stores under "a": the string wrapped in depth - 1 arrays, used to
    // check what decode returns at the limit.
    base::Value nestedValue(size_t depth)
    {
        base::Value value("deep");
        for (size_t i = 1; i < depth; ++i)
            value = base::Array {value};
        return value;
    }

    TEST_F(SettingsBackupTest, DailyBackupOnlyAfterTwentyHoursAndOnlyWithSettings)
    {
        struct Case {
            const char* name;
            std::optional<base::Duration> sinceLast;
            bool hasSettings;
            bool backs;
        };
        // Both sides of the 20-hour threshold, a first run with no stored date, and a domain
        // holding only keys that are not settings.
        for (const auto& c :
             {Case {"19 h", 19h, true, false}, Case {"21 h", 21h, true, true}, Case {"never", std::nullopt, true, true},
              Case {"no settings", std::nullopt, false, false}}) {
            SCOPED_TRACE(c.name);
            // The loop shares one fixture, so each case first empties the folder and the domain.
            std::filesystem::remove_all(backups.folder());
            for (const auto& [key, value] : defaults().dictionaryRepresentation())
                defaults().remove(key);
            // These two keys are never saved in a backup (the file checked below lacks them), so
            // with them alone there is nothing to back up.
            defaults().set("irvoInstallID", "0123456789abcdef0123456789abcdef");
            defaults().set("introTourSeen", true);
            if (c.hasSettings)
                defaults().set("clipboardLimit", 25);
            if (c.sinceLast)
                defaults().set(SettingsBackup::lastBackupKey, now() - *c.sinceLast);
            // Kept to show that a skipped run leaves the stored date as it was, including when
            // there is none.
            const auto before = defaults().object(SettingsBackup::lastBackupKey);

            backups.daily();

            const auto items = backups.list();
            ASSERT_EQ(items.size(), c.backs ? 1u : 0u);
            if (c.backs) {
                EXPECT_EQ(items[0].reason, "Günlük yedek");
                EXPECT_EQ(defaults().date(SettingsBackup::lastBackupKey), now());
                EXPECT_EQ(
                    readDictionary(backups.folder() / (items[0].id + ".plist")),
                    (base::Dictionary {{"clipboardLimit", 25}, {"_reason", "Günlük yedek"}}));
            } else {
                EXPECT_EQ(defaults().object(SettingsBackup::lastBackupKey), before);
            }
            // Moves the simulated clock one second before the next case.
            advance(1);
        }
    }

    TEST_F(SettingsBackupTest, IdsAreLocalTimeAndReadBack)
    {
        // Five hours west of GMT, 02:04:05 UTC on 1 March 2025 is 21:04:05 on 28 February in local
        // time, so the id carries the earlier day.
        mac->locale().setSecondsFromGMT(-5 * 3600);
        const auto date = std::chrono::sys_days {std::chrono::year {2025} / 3 / 1} + 2h + 4min + 5s;
        EXPECT_EQ(backups.idFor(date), "20250228-210405");
        // Read back in the same zone, the id gives the exact UTC instant.
        EXPECT_EQ(backups.dateOf("20250228-210405"), date);
        // Rejected in turn: 29 February in a year that is not a leap year, month 13, hour 24 with
        // minute 60, the dash one place early, an underscore for the dash, a sign in place of a
        // digit, and a leading byte sequence that is not ASCII.
        for (const char* bad :
             {"20250229-120000", "20251301-120000", "20250101-246000", "2025010-1200000", "20250101_120000",
              "+2050101-120000",
              "\xd9\xa2"
              "025010-120000"}) {
            SCOPED_TRACE(bad);
            EXPECT_FALSE(backups.dateOf(bad));
        }
    }

    TEST_F(SettingsBackupTest, ListingSkipsForeignFilesAndDefaultsTheReason)
    {
        std::filesystem::create_directories(backups.folder());
        const auto write
            = [&](const std::string& name, const std::string& text) { test::writeFile(backups.folder() / name, text); };
        // A stored _reason is listed as written.
        write("20250101-120000.plist", base::toXmlPlist(base::Dictionary {{"a", 1}, {"_reason", "Sıfırlamadan önce"}}));
        // The next three have no usable reason: none at all, a file that is not a property list,
        // and a reason that is a number. Each lists with the default daily reason.
        write("20250102-120000.plist", base::toXmlPlist(base::Dictionary {{"a", 1}}));
        write("20250103-120000.plist", "not a property list");
        write("20250104-120000.plist", base::toXmlPlist(base::Dictionary {{"_reason", 7}}));
        // Each name either misses the exact id pattern or the lower-case .plist ending, or holds
        // an impossible date, so listing skips the file even though its content is valid.
        for (const char* foreign :
             {"20250105-1200.plist", "20250105-120000.PLIST", "20250105-120000.plist.tmp", "20250105-120000",
              "notes.plist", "20251305-120000.plist", "x20250105-120000.plist"})
            write(foreign, base::toXmlPlist(base::Dictionary {{"a", 1}}));

        auto items = backups.list();
        ASSERT_EQ(items.size(), 4u);
        std::map<std::string, std::string> reasons;
        for (const auto& item : items)
            reasons[item.id] = item.reason;
        EXPECT_EQ(
            reasons,
            (std::map<std::string, std::string> {
                {"20250101-120000", "Sıfırlamadan önce"},
                {"20250102-120000", "Günlük yedek"},
                {"20250103-120000", "Günlük yedek"},
                {"20250104-120000", "Günlük yedek"}}));

        // With appLanguage set to en, both the stored reason and the default are listed in their
        // English forms.
        defaults().set("appLanguage", "en");
        for (const auto& item : backups.list())
            EXPECT_EQ(item.reason, item.id == "20250101-120000" ? "Before reset" : "Daily backup");
    }

    TEST_F(SettingsBackupTest, KeepsTheTenNewestAndLeavesForeignFiles)
    {
        defaults().set("clipboardLimit", 25);
        std::filesystem::create_directories(backups.folder());
        // A file not named like a backup must survive pruning.
        test::writeFile(backups.folder() / "notes.txt", "mine");
        std::vector<std::string> made;
        // Eleven backups a minute apart get eleven distinct ids; making the eleventh prunes the
        // first.
        for (int i = 0; i < 11; ++i) {
            made.push_back(*backups.make("Günlük yedek"));
            advance(60);
        }
        // The ten newest, newest first.
        std::vector<std::string> expected(made.rbegin(), made.rbegin() + 10);
        EXPECT_EQ(ids(), expected);
        EXPECT_FALSE(std::filesystem::exists(backups.folder() / (made[0] + ".plist")));
        EXPECT_TRUE(std::filesystem::exists(backups.folder() / "notes.txt"));
    }

    TEST_F(SettingsBackupTest, ANewBackupSurvivesAMoveWest)
    {
        defaults().set("clipboardLimit", 25);
        std::vector<std::string> made;
        for (int i = 0; i < 10; ++i) {
            made.push_back(*backups.make("Günlük yedek"));
            advance(60);
        }
        // Eight hours west: the new id reads as hours older than all the others.
        mac->locale().setSecondsFromGMT(-5 * 3600);
        const auto newest = backups.make("Yedeğe dönmeden önce");
        ASSERT_TRUE(newest);
        // Ten minutes after the first backup but eight hours earlier on the local clock, the new
        // id sorts lowest by name.
        EXPECT_LT(*newest, made.front());

        // Yet it is listed first, and the oldest one made was pruned in its place, so neither
        // listing order nor pruning follows the id's text here.
        const auto items = backups.list();
        ASSERT_EQ(items.size(), 10u);
        EXPECT_EQ(items[0].id, *newest);
        EXPECT_EQ(items[0].reason, "Yedeğe dönmeden önce");
        EXPECT_EQ(items[1].id, made.back());
        EXPECT_FALSE(std::filesystem::exists(backups.folder() / (made.front() + ".plist")));
    }

    // The whole road: the reset's safety backup outlives the pruning that
    // the reset and every later daily backup do, and restoring it gives back
    // what the user had.
    TEST_F(SettingsBackupTest, AResetCanBeUndoneAfterManyDailyBackups)
    {
        // The install ID is not a setting, so it stays in the domain through both the reset and
        // the restore.
        defaults().set("irvoInstallID", "0123456789abcdef0123456789abcdef");
        defaults().set("clipboardLimit", 100);
        // An older reset's backup, then nine daily ones: the folder is full.
        const auto olderReset = backups.make("Sıfırlamadan önce");
        ASSERT_TRUE(olderReset);
        for (int i = 0; i < 9; ++i) {
            advance(60);
            ASSERT_TRUE(backups.make("Günlük yedek"));
        }
        // The settings the user has at the reset; restoring the reset's backup must give back
        // exactly these.
        const base::Dictionary before {{"clipboardLimit", 25}, {"showMenuBar", false}, {"maxBoost", 2.0}};
        for (const auto& [key, value] : before)
            defaults().set(key, value);
        advance(60);

        // Makes the safety backup and starts the relaunch script. That eleventh file pushes
        // olderReset out.
        ASSERT_TRUE(backups.stageReset());
        auto items = backups.list();
        ASSERT_EQ(items.size(), 10u);
        // Newest first, so front() is the reset's safety backup.
        const auto reset = items.front().id;
        EXPECT_EQ(items.front().reason, "Sıfırlamadan önce");
        EXPECT_FALSE(std::filesystem::exists(backups.folder() / (*olderReset + ".plist")))
            << "only the newest safety backup of a kind outlives the ten newest";

        // After the swap, the domain holds no settings, only the kept keys such as the install ID.
        relaunchWithHandOff();
        EXPECT_TRUE(backups.currentSettings().empty());
        EXPECT_EQ(defaults().string("irvoInstallID"), "0123456789abcdef0123456789abcdef");
        backups.daily(); // the next start: nothing to keep
        EXPECT_EQ(backups.list().size(), 10u);

        // The user sets one thing again; twelve days of daily backups follow.
        defaults().set("clipboardLimit", 50);
        // Twelve days, 21 hours apart, each pass the 20-hour threshold, so each makes a daily
        // backup. That is more than enough to push the reset's backup out of the ten newest.
        for (int day = 0; day < 12; ++day) {
            advance(21 * 3600);
            backups.daily();
        }
        items = backups.list();
        ASSERT_EQ(items.size(), 11u) << "the ten newest and the reset's";
        EXPECT_EQ(items.back().id, reset);
        // items[9] is the tenth newest, a daily one; the reset's backup comes after it, at the
        // end.
        EXPECT_EQ(items[9].reason, "Günlük yedek");

        // Restoring first backs up the current settings (clipboardLimit 50) with its own reason,
        // then hands off the reset's stored settings.
        ASSERT_TRUE(backups.restoreAndRelaunch(reset));
        relaunchWithHandOff();
        EXPECT_EQ(backups.currentSettings(), before);
        EXPECT_EQ(defaults().string("irvoInstallID"), "0123456789abcdef0123456789abcdef");
        items = backups.list();
        ASSERT_EQ(items.size(), 11u);
        EXPECT_EQ(items.front().reason, "Yedeğe dönmeden önce");
        // The reset's backup still sits last, kept beyond the ten.
        EXPECT_EQ(items.back().id, reset);
        EXPECT_EQ(readDictionary(backups.folder() / (items.front().id + ".plist"))["clipboardLimit"], base::Value(50));
    }

    TEST_F(SettingsBackupTest, PruningNeverTakesTheBackupJustMadeNorTheOneBeingRestored)
    {
        defaults().set("clipboardLimit", 25);
        std::vector<std::string> made;
        for (int i = 0; i < 10; ++i) {
            made.push_back(*backups.make("Günlük yedek"));
            advance(60);
        }
        // The clock was set back a day: every file there looks newer than
        // the next backup, which still counts as the newest.
        for (const auto& id : made)
            std::filesystem::last_write_time(
                backups.folder() / (id + ".plist"), std::chrono::file_clock::from_sys(now() + 24h));
        // Even though all ten older files are dated a day ahead, the new file is kept and
        // made.front() is pruned.
        const auto id = backups.make("Günlük yedek");
        ASSERT_TRUE(id);
        EXPECT_TRUE(std::filesystem::exists(backups.folder() / (*id + ".plist")));
        EXPECT_FALSE(std::filesystem::exists(backups.folder() / (made.front() + ".plist")));
        ASSERT_EQ(backups.list().size(), 10u);
        // By file time it is the oldest, so it is listed last.
        EXPECT_EQ(backups.list().back().id, *id);

        // Restoring the backup listed oldest makes an eleventh; when the
        // relaunch then fails, the backup is still there to try again.
        advance(60);
        // The restore writes its safety backup (the eleventh file) before the start fails, and it
        // leaves the backup being restored in place.
        mac->shell().setStartFails(true);
        ASSERT_FALSE(backups.restoreAndRelaunch(*id));
        EXPECT_TRUE(std::filesystem::exists(backups.folder() / (*id + ".plist")));
        EXPECT_EQ(backups.list().size(), 11u);
        mac->shell().setStartFails(false);
        advance(60);
        // The retry reads the same file and hands off its clipboardLimit of 25.
        EXPECT_TRUE(backups.restoreAndRelaunch(*id));
        EXPECT_EQ(handOff().at("clipboardLimit"), base::Value(25));
    }

    TEST_F(SettingsBackupTest, ListedReasonsAlwaysEncodeAsJson)
    {
        std::filesystem::create_directories(backups.folder());
        const auto write = [&](const std::string& id, const std::string& reason) {
            test::writeFile(
                backups.folder() / (id + ".plist"),
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>_reason</key><string>"
                    + reason + "</string></dict></plist>");
        };
        // The byte 0xFF never occurs in UTF-8. Listing replaces it with U+FFFD, whose three UTF-8
        // bytes are checked below.
        write("20250101-120000", "Yedek \xff sonu");
        // A reason longer than maxReasonBytes is cut to that many bytes, followed by an ellipsis
        // and the full length in bytes.
        write("20250102-120000", std::string(1000, 'x'));
        std::map<std::string, std::string> reasons;
        base::Json list = base::Json::array();
        for (const auto& item : backups.list()) {
            reasons[item.id] = item.reason;
            list.push_back({{"id", item.id}, {"reason", item.reason}});
        }
        EXPECT_EQ(reasons["20250101-120000"], "Yedek \xEF\xBF\xBD sonu");
        EXPECT_EQ(reasons["20250102-120000"], std::string(SettingsBackup::maxReasonBytes, 'x') + "… (1000 bytes)");
        EXPECT_NO_THROW((void)list.dump()) << "the strict encoder throws on bytes that are not UTF-8";
    }

    TEST_F(SettingsBackupTest, HostileBackupFilesAreRefusedAndChangeNothing)
    {
        // libplist's own recursion ends in a crash well before this depth.
        std::vector<std::vector<uint32_t>> chain(SettingsBackup::maxBackupValues);
        for (uint32_t i = 0; i + 1 < chain.size(); ++i)
            chain[i] = {i + 1};
        // Forty arrays, each naming the next one twice: expanding every reference would reach 2^39
        // leaves, so the count of values must stop it.
        std::vector<std::vector<uint32_t>> doubling(40);
        for (uint32_t i = 0; i + 1 < doubling.size(); ++i)
            doubling[i] = {i + 1, i + 1};
        // Exactly maxBackupValues booleans; together with the dictionary and the array, the total
        // passes the value limit.
        std::string manyValues = "<plist><dict><key>a</key><array>";
        for (size_t i = 0; i < SettingsBackup::maxBackupValues; ++i)
            manyValues += "<true/>";
        manyValues += "</array></dict></plist>";
        // libplist skips a quoted '>' inside a tag: each of these opens an
        // array that a reader of tags alone would see closed again.
        std::string hiddenNesting = "<plist><dict><key>a</key>";
        // Twenty thousand of these give a depth that only a tag-aware reader sees, and the size
        // limit refuses it.
        for (int i = 0; i < 20'000; ++i)
            hiddenNesting += "<array x=\"></array>\">";
        struct Case {
            const char* name;
            std::string bytes;
            const char* code; // of `decode`
        };
        // At maxBackupContainers levels the depth check fires, while at 200,000 levels the size
        // check fires first; a self-reference or a dangling reference is malformed.
        const std::vector<Case> cases {
            {"not a property list", "not a property list", "plist.malformed"},
            {"JSON", R"({"clipboardLimit": 25})", "plist.malformed"},
            {"an array", "<plist><array/></plist>", "backup.notDictionary"},
            {"too large", std::string(SettingsBackup::maxBackupBytes + 1, ' '), "backup.tooLarge"},
            {"too many values", manyValues, "plist.tooLarge"},
            {"XML nested one level too deep", nestedXml(SettingsBackup::maxBackupDepth + 1), "plist.depth"},
            {"XML nested as deep as its count of arrays allows", nestedXml(SettingsBackup::maxBackupContainers),
             "plist.depth"},
            {"XML nested 200,000 levels deep", nestedXml(200'000), "plist.tooLarge"},
            {"XML nesting hidden in quoted attributes", hiddenNesting, "plist.tooLarge"},
            {"XML with tags out of order", "<plist><dict></array></dict></plist>", "plist.malformed"},
            {"binary nested 100,000 levels deep", binaryArrays(chain), "plist.depth"},
            {"binary naming each object twice", binaryArrays(doubling), "plist.tooLarge"},
            {"binary array holding itself", binaryArrays({{0}}), "plist.malformed"},
            {"binary reference to no object", binaryArrays({{7}}), "plist.malformed"},
            {"binary cut short", binaryArrays({{1}, {}}).substr(0, 20), "plist.malformed"},
        };
        // Set so that each refused restore can be seen to leave the domain as it was.
        defaults().set("clipboardLimit", 50);
        const std::string id = "20250101-120000";
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            // decode reports the specific reason, while restoreAndRelaunch below reports each of
            // these as noSuchFile.
            const auto decoded = SettingsBackup::decode(c.bytes);
            ASSERT_FALSE(decoded);
            EXPECT_EQ(decoded.error().code, c.code);

            // Every case overwrites the same id, so only this one file is ever in the folder.
            test::writeFile(backups.folder() / (id + ".plist"), c.bytes);
            const auto result = backups.restoreAndRelaunch(id);
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error().code, SettingsBackup::noSuchFile);
            const auto items = backups.list();
            ASSERT_EQ(items.size(), 1u) << "no safety backup is made";
            // The refused file still lists, with the default reason.
            EXPECT_EQ(items[0].reason, "Günlük yedek");
        }
        // No backup was made, so the last-backup date was never written, no script ran and no quit
        // was requested.
        EXPECT_FALSE(defaults().has(SettingsBackup::lastBackupKey));
        EXPECT_EQ(defaults().integer("clipboardLimit"), 50);
        EXPECT_TRUE(mac->shell().started().empty());
        EXPECT_EQ(mac->application().terminateRequests(), 0);

        // At the limits, both forms still read.
        for (const auto& bytes :
             {nestedXml(SettingsBackup::maxBackupDepth),
              base::toBinaryPlist(base::Dictionary {{"a", nestedValue(SettingsBackup::maxBackupDepth)}})}) {
            // Both the XML and the binary form at exactly maxBackupDepth decode to the same
            // dictionary.
            const auto decoded = SettingsBackup::decode(bytes);
            ASSERT_TRUE(decoded) << decoded.error().message;
            EXPECT_EQ(decoded->settings, (base::Dictionary {{"a", nestedValue(SettingsBackup::maxBackupDepth)}}));
        }
    }

    TEST_F(SettingsBackupTest, TwoBackupsInOneSecondShareTheirId)
    {
        defaults().set("clipboardLimit", 25);
        // With no clock advance between them, both backups get the same id. The second file
        // replaces the first, reason and settings alike.
        const auto first = backups.make("Günlük yedek");
        defaults().set("clipboardLimit", 50);
        const auto second = backups.make("Sıfırlamadan önce");
        ASSERT_TRUE(first && second);
        EXPECT_EQ(*first, *second);
        const auto items = backups.list();
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].reason, "Sıfırlamadan önce");
        EXPECT_EQ(readDictionary(backups.folder() / (*first + ".plist"))["clipboardLimit"], base::Value(50));
    }

    TEST_F(SettingsBackupTest, ResetKeepsWhatIsNotASetting)
    {
        // Keys that a reset keeps: install, support and tour state, snooze and scan dates, and
        // keys with the SU, NSWindow, Apple and com.apple prefixes.
        const base::Dictionary kept {
            {"irvoInstallID", "0123456789abcdef0123456789abcdef"},
            {"supportPinnedVersion", "1.5.2"},
            {"introTourSeen", true},
            {"permissionsSnoozedUntil", now()},
            {"crashReportsLastScan", now()},
            {"systemCommandTabDisabled", true},
            {"SUEnableAutomaticChecks", false},
            {"NSWindow Frame main", "0 0 800 600"},
            {"AppleLanguages", base::Array {"tr"}},
            {"com.apple.some", 1},
        };
        for (const auto& [key, value] : kept)
            defaults().set(key, value);
        defaults().set("clipboardLimit", 25);
        defaults().set("showMenuBar", false);
        // "Su" does not match the kept "SU" prefix, so it counts as a setting and is dropped.
        defaults().set("Su", "lower case is a setting");

        // Relaunching with an empty dictionary hands off the kept keys alone, which is what a
        // reset does.
        ASSERT_TRUE(backups.relaunch({}));

        EXPECT_EQ(handOff(), kept);
        EXPECT_EQ(mac->application().terminateRequests(), 1);
        const auto& start = mac->shell().started().at(0);
        EXPECT_EQ(start.script.size(), 177u);
        // The script polls every 0.2 s while the app's pid ($1) is alive, then deletes the domain
        // ($2), imports the hand-off ($3), opens the app ($4) and removes the temporary folder
        // ($5).
        EXPECT_EQ(
            start.script,
            "while /bin/kill -0 \"$1\" 2>/dev/null; do /bin/sleep 0.2; done\n"
            "/usr/bin/defaults delete \"$2\" >/dev/null 2>&1\n"
            "/usr/bin/defaults import \"$2\" \"$3\"\n"
            "/usr/bin/open \"$4\"\n"
            "/bin/rm -rf \"$5\"");
        const auto folder = std::filesystem::path(start.arguments.at(5));
        // Argument 0 fills $0, so positions 1 to 5 line up with $1 to $5 above.
        EXPECT_EQ(
            start.arguments,
            (std::vector<std::string> {
                "irvo-settings", std::to_string(mac->workspace().ownPID()), "app.irvo",
                (folder / "settings.plist").string(), "/Applications/Irvo.app", folder.string()}));
        EXPECT_EQ(folder.parent_path(), mac->files().folder(platform::Files::Folder::temporary));
        const auto name = folder.filename().string();
        // The folder name is the 14-character prefix followed by 36 upper-case characters.
        ASSERT_EQ(name.size(), 14u + 36u);
        EXPECT_TRUE(name.starts_with("irvo-settings-"));
        EXPECT_EQ(name.substr(14), base::uppercased(name.substr(14)));
    }

    TEST_F(SettingsBackupTest, RestorePassesOnlySettingsAndBacksUpFirst)
    {
        defaults().set("irvoInstallID", "0123456789abcdef0123456789abcdef");
        defaults().set("clipboardLimit", 50);
        defaults().set("showMenuBar", false);
        std::filesystem::create_directories(backups.folder());
        // The backup carries its own install ID; the hand-off must keep the current one.
        test::writeFile(
            backups.folder() / "20250101-120000.plist",
            base::toXmlPlist(base::Dictionary {
                {"clipboardLimit", 25},
                {"maxBoost", 2.0},
                {"irvoInstallID", "ffffffffffffffffffffffffffffffff"},
                {"_reason", "Günlük yedek"}}));
        // Dated now, and an hour passes after it, so restore's safety backup is the newer of the
        // two.
        std::filesystem::last_write_time(
            backups.folder() / "20250101-120000.plist", std::chrono::file_clock::from_sys(now()));
        advance(3600);

        ASSERT_TRUE(backups.restoreAndRelaunch("20250101-120000"));

        // The hand-off keeps the current kept keys (the install ID and the last-backup date just
        // written) and adds the backup's settings. The backup's _reason and install ID are
        // dropped, and showMenuBar, which the backup lacks, is gone.
        EXPECT_EQ(
            handOff(),
            (base::Dictionary {
                {"irvoInstallID", "0123456789abcdef0123456789abcdef"},
                {SettingsBackup::lastBackupKey, now()},
                {"clipboardLimit", 25},
                {"maxBoost", 2.0}}));
        const auto items = backups.list();
        ASSERT_EQ(items.size(), 2u);
        EXPECT_EQ(items[0].reason, "Yedeğe dönmeden önce");
        // The safety backup holds the settings as they were before the restore.
        EXPECT_EQ(
            readDictionary(backups.folder() / (items[0].id + ".plist")),
            (base::Dictionary {{"clipboardLimit", 50}, {"showMenuBar", false}, {"_reason", "Yedeğe dönmeden önce"}}));
        EXPECT_EQ(mac->application().terminateRequests(), 1);
    }

    TEST_F(SettingsBackupTest, FailuresChangeNothing)
    {
        defaults().set("clipboardLimit", 50);
        std::filesystem::create_directories(backups.folder());
        // A valid backup named for a day ago.
        const auto good = backups.idFor(now() - 24h);
        test::writeFile(backups.folder() / (good + ".plist"), base::toXmlPlist(base::Dictionary {{"a", 1}}));
        test::writeFile(backups.folder() / "20250101-120001.plist", "<plist><array/></plist>");

        // Path tricks around a valid id, an empty id, an id with no file, an id whose file holds
        // an array, and an id with one digit too many. Each reports noSuchFile.
        for (const auto& bad : std::vector<std::string> {
                 "../" + good, good + "/..", "x/" + good, "..", "", "20250101-120000", "20250101-120001",
                 "20250101-1200000"}) {
            SCOPED_TRACE(bad);
            const auto result = backups.restoreAndRelaunch(bad);
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error().code, SettingsBackup::noSuchFile);
        }
        // Nothing was made: the folder still holds the two files written above.
        EXPECT_EQ(backups.list().size(), 2u);

        // The safety backup cannot be written: its name is taken by a folder.
        const auto blocked = backups.folder() / (backups.idFor(now()) + ".plist");
        std::filesystem::create_directories(blocked / "inside");
        auto result = backups.restoreAndRelaunch(good);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().code, SettingsBackup::safetyBackupFailed);
        // Restore stops before the hand-off, so not even the last-backup date is written.
        EXPECT_FALSE(defaults().has(SettingsBackup::lastBackupKey));

        // The shell cannot start: the hand-off stays, the app keeps running.
        mac->shell().setStartFails(true);
        result = backups.relaunch({});
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().code, "process.spawn");
        EXPECT_TRUE(mac->shell().started().empty());
        EXPECT_EQ(mac->application().terminateRequests(), 0);
        EXPECT_EQ(defaults().integer("clipboardLimit"), 50);
    }

    // The relaunch for real: /bin/sh waits for a stand-in of the app's process,
    // then the stand-in tools put the hand-off in place of the domain.
    TEST_F(SettingsBackupTest, ScriptSwapsTheDomainOnceTheAppHasEnded)
    {
        defaults().set("irvoInstallID", "0123456789abcdef0123456789abcdef");
        defaults().set("clipboardLimit", 50);
        mac->flush();

        // A real sleep process stands in for the app, so the script's `kill -0` loop has a live
        // pid to wait on.
        pid_t app = 0;
        const char* argv[] = {"sleep", "30", nullptr};
        ASSERT_EQ(posix_spawn(&app, "/bin/sleep", nullptr, nullptr, const_cast<char**>(argv), nullptr), 0);
        mac->shell().setRunsScripts(true);
        // The shell substitutes the sleep's pid for the app's own, so $1 names a process that is
        // really running.
        mac->shell().mapProcess(mac->workspace().ownPID(), app);

        ASSERT_TRUE(backups.relaunch({{"clipboardLimit", 25}}));
        const auto folder = std::filesystem::path(mac->shell().started().at(0).arguments.at(5));
        // The hand-off as written, before the domain changes again.
        const auto expected = test::readFile(folder / "settings.plist");
        // Written as the app quits: the script puts the hand-off over it.
        defaults().set("clipboardLimit", 100);
        mac->flush();

        ::kill(app, SIGTERM);
        int status = 0;
        ::waitpid(app, &status, 0);
        ASSERT_TRUE(mac->shell().waitForScripts(10));

        const auto domainFile = mac->files().folder(platform::Files::Folder::preferences) / "app.irvo.plist";
        // The domain file now matches the hand-off byte for byte; the 100 written in the meantime
        // is gone.
        EXPECT_EQ(test::readFile(domainFile), expected);
        EXPECT_EQ(mac->shell().opened(), std::vector<std::string> {"/Applications/Irvo.app"});
        // The script's last step removed the temporary folder.
        EXPECT_FALSE(std::filesystem::exists(folder));

        // What the next start reads.
        base::Defaults next(loop(), domainFile, "app.irvo");
        // A fresh Defaults on the domain file reads what the next start would.
        EXPECT_EQ(next.integer("clipboardLimit"), 25);
        EXPECT_EQ(next.string("irvoInstallID"), "0123456789abcdef0123456789abcdef");
    }

} // namespace

} // namespace irvo
