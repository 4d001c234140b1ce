/*
 * Exercises the notch island's transfer switch from end to end: the Downloads-folder permission
 * prompt, the one downloads watcher it starts, the live transfer activity, and the received banner
 * that follows a finished download or AirDrop. It also covers the seek switch's automation prompt.
 * Each test changes state and calls settle() so that file events, loop work and background
 * permission work finish. It then uses advance() on simulated time to cross the watcher's latency,
 * its rescan interval or the banner's timeout. The stored switch values under transfersKey and
 * seekKey are read back with the opposite default, so a match proves that a value was written.
 */
#include "base/Defaults.h"
#include "base/FileURL.h"
#include "island/DownloadsWatcher.h"
#include "island/IslandFixture.h"
#include "island/IslandPermissions.h"

using namespace irvo;
using namespace irvo::test;
using Kind = sim::SimPrivacy::Kind;
using Transfer = NotchIsland::Transfer;
using Live = NotchIsland::Live;

namespace {

class TransferTest : public IslandFixture {
protected:
    // Lets the permission tasks and the reset tool run their course.
    void settle()
    {
        // Each pass drains file events before running the loop, and the background wait may post
        // more work; three passes and a last idle run let such chains finish before a test checks
        // state.
        for (int i = 0; i < 3; ++i) {
            mac->fileEvents().drain();
            mac->runUntilIdle();
            IslandPermissions::waitForBackgroundWork();
        }
        mac->runUntilIdle();
    }
    // The file URL string of a name in the simulated Downloads folder, in the form that a Transfer
    // and the banner carry.
    std::string url(const std::string& name) { return base::fileURLString(mac->downloads().folder() / name); }
    const island::Banner::Received* received()
    {
        const auto& banner = island().banner();
        // Null when there is no banner, or when the banner holds another alternative of its kind
        // variant.
        return banner ? std::get_if<island::Banner::Received>(&banner->kind) : nullptr;
    }
    // Transfers on, with the folder already granted.
    void transfersOn()
    {
        // The grant comes first, so switching on finds the folder allowed; the assertion stops the
        // test if no watcher was started.
        mac->privacy().setDownloadsFolder(true);
        island().setTransfers(true);
        settle();
        ASSERT_TRUE(island().downloads());
    }
};

}

TEST_F(TransferTest, SwitchingOnAsksOnceAndStartsOneWatcher)
{
    auto& privacy = mac->privacy();
    island().setTransfers(true);
    island().setTransfers(true); // a second click while the prompt is up
    settle();
    // While the prompt is pending, the switch reads off and the island reports that it is asking.
    EXPECT_FALSE(island().transfersEnabled());
    EXPECT_TRUE(island().isAskingForTransfers());
    // The answer must reach a pending prompt; ASSERT stops the test here if none was shown.
    ASSERT_TRUE(privacy.answer(Kind::downloadsFolder, true));
    settle();
    EXPECT_TRUE(island().transfersEnabled());
    // Two clicks produce one prompt and one event stream.
    EXPECT_EQ(privacy.prompts(), std::vector<Kind> {Kind::downloadsFolder});
    EXPECT_EQ(mac->fileEvents().liveStreams(), 1u);
    // Read with false as the default, so true proves that the value was stored.
    EXPECT_EQ(mac->defaults().boolValue(NotchIsland::transfersKey, false), true);

    // Already on: asking again keeps the one watcher.
    auto* watcher = island().downloads();
    island().setTransfers(true);
    settle();
    // The same watcher pointer, not a replacement.
    EXPECT_EQ(island().downloads(), watcher);
    EXPECT_EQ(mac->fileEvents().liveStreams(), 1u);
}

