/*
 * Tests a watcher over the simulated Mac's Downloads folder that reports items still arriving
 * through onActive and finished items through onFinished. The fixture makes a fresh watcher on
 * each watch() call and appends every callback to the active and finished vectors. It drives time
 * in two ways: settle() delivers pending file events and runs the scans they start, while rescan()
 * advances the clock in the watcher's own rescan steps. An item is reported finished only after a
 * later rescan sees its size unchanged, so most tests settle and then rescan. The static helpers
 * for Safari progress lists and quarantine attributes are tested directly.
 */
#include "island/DownloadsWatcher.h"
#include "base/FileURL.h"
#include "support/MacFixture.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace irvo;
using Browser = sim::SimDownloads::Browser;
using Item = DownloadsWatcher::Item;

namespace {

class DownloadsWatcherTest : public test::MacFixture {
protected:
    // One recorded onFinished call. The defaulted equality lets a test compare the whole recorded
    // vector at once.
    struct Finished {
        std::string url;
        bool airdrop = false;
        bool operator==(const Finished&) const = default;
    };

    sim::SimDownloads& downloads() { return mac->downloads(); }
    std::filesystem::path folder() { return downloads().folder(); }
    // The file URL string of a name in the Downloads folder, in the form Item and onFinished
    // carry.
    std::string url(const std::string& name) { return base::fileURLString(folder() / name); }

    DownloadsWatcher& watch()
    {
        // Replacing the watcher destroys any earlier one, so each case that calls watch() starts
        // with no known files. The recordings are not cleared here, so a loop over cases has to
        // clear them itself.
        watcher = std::make_unique<DownloadsWatcher>(mac->platform());
        watcher->onActive = [this](const std::optional<Item>& item) { active.push_back(item); };
        watcher->onFinished = [this](const std::string& u, bool airdrop) { finished.push_back({u, airdrop}); };
        return *watcher;
    }
    // Delivers the file events noted so far and runs the scans they start.
    void settle()
    {
        mac->fileEvents().drain();
        mac->runUntilIdle();
    }
    // The rescans of `seconds`, in their 0.5 s steps.
    void rescan(double seconds = DownloadsWatcher::rescanInterval)
    {
        // The 1e-9 slack keeps floating-point sums from adding a step. With 0.5 s steps, rescan(1)
        // advances at t = 0 and t = 0.5 and then stops at t = 1.
        for (double t = 0; t < seconds - 1e-9; t += DownloadsWatcher::rescanInterval)
            advance(DownloadsWatcher::rescanInterval);
    }

    std::unique_ptr<DownloadsWatcher> watcher;
    std::vector<std::optional<Item>> active;
    std::vector<Finished> finished;
};

}

// Runs once per browser. In each case a partial download is active, then finished, and is reported
// once.
TEST_F(DownloadsWatcherTest, BrowserDownloadIsInProgressThenFinishesOnceItsSizeHolds)
{
    struct Case {
        Browser browser;
        // Only Safari's case expects a fraction (400 of 1000 bytes). Chrome and Firefox give none.
        std::optional<double> fraction; // at 40 %
        const char* agent;
    };
    for (const Case& c :
         {Case {Browser::safari, 0.4, "Safari"}, Case {Browser::chrome, std::nullopt, "Chrome"},
          Case {Browser::firefox, std::nullopt, "Firefox"}}) {
        SCOPED_TRACE(c.agent);
        // watch() does not clear the recordings, so the previous case's calls are removed here.
        active.clear(), finished.clear();
        watch();
        ASSERT_TRUE(downloads().startDownload("report.pdf", 1000, c.browser));
        ASSERT_TRUE(downloads().progress("report.pdf", 400));
        settle();
        ASSERT_FALSE(active.empty());
        // The item's fields are the name, the URL, the AirDrop flag (false here) and the fraction.
        EXPECT_EQ(active.back(), (Item {"report.pdf", url("report.pdf"), false, c.fraction}));
        EXPECT_TRUE(watcher->isRescanning());

        // Each change of progress is told again, by the rescan alone.
        downloads().progress("report.pdf", 600);
        // No settle follows the progress change, so only a rescan can notice it. Safari's new
        // fraction of 0.6 is reported once. The other browsers have no fraction to change, so
        // nothing new is told.
        const size_t told = active.size();
        rescan();
        if (c.fraction) {
            ASSERT_EQ(active.size(), told + 1);
            EXPECT_EQ(active.back()->fraction, 0.6);
        } else {
            EXPECT_EQ(active.size(), told);
        }

        ASSERT_TRUE(downloads().finishDownload("report.pdf"));
        settle();
        EXPECT_EQ(active.back(), std::nullopt);
        EXPECT_TRUE(finished.empty()); // the first scan only records the size
        // This rescan sees the size recorded by the earlier scan unchanged, so the download is
        // reported finished and the rescans stop.
        rescan();
        EXPECT_EQ(finished, (std::vector<Finished> {{url("report.pdf"), false}}));
        EXPECT_FALSE(watcher->isRescanning());
        // The quarantine attribute left by each simulated browser names that browser as its agent.
        EXPECT_EQ(DownloadsWatcher::quarantineAgent(mac->extendedAttributes(), folder() / "report.pdf"), c.agent);

        // Two more seconds of rescans must not report the file again. It is then removed so the
        // next case can download report.pdf afresh.
        rescan(2);
        EXPECT_EQ(finished.size(), 1u);
        downloads().remove("report.pdf");
        settle();
    }
}

