/*
 * Maps mouse buttons and button actions to and from the raw strings stored on disk, performs an
 * action, and encodes and decodes the two stored records as JSON. Raw names and titles come from
 * one table indexed by the action's enum value. perform hands back and forward to
 * NavigationPerformer, opens Mission Control with its arguments for three actions, and posts
 * synthetic keys or a middle click for the rest. Decoding goes through Salvage, to which
 * out-of-range numbers and unknown actions are reported.
 */
#include "input/PointerPreferences.h"

#include "app/Localization.h"
#include "app/StoredJson.h"
#include "app/SyntheticEvent.h"
#include "base/Json.h"
#include "input/NavigationPerformer.h"
#include "platform/EventSystem.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"

#include <algorithm>
#include <cmath>

namespace irvo {

namespace pointer_preferences_detail {

    struct ActionInfo {
        ButtonAction action;
        std::string_view raw;
        std::string_view title;
    };
    // info indexes this table by the enum's value, so the rows must stay in the enum's declaration
    // order, one per action.
    constexpr ActionInfo actions[] = {
        {ButtonAction::system, "system", "Varsayılan"},
        {ButtonAction::back, "back", "Geri"},
        {ButtonAction::forward, "forward", "İleri"},
        {ButtonAction::missionControl, "missionControl", "Mission Control"},
        {ButtonAction::appWindows, "appWindows", "Uygulama pencereleri"},
        {ButtonAction::showDesktop, "showDesktop", "Masaüstünü göster"},
        {ButtonAction::previousSpace, "previousSpace", "Önceki masaüstü"},
        {ButtonAction::nextSpace, "nextSpace", "Sonraki masaüstü"},
        {ButtonAction::middleClick, "middleClick", "Orta tık"},
    };

    const ActionInfo& info(ButtonAction action) { return actions[static_cast<size_t>(action)]; }

    constexpr const char* missionControlPath = "/System/Applications/Mission Control.app";
    constexpr uint16_t leftArrowKey = 123;
    constexpr uint16_t rightArrowKey = 124;

    void openMissionControl(platform::Platform& platform, std::vector<std::string> arguments)
    {
        // The app is opened with the given arguments and not activated; no arguments gives plain
        // Mission Control.
        platform.workspace.openApplication(
            missionControlPath, platform::OpenConfiguration {.arguments = std::move(arguments), .activates = false});
    }