TEST_F(TransferTest, AnAnswerAfterSwitchingOffIsDropped)
{
    auto& privacy = mac->privacy();
    island().setTransfers(true);
    settle();
    // Switching off ends the pending request before the prompt is answered, so the grant below
    // changes nothing.
    island().setTransfers(false);
    EXPECT_FALSE(island().isAskingForTransfers());
    privacy.answer(Kind::downloadsFolder, true);
    settle();
    EXPECT_FALSE(island().transfersEnabled());
    EXPECT_FALSE(island().downloads());
    // Read with true as the default, so false proves that off was stored.
    EXPECT_EQ(mac->defaults().boolValue(NotchIsland::transfersKey, true), false);

    // A refusal leaves it off, without a watcher.
    privacy.setDownloadsFolder(false);
    // With the folder refused and prompts answered no automatically, switching on ends without a
    // watcher and without an asking state.
    privacy.setAutoAnswer(Kind::downloadsFolder, false);
    island().setTransfers(true);
    settle();
    EXPECT_FALSE(island().transfersEnabled());
    EXPECT_FALSE(island().downloads());
    EXPECT_FALSE(island().isAskingForTransfers());
}

TEST_F(TransferTest, ADownloadShowsItsProgressThenTheReceivedBanner)
{
    transfersOn();
    auto& downloads = mac->downloads();
    // 400 of 1000 bytes gives the fraction 0.4; false marks the transfer as not an AirDrop.
    downloads.startDownload("report.pdf", 1000);
    downloads.progress("report.pdf", 400);
    settle();
    EXPECT_EQ(island().transfer.peek(), (Transfer {"report.pdf", url("report.pdf"), false, 0.4}));
    EXPECT_EQ(island().activities(), std::vector<Live> {Live::transfer()});

    // Expanded before the download finishes, so the last check shows that the finished transfer
    // collapses it.
    island().toggleExpanded(Live::transfer());
    downloads.finishDownload("report.pdf");
    // After the watcher's latency the transfer is gone, yet the banner waits for the next rescan.
    advance(DownloadsWatcher::latency);
    EXPECT_EQ(island().transfer.peek(), std::nullopt);
    EXPECT_FALSE(island().banner());
    advance(DownloadsWatcher::rescanInterval);
    ASSERT_TRUE(received());
    EXPECT_EQ(*received(), (island::Banner::Received {"report.pdf", url("report.pdf"), false}));
    EXPECT_EQ(island().expanded.peek(), std::nullopt);

    // Tapping the banner opens the received file's URL.
    island().tapBanner();
    EXPECT_EQ(mac->workspace().openedURLs().back(), url("report.pdf"));
}

TEST_F(TransferTest, AnAirDropEndsWithItsBannerForFiveSeconds)
{
    transfersOn();
    mac->downloads().startAirDrop("IMG_7.HEIC", 500);
    settle();
    // An AirDrop carries no fraction, so its progress is nullopt.
    EXPECT_EQ(island().transfer.peek(), (Transfer {"IMG_7.HEIC", url("IMG_7.HEIC"), true, std::nullopt}));
    advance(DownloadsWatcher::rescanInterval);
    ASSERT_TRUE(received());
    EXPECT_TRUE(received()->airdrop);
    // The banner is still up 0.1 s before receivedBannerSeconds and gone 0.1 s after.
    advance(NotchIsland::receivedBannerSeconds - 0.1);
    EXPECT_TRUE(received());
    advance(0.2);
    EXPECT_FALSE(island().banner());
}

TEST_F(TransferTest, ACancelledDownloadCollapsesWithoutABanner)
{
    transfersOn();
    mac->downloads().startDownload("big.iso", 100, sim::SimDownloads::Browser::chrome);
    settle();
    island().toggleExpanded(Live::transfer());
    // A cancel clears the transfer and its expansion; even two seconds later no banner appears.
    mac->downloads().cancelDownload("big.iso");
    settle();
    advance(2);
    EXPECT_EQ(island().transfer.peek(), std::nullopt);
    EXPECT_EQ(island().expanded.peek(), std::nullopt);
    EXPECT_FALSE(island().banner());
}