// An AirDrop item stays active while its size keeps changing between rescans.
TEST_F(DownloadsWatcherTest, AirDropIsInProgressWhileItGrows)
{
    watch();
    downloads().startAirDrop("IMG_1.HEIC", 100);
    settle();
    const Item receiving {"IMG_1.HEIC", url("IMG_1.HEIC"), true, std::nullopt};
    EXPECT_EQ(active, (std::vector<std::optional<Item>> {receiving}));
    // It grows between every two rescans, as a transfer does (no file
    // events, or their scans would see the same size twice).
    for (int i = 2; i <= 4; ++i) {
        // The file grows to 200, 300 and 400 bytes, with one rescan after each size.
        std::filesystem::resize_file(folder() / "IMG_1.HEIC", 100 * i);
        rescan();
    }
    EXPECT_TRUE(finished.empty());
    EXPECT_EQ(active.size(), 1u); // the same item is not told twice
    // This is the first rescan to find 400 bytes again, so the transfer finishes as an AirDrop and
    // the active item is cleared.
    rescan();
    EXPECT_EQ(finished, (std::vector<Finished> {{url("IMG_1.HEIC"), true}}));
    EXPECT_EQ(active.back(), std::nullopt);
}

// A file copied in locally carries no quarantine. A quarantined but empty AirDrop is not reported
// either.
TEST_F(DownloadsWatcherTest, FilesNotFromOutsideOrStillEmptyAreNeverReported)
{
    watch();
    downloads().copyIn("notes.txt", 50); // copied locally: no quarantine
    downloads().startAirDrop("empty.bin", 0);
    settle();
    rescan(3);
    EXPECT_TRUE(finished.empty());
    // The quarantined empty file keeps the rescans going while it is there.
    EXPECT_TRUE(watcher->isRescanning());
    downloads().remove("empty.bin");
    settle();
    EXPECT_FALSE(watcher->isRescanning());
    EXPECT_TRUE(finished.empty());
}

// Files already present at creation are known, but a partial download among them is reported at
// the first scan that an event triggers.
TEST_F(DownloadsWatcherTest, WhatIsThereAtCreationIsKnownButAPartialFileShowsAtTheFirstEvent)
{
    downloads().startAirDrop("old.zip", 10);
    downloads().startDownload("movie.mp4", 100, Browser::chrome);
    watch();
    mac->runUntilIdle();
    EXPECT_TRUE(active.empty()); // creating does not scan

    // Any file event starts a scan of the folder. other.txt is local, so only the partial
    // movie.mp4 is reported.
    downloads().copyIn("other.txt", 1);
    settle();
    EXPECT_EQ(active, (std::vector<std::optional<Item>> {Item {"movie.mp4", url("movie.mp4"), false, std::nullopt}}));
    downloads().finishDownload("movie.mp4");
    // rescan(1) gives two steps. The size seen at the first step holds at the second.
    rescan(1);
    EXPECT_EQ(finished, (std::vector<Finished> {{url("movie.mp4"), false}}));

    // A file that left and came back is new again.
    downloads().remove("old.zip");
    settle();
    downloads().startAirDrop("old.zip", 10);
    // old.zip was forgotten when it was removed, so its return is treated as a new AirDrop that
    // finishes once its size holds.
    rescan(1);
    EXPECT_EQ(finished.back(), (Finished {url("old.zip"), true}));
}

// A listing that fails must not change what the watcher knows, and the rescans keep trying.
TEST_F(DownloadsWatcherTest, AFailedListingChangesNothingAndIsTriedAgain)
{
    downloads().startAirDrop("old.zip", 10); // known from creation
    watch();
    downloads().startAirDrop("b.heic", 10);
    settle();
    ASSERT_EQ(active.size(), 1u);

    const auto away = mac->files().home() / "Downloads.away";
    // With the folder renamed away, every listing during the next rescans fails.
    std::filesystem::rename(folder(), away);
    rescan(2);
    EXPECT_EQ(active.size(), 1u); // nothing reported as gone
    EXPECT_TRUE(finished.empty());
    EXPECT_TRUE(watcher->isRescanning());

    std::filesystem::rename(away, folder());
    // Once the folder is restored, b.heic holds its size and finishes. old.zip, known from
    // creation, is not reported.
    rescan(1);
    // Only the file still arriving finishes; the old one stays known.
    EXPECT_EQ(finished, (std::vector<Finished> {{url("b.heic"), true}}));
}

