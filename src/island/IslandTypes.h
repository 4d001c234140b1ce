#pragma once

#include "base/Clock.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace irvo::island {

// One live activity the island can show. Two values are equal when they are
// the same case and, for media, name the same player app.
struct Live {
    enum class Kind : uint8_t { media, call, timer, transfer };
    Kind kind = Kind::call;
    std::string bundleID; // media only: the player app

    static Live media(std::string bundleID) { return {Kind::media, std::move(bundleID)}; }
    static Live call() { return {Kind::call, {}}; }
    static Live timer() { return {Kind::timer, {}}; }
    static Live transfer() { return {Kind::transfer, {}}; }
    bool isMedia() const { return kind == Kind::media; }
    bool operator==(const Live&) const = default;
};

// One battery reading of a pair of headphones ("Sol", "Sağ", "Kutu", or "").
struct HeadphoneBatteryLevel {
    std::string label;
    int percent = 0;
    bool operator==(const HeadphoneBatteryLevel&) const = default;
};

// A short message shown in place of the island's content. Every banner shown
// gets a fresh id, so two banners with the same content are still different.
struct Banner {
    struct Airpods {
        std::string name;
        std::string symbol;
        std::vector<HeadphoneBatteryLevel> levels;
        bool operator==(const Airpods&) const = default;
    };
    struct Charging {
        int percent = 0;
        bool operator==(const Charging&) const = default;
    };
    struct Copied {
        std::string text;
        bool operator==(const Copied&) const = default;
    };
    struct KeepAwake {
        bool active = false;
        std::string detail;
        bool operator==(const KeepAwake&) const = default;
    };
    struct Received {
        std::string name;
        std::string url;
        bool airdrop = false;
        bool operator==(const Received&) const = default;
    };
    struct Alarm {
        std::string text;
        bool ringing = false;
        bool operator==(const Alarm&) const = default;
    };
    using Kind = std::variant<Airpods, Charging, Copied, KeepAwake, Received, Alarm>;

    std::string id;
    Kind kind;
    bool operator==(const Banner&) const = default;
};

// What the island shows, first match of the model's rules.
struct Mode {
    enum class Kind : uint8_t { compact, expanded, banner, idle, apps, siri };
    Kind kind = Kind::idle;
    std::optional<Live> live; // compact and expanded
    std::optional<Banner> banner; // banner

    static Mode compact(Live l) { return {Kind::compact, std::move(l), {}}; }
    static Mode expanded(Live l) { return {Kind::expanded, std::move(l), {}}; }
    static Mode showing(Banner b) { return {Kind::banner, {}, std::move(b)}; }
    static Mode idle() { return {Kind::idle, {}, {}}; }
    static Mode apps() { return {Kind::apps, {}, {}}; }
    static Mode siri() { return {Kind::siri, {}, {}}; }
    bool operator==(const Mode&) const = default;

    // Names what the mode shows: another activity or banner gets a new name,
    // an update of the same one keeps it.
    std::string contentID() const
    {
        auto liveName = [this] {
            if (!live)
                return std::string();
            switch (live->kind) {
            case Live::Kind::media:
                return "media(\"" + live->bundleID + "\")";
            case Live::Kind::call:
                return std::string("call");
            case Live::Kind::timer:
                return std::string("timer");
            case Live::Kind::transfer:
                return std::string("transfer");
            }
            return std::string();
        };
        switch (kind) {
        case Kind::compact:
            return "compact-" + liveName();
        case Kind::expanded:
            return "expanded-" + liveName();
        case Kind::banner:
            return "banner-" + (banner ? banner->id : std::string());
        case Kind::idle:
            return "idle";
        case Kind::apps:
            return "apps";
        case Kind::siri:
            return "siri";
        }
        return "idle";
    }
};

// A call in a conferencing app.
struct Call {
    std::string bundleID;
    std::string name; // the app's display name
    base::Date start;
    bool operator==(const Call&) const = default;
};

// A countdown: the island's own, or a running timer of the Clock app.
struct Countdown {
    base::Date end;
    double total = 0; // seconds
    bool isAlarm = false;
    bool fromClock = false;
    bool operator==(const Countdown&) const = default;
};

// A file arriving in Downloads or by AirDrop.
struct Transfer {
    std::string name;
    std::optional<std::string> url;
    bool airdrop = false;
    std::optional<double> fraction; // progress, when known
    bool operator==(const Transfer&) const = default;
};

} // namespace irvo::island

template <> struct std::hash<irvo::island::Live> {
    size_t operator()(const irvo::island::Live& l) const noexcept
    {
        return std::hash<std::string>()(l.bundleID) * 31 + size_t(l.kind);
    }
};