TEST_F(TransferTest, SwitchingOffDuringADownloadDropsItAtOnce)
{
    transfersOn();
    mac->downloads().startDownload("report.pdf", 1000);
    settle();
    ASSERT_TRUE(island().transfer.peek());
    // No settle here: switching off clears the transfer and the watcher synchronously.
    island().setTransfers(false);
    EXPECT_EQ(island().transfer.peek(), std::nullopt);
    EXPECT_FALSE(island().downloads());
    mac->downloads().finishDownload("report.pdf");
    settle();
    advance(2);
    EXPECT_FALSE(island().banner());
    // Zero live streams: the watcher's file-event stream closed along with it.
    EXPECT_EQ(mac->fileEvents().liveStreams(), 0u);
}

TEST_F(TransferTest, TransfersOnAtLaunchWatchFromAttach)
{
    mac->privacy().setDownloadsFolder(true);
    mac->defaults().set(NotchIsland::transfersKey, true);
    // The stored key and the grant make the switch read on without any call to setTransfers.
    EXPECT_TRUE(island().transfersEnabled());
    EXPECT_FALSE(island().downloads()); // the watcher waits for the launch to finish
}

TEST_F(TransferTest, DemoTransfersStepEveryFifthOfASecond)
{
    for (bool airdrop : {true, false}) {
        SCOPED_TRACE(airdrop);
        // The demo starts at fraction 0.0 on the Downloads folder's URL, with no watcher.
        island().simulateTransfer(airdrop);
        const auto folderURL = base::fileURLString(mac->downloads().folder());
        EXPECT_EQ(
            island().transfer.peek(), (Transfer {airdrop ? "IMG_2048.HEIC" : "Irvo.dmg", folderURL, airdrop, 0.0}));
        for (int step = 1; step < NotchIsland::demoSteps; ++step) {
            advance(NotchIsland::demoStep);
            ASSERT_TRUE(island().transfer.peek());
            // Each demoStep adds 0.05; the step that would complete the last one clears the
            // transfer and shows the banner instead.
            EXPECT_DOUBLE_EQ(*island().transfer.peek()->fraction, step * 0.05);
        }
        advance(NotchIsland::demoStep);
        EXPECT_EQ(island().transfer.peek(), std::nullopt);
        ASSERT_TRUE(received());
        EXPECT_EQ(received()->airdrop, airdrop);
        island().tapBanner();
        // The demo's banner opens the folder URL, not a file.
        EXPECT_EQ(mac->workspace().openedURLs().back(), folderURL);
    }
    EXPECT_FALSE(island().transfersEnabled()); // the demo needs no switch
}

TEST_F(TransferTest, SeekSwitchFollowsTheAutomationAnswer)
{
    auto& privacy = mac->privacy();
    static constexpr const char* spotify = NotchIsland::seekPlayer;
    // Automation is refused and answered no automatically, so enabling seek fails; the extra
    // advance and settle let any late result arrive before the checks.
    privacy.setAutomation(spotify, false);
    privacy.setAutoAnswer(Kind::automation, false);
    island().setSeek(true);
    settle();
    advance(2);
    settle();
    EXPECT_FALSE(island().seekEnabled());
    // Read with true as the default, so false shows that the refusal stored off.
    EXPECT_EQ(mac->defaults().boolValue(NotchIsland::seekKey, true), false);

    // Switched off while asking: the late grant is dropped, and off is stored at once.
    privacy.setAutoAnswer(Kind::automation, std::nullopt);
    // Both are cleared to nullopt, so the next request stays pending for a manual answer.
    privacy.setAutomation(spotify, std::nullopt);
    island().setSeek(true);
    settle();
    ASSERT_TRUE(privacy.hasPendingPrompt(Kind::automation));
    island().setSeek(false);
    // Off is written before the prompt is answered.
    EXPECT_EQ(mac->defaults().boolValue(NotchIsland::seekKey, true), false);
    privacy.answer(Kind::automation, true);
    settle();
    EXPECT_FALSE(island().seekEnabled());

    // With automation now answered yes, switching on again enables seek.
    island().setSeek(true);
    settle();
    EXPECT_TRUE(island().seekEnabled());
}