    // A stored number held to the page's range; one out of it is noted.
    double inRange(double value, double low, double high, std::string_view key, Salvage& salvage)
    {
        if (value >= low && value <= high)
            return value;
        // Out of range, the value is held to the nearer limit (above high gives high) and the key
        // is reported to salvage.
        const double held = std::clamp(value, low, high);
        salvage.drop(key, "out of range, held to the nearest limit");
        return held;
    }

} // namespace pointer_preferences_detail

std::string_view rawValue(PointingDevice device) { return device == PointingDevice::trackpad ? "trackpad" : "mouse"; }

std::optional<MouseButton> mouseButton(int64_t buttonNumber)
{
    // A linear search over allMouseButtons; a number matching none of them gives none.
    for (auto button : allMouseButtons)
        if (static_cast<int64_t>(button) == buttonNumber)
            return button;
    return std::nullopt;
}

std::string_view rawValue(ButtonAction action) { return pointer_preferences_detail::info(action).raw; }

std::optional<ButtonAction> buttonAction(std::string_view raw)
{
    // An unknown raw string gives none, which the button decoder reports.
    for (const auto& a : pointer_preferences_detail::actions)
        if (a.raw == raw)
            return a.action;
    return std::nullopt;
}

std::string title(ButtonAction action)
{
    const auto& a = pointer_preferences_detail::info(action);
    // Only forward's title goes through Lc with "fare" as its second argument; the others go
    // through L.
    return action == ButtonAction::forward ? Lc(a.title, "fare") : L(a.title);
}

void perform(platform::Platform& platform, ButtonAction action)
{
    using namespace pointer_preferences_detail;
    switch (action) {
    // system performs nothing here.
    case ButtonAction::system:
        return;
    case ButtonAction::back:
        // Returns at once; the front app is looked up on the main loop.
        NavigationPerformer::perform(platform.mainLoop, NavigationDirection::back);
        return;
    case ButtonAction::forward:
        NavigationPerformer::perform(platform.mainLoop, NavigationDirection::forward);
        return;
    case ButtonAction::missionControl:
        openMissionControl(platform, {});
        return;
    case ButtonAction::appWindows:
        // appWindows and showDesktop differ from each other only in the argument passed, "2" or
        // "1".
        openMissionControl(platform, {"2"});
        return;
    case ButtonAction::showDesktop:
        openMissionControl(platform, {"1"});
        return;
    case ButtonAction::previousSpace:
        // Control with the left or right arrow key code is posted as a synthetic key event.
        SyntheticEvent::postKey(platform.events, leftArrowKey, platform::EventFlags::control);
        return;
    case ButtonAction::nextSpace:
        SyntheticEvent::postKey(platform.events, rightArrowKey, platform::EventFlags::control);
        return;
    case ButtonAction::middleClick:
        SyntheticEvent::postMouseButton(platform.events, static_cast<int64_t>(MouseButton::middle));
        return;
    }
}

ButtonAction PointerPreferences::action(MouseButton button) const
{
    // A button with no entry, including one removed by setAction, performs the system action.
    auto it = buttons.find(std::to_string(static_cast<int64_t>(button)));
    return it == buttons.end() ? ButtonAction::system : it->second;
}

base::Json encode(const ScrollMap& map)
{
    base::Json out = base::Json::object();
    for (const auto& [device, prefs] : map) {
        base::Json entry = base::Json::object();
        // Unset directions are left out, so decoding reads them back as unset rather than as
        // false.
        if (prefs.verticalNatural)
            entry["verticalNatural"] = *prefs.verticalNatural;
        if (prefs.horizontalNatural)
            entry["horizontalNatural"] = *prefs.horizontalNatural;
        out[device] = std::move(entry);
    }
    return out;
}

base::Json encode(const PointerPreferences& record)
{
    base::Json buttons = base::Json::object();
    // Actions are stored by raw name, the same strings buttonAction reads back.
    for (const auto& [button, action] : record.buttons)
        buttons[button] = rawValue(action);
    base::Json out = base::Json::object();
    out["smoothScrolling"] = record.smoothScrolling;
    out["scrollSpeed"] = record.scrollSpeed;
    out["scrollSmoothness"] = record.scrollSmoothness;
    out["disableAcceleration"] = record.disableAcceleration;
    out["pointerSpeed"] = record.pointerSpeed;
    out["buttons"] = std::move(buttons);
    out["trackpadMiddleClick"] = record.trackpadMiddleClick;
    return out;
}

ScrollMap decodeScrollMap(const base::Json& json, Salvage& salvage)
{
    // A root that is not an object gives an empty map; an entry that is not an object gives none
    // for that device.
    if (!salvage.isObject(json, ""))
        return {};
    return salvage.members<ScrollPreferences>(
        json, "", [&salvage](const base::Json& value, const std::string& where) -> std::optional<ScrollPreferences> {
            if (!salvage.isObject(value, where))
                return std::nullopt;
            return ScrollPreferences {
                .verticalNatural = salvage.optionalMember<bool>(value, where, "verticalNatural"),
                .horizontalNatural = salvage.optionalMember<bool>(value, where, "horizontalNatural"),
            };
        });
}

PointerPreferences decodePointerPreferences(const base::Json& json, Salvage& salvage)
{
    using pointer_preferences_detail::inRange;
    PointerPreferences r;
    if (!salvage.isObject(json, ""))
        return r;
    // Each member passes the default already in r as its fallback.
    r.smoothScrolling = salvage.member(json, "", "smoothScrolling", r.smoothScrolling);
    // A stored scrollSpeed above maxScrollSpeed is read as maxScrollSpeed and noted under
    // "scrollSpeed".
    r.scrollSpeed = inRange(
        salvage.member(json, "", "scrollSpeed", r.scrollSpeed), PointerPreferences::minScrollSpeed,
        PointerPreferences::maxScrollSpeed, "scrollSpeed", salvage);
    r.scrollSmoothness = inRange(
        salvage.member(json, "", "scrollSmoothness", r.scrollSmoothness), PointerPreferences::minScrollSmoothness,
        PointerPreferences::maxScrollSmoothness, "scrollSmoothness", salvage);
    r.disableAcceleration = salvage.member(json, "", "disableAcceleration", r.disableAcceleration);
    r.pointerSpeed = inRange(
        salvage.member(json, "", "pointerSpeed", r.pointerSpeed), PointerPreferences::minPointerSpeed,
        PointerPreferences::maxPointerSpeed, "pointerSpeed", salvage);
    // Without a buttons object, r.buttons stays as default-constructed. Each value that is not a
    // string naming an action is noted and returns none.
    if (const auto* buttons = salvage.objectMember(json, "", "buttons"))
        r.buttons = salvage.members<ButtonAction>(
            *buttons, "buttons",
            [&salvage](const base::Json& value, const std::string& where) -> std::optional<ButtonAction> {
                auto action = value.is_string() ? buttonAction(value.get<std::string>()) : std::nullopt;
                if (!action)
                    salvage.drop(where, "not one of the button actions");
                return action;
            });
    r.trackpadMiddleClick = salvage.member(json, "", "trackpadMiddleClick", r.trackpadMiddleClick);
    return r;
}

} // namespace irvo
