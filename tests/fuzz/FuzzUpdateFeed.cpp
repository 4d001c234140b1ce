// The update feed: the input is the feed document of a check, read by the
// update framework's parser, then handed to the app's side as the framework
// hands a check's outcome over: the app's delegate (the support desk's pin,
// a critical update remembered, the log) chooses, and the app's update alert
// shows the offer, which is skipped or left for later.

#include "FuzzMac.h"

#include "appkit/Alert.h"
#include "base/Defaults.h"
#include "base/Text.h"
#include "base/Version.h"
#include "maintenance/UpdateAlert.h"
#include "maintenance/UpdateDelegate.h"
#include "platform/SoftwareUpdate.h"
#include "sim/SimSoftwareUpdate.h"
#include "support/SupportPin.h"

#include <cstdio>
#include <string>

namespace irvo::fuzz {

namespace fuzz_update_feed_detail {

    // The app's side of the framework, as the updater makes it. A check
    // fetches its feed over HTTPS at tens of milliseconds a request, so the
    // harness plays the framework's part of a check itself.
    class FeedWorld : public FuzzMac {
    public:
        FeedWorld()
        {
            mac->application().setInfoDictionaryValue("CFBundleShortVersionString", base::Value("1.6"));
            mac->application().setInfoDictionaryValue("CFBundleVersion", base::Value("42"));
        }

        std::shared_ptr<UpdateDelegate> delegate = std::make_shared<UpdateDelegate>(mac->platform());
        std::shared_ptr<UpdateAlert> alerts = std::make_shared<UpdateAlert>(mac->platform());
    };

    void run(std::string_view feed)
    {
        auto& w = world<FeedWorld>();
        w.endInput();
        auto& defaults = w.mac->defaults();
        // The input's length picks the state around the check, so that a
        // finding replays alike: no pin, the running version's, another's.
        const size_t mode = feed.size() % 4;
        defaults.remove(UpdateDelegate::pendingKey);
        if (mode >= 2)
            defaults.set(SupportPin::pinnedVersionKey, std::string(mode == 2 ? "1.6" : "1.5"));
        else
            defaults.remove(SupportPin::pinnedVersionKey);

        auto items = sim::SimSoftwareUpdate::parseFeed(feed);
        if (!items)
            return;
        (void)w.delegate->feedParameters(false);
        w.delegate->didFinishLoadingFeed();
        std::vector<platform::UpdateItem> newer;
        for (const auto& item : *items)
            if (base::compareVersions(item.version, "42") > 0)
                newer.push_back(item);
        auto best = w.delegate->bestValidUpdate(newer);
        if (!best)
            for (const auto& item : newer)
                if (!best || base::compareVersions(item.version, best->version) > 0)
                    best = item;
        if (best && !best->isEmpty()) {
            w.delegate->didFindValidUpdate(*best);
            w.alerts->showUpdateFound(*best, [&w, item = *best](platform::UpdateChoice choice) {
                w.delegate->userDidMakeChoice(choice, item);
            });
            // Skipped or left for later, never installed.
            if (auto* alert = w.alerts->shown()) {
                if (!base::isValidUTF8(alert->messageText) || !base::isValidUTF8(alert->informativeText)) {
                    std::fprintf(stderr, "the update alert shows text that is not UTF-8\n");
                    std::abort();
                }
                alert->pressButton(mode == 0 ? 1 : 2);
            }
        }
        w.loop().runUntilIdle();
    }

    std::string release(int i, const std::string& critical = "false")
    {
        return R"(<release version=")" + std::to_string(43 + i) + R"(" displayVersion="1.)" + std::to_string(7 + i)
            + R"(" critical=")" + critical + R"("><archive url="https://irvo.app/updates/Irvo-1.)"
            + std::to_string(7 + i) + R"(.zip" length="1024" signature="c2lnbmF0dXJl"/></release>)";
    }

} // namespace fuzz_update_feed_detail

} // namespace irvo::fuzz

using namespace irvo::fuzz::fuzz_update_feed_detail;

// Feeds past any reasonable size, made here rather than kept as files.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string many = "<updates>";
    for (int i = 0; i < 20'000; ++i)
        many += release(i, i % 2 ? "true" : "false");
    run(many + "</updates>");
    std::string deep = "<updates><release>";
    for (int i = 0; i < 200'000; ++i)
        deep += "<x>";
    run(deep);
    run("<updates>" + release(0) + "<release version=\"" + std::string(1 << 20, '9')
        + "\" displayVersion=\"9\" critical=\"true\"><archive url=\"https://irvo.app/u.zip\" length=\"1\" "
          "signature=\"c2ln\"/></release></updates>");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    run(irvo::fuzz::text(data, size));
    return 0;
}
