/*
 * Registers the "island" script verb, which pins an app, shows or dismisses a banner, or asserts
 * that a media track is shown on the NotchIsland. banner turns the arguments into a Banner::Kind
 * and serves both to validate them and to build what gets shown. The run handler repeats check
 * itself before indexing the arguments. A failed check returns one usage message naming every
 * form.
 */
#include "host/IslandVerbs.h"

#include "app/Localization.h"
#include "island/NotchIsland.h"
#include "media/MediaPlayer.h"
#include "sim/Script.h"

#include <charconv>

namespace irvo::host {

namespace island_verbs_detail {
    using Args = std::vector<std::string>;

    // Only a whole decimal integer from 0 to 100 is accepted. "50" gives 50. "50%" fails because
    // from_chars stops before the sign, and "-1" and "101" fail the range check.
    std::optional<int> percent(const std::string& s)
    {
        int v = 0;
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        if (ec != std::errc() || end != s.data() + s.size() || v < 0 || v > 100)
            return std::nullopt;
        return v;
    }

    // An empty range counts as valid, which is how "airpods NAME" with no levels passes.
    bool percents(const Args& a, size_t from)
    {
        for (size_t i = from; i < a.size(); ++i)
            if (!percent(a[i]))
                return false;
        return true;
    }

    // The banner a command describes; an error names what the kind takes.
    base::Result<island::Banner::Kind> banner(const Args& a)
    {
        using B = island::Banner;
        // A missing kind becomes empty, matches no branch below and ends in the usage error.
        const std::string kind = a.size() > 1 ? a[1] : "";
        const size_t n = a.size();
        // An argument count of 3 is the name alone, 5 adds the left and right levels, and 6 adds
        // the case; 4 is rejected. Each level takes its label by position minus 3, so there are at
        // most three.
        if (kind == "airpods" && (n == 3 || n == 5 || n == 6) && percents(a, 3)) {
            B::Airpods pods {a[2], "airpodspro", {}};
            const char* labels[] = {"Sol", "Sağ", "Kutu"};
            for (size_t i = 3; i < n; ++i)
                pods.levels.push_back({L(labels[i - 3]), *percent(a[i])});
            return B::Kind(pods);
        }
        if (kind == "charging" && n == 3 && percents(a, 2))
            return B::Kind(B::Charging {*percent(a[2])});
        if (kind == "copied" && n == 3)
            return B::Kind(B::Copied {a[2]});
        if (kind == "keepawake" && n == 4 && (a[2] == "on" || a[2] == "off"))
            return B::Kind(B::KeepAwake {a[2] == "on", a[3]});
        // The file URL is built from the given name under a fixed Downloads folder. The trailing
        // "airdrop" word sets the third field.
        if (kind == "received" && (n == 3 || (n == 4 && a[3] == "airdrop")))
            return B::Kind(B::Received {a[2], "file:///Users/irvo/Downloads/" + a[2], n == 4});
        if (kind == "alarm" && (n == 3 || (n == 4 && a[3] == "ringing")))
            return B::Kind(B::Alarm {a[2], n == 4});
        return base::fail(
            "script.argument",
            "island banner takes airpods \"NAME\" [L R [CASE]], charging PERCENT, copied \"TEXT\", "
            "keepawake on|off \"DETAIL\", received \"NAME\" [airdrop] or alarm \"TEXT\" [ringing]");
    }

    base::Result<void> check(const Args& a)
    {
        if (a.size() == 2 && a[0] == "pin")
            return {};
        if (a.size() == 1 && a[0] == "dismiss")
            return {};
        if (a.size() == 3 && a[0] == "expect" && a[1] == "media")
            return {};
        if (!a.empty() && a[0] == "banner") {
            // A bad banner is reported with banner's own message, which lists what each kind
            // takes.
            if (auto b = banner(a); !b)
                return std::unexpected(b.error());
            return {};
        }
        return base::fail("script.argument", "island takes pin PATH, banner KIND …, dismiss or expect media \"TITLE\"");
    }

    // Whether the island lists a media activity whose track has this title.
    base::Result<void> expectMedia(const NotchIsland& island, const std::string& title)
    {
        std::string seen;
        // Only media activities whose player has a current track are compared. The titles that do
        // not match are collected for the failure, for example ` (it shows "A", "B")`.
        for (const auto& live : island.activities()) {
            auto* player = live.isMedia() ? island.mediaPlayer(live.bundleID) : nullptr;
            if (!player || !player->track.peek())
                continue;
            if (player->track.peek()->title == title)
                return {};
            seen += (seen.empty() ? " (it shows \"" : ", \"") + player->track.peek()->title + "\"";
        }
        return base::fail(
            "script.expect", "the island shows no track \"" + title + "\"" + (seen.empty() ? "" : seen + ")"));
    }
}

void addIslandVerbs(sim::ScriptCommands& verbs, NotchIsland& island)
{
    namespace d = island_verbs_detail;
    verbs.add("island", d::check, [&island](const d::Args& a) -> base::Result<void> {
        // Checking again here covers the indexing below and the dereference of banner's result.
        if (auto checked = d::check(a); !checked)
            return checked;
        if (a[0] == "pin") {
            island.add({a[1]});
        } else if (a[0] == "dismiss") {
            island.dismissBanner();
        } else if (a[0] == "expect") {
            return d::expectMedia(island, a[2]);
        } else {
            auto kind = *d::banner(a);
            // An alarm is shown with no duration and stays until dismissed; every other banner
            // gets 10 seconds.
            const bool alarm = std::holds_alternative<island::Banner::Alarm>(kind);
            // The arguments are parsed before this test, so a valid banner can still fail here
            // when the island has no panel.
            if (!island.panel())
                return base::fail("script.island", "the island has no panel (no notched screen, or it is off)");
            island.show(std::move(kind), alarm ? std::nullopt : std::optional<double>(10));
        }
        return {};
    });
}

} // namespace irvo::host