TEST_F(DownloadsWatcherTest, SafariProgressListIsReadOnlyWhenSmallAndWellFormed)
{
    auto list = [](const std::string& total, const std::string& done) {
        // Builds a Safari progress list from the raw value elements for the total and the bytes so
        // far.
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
               "<key>DownloadEntryProgressTotalToLoad</key>"
            + total + "<key>DownloadEntryProgressBytesSoFar</key>" + done + "</dict></plist>";
    };
    struct Case {
        const char* what;
        std::string bytes;
        std::optional<double> fraction;
    };
    // Adding maxProgressList spaces to a valid list makes it too large to be read.
    const std::string padding(DownloadsWatcher::maxProgressList, ' ');
    // Worked values: 50 of 200 and 1 of 4 both give 0.25. 30 of 10 is capped to 1.0. A zero total,
    // a string-typed total, a missing key, a non-dictionary root and unreadable bytes all give no
    // fraction.
    const Case cases[] = {
        {"integers", list("<integer>200</integer>", "<integer>50</integer>"), 0.25},
        {"reals", list("<real>4</real>", "<real>1</real>"), 0.25},
        {"capped at one", list("<integer>10</integer>", "<integer>30</integer>"), 1.0},
        {"zero total", list("<integer>0</integer>", "<integer>0</integer>"), std::nullopt},
        {"text total", list("<string>10</string>", "<integer>1</integer>"), std::nullopt},
        {"missing key",
         "<plist version=\"1.0\"><dict><key>DownloadEntryProgressTotalToLoad</key><integer>10</integer></dict></plist>",
         std::nullopt},
        {"not a dictionary", "<plist version=\"1.0\"><array/></plist>", std::nullopt},
        {"garbage", "\x01\x02 not a list", std::nullopt},
        {"over 1 MiB", list("<integer>200</integer>", "<integer>50</integer>") + padding, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        downloads().startDownload("a.bin", 10);
        ASSERT_TRUE(downloads().writeProgressList("a.bin", c.bytes));
        EXPECT_EQ(DownloadsWatcher::safariFraction(downloads().partial("a.bin", Browser::safari)), c.fraction);
        // Cancelling removes the partial so the next case writes a fresh list.
        downloads().cancelDownload("a.bin");
    }
    // Only the "download" bundle has a list.
    EXPECT_EQ(DownloadsWatcher::safariFraction(folder() / "a.bin.part"), std::nullopt);
}

// The agent is read from the quarantine value split on ';' with empty pieces dropped. For example,
// "0083;;Safari;X" leaves 0083, Safari and X, so the agent is X. Fewer than three pieces gives
// none.
TEST_F(DownloadsWatcherTest, QuarantineAgentIsTheThirdNonEmptyField)
{
    auto& attributes = mac->extendedAttributes();
    struct Case {
        const char* value;
        std::optional<std::string> agent;
    };
    const Case cases[] = {
        {"0083;5f1e2d3c;Safari;4A6F", "Safari"},
        {"0081;5f1e2d3c;sharingd;", "sharingd"},
        {"0083;;Safari;X", "X"}, // empty pieces are dropped
        {"0083;5f1e2d3c", std::nullopt},
        {"", std::nullopt},
    };
    // The same values must give the same agents with keepBeside off and on.
    for (bool beside : {false, true}) {
        attributes.keepBeside(beside);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.value) + (beside ? " beside" : ""));
            downloads().copyIn("q.bin", 1);
            attributes.set(folder() / "q.bin", DownloadsWatcher::quarantineAttribute, c.value);
            EXPECT_EQ(DownloadsWatcher::quarantineAgent(attributes, folder() / "q.bin"), c.agent);
            downloads().remove("q.bin");
        }
    }
    // A file that does not exist gives no agent.
    EXPECT_EQ(DownloadsWatcher::quarantineAgent(attributes, folder() / "none.bin"), std::nullopt);
}

// After stop, neither file events nor rescans lead to any report.
TEST_F(DownloadsWatcherTest, StopEndsTheStreamAndTheRescans)
{
    watch();
    EXPECT_TRUE(watcher->isStreaming());
    downloads().startAirDrop("a.heic", 10);
    settle();
    watcher->stop();
    EXPECT_FALSE(watcher->isStreaming());
    EXPECT_FALSE(watcher->isRescanning());
    // No live file-event stream is left in the simulation once the watcher stops.
    EXPECT_EQ(mac->fileEvents().liveStreams(), 0u);
    rescan(2);
    downloads().startAirDrop("b.heic", 10);
    settle();
    // Only the AirDrop started before stop was ever told.
    EXPECT_EQ(active.size(), 1u);
    EXPECT_TRUE(finished.empty());
}
