/*
 * Switches off and restores system behaviours that the app takes over. The tiling and double-click
 * settings are first copied into the app's defaults as a marker and then overwritten in the system
 * preferences. Restoring writes the copy back and only then deletes the marker. While a marker
 * exists, a repeated suppression only reasserts the system values. The hot key switch has no
 * marker; it toggles two symbolic hot keys and records the new state.
 */
#include "windows/NativeTiling.h"

#include "base/Defaults.h"
#include "platform/DistributedNotifications.h"
#include "platform/Platform.h"
#include "platform/Preferences.h"
#include "platform/SymbolicHotKeys.h"

#include <array>

namespace irvo {

using base::Value;

namespace native_tiling_detail {
    // The two window-manager keys, always saved, forced off and restored together.
    constexpr std::array<const char*, 2> tilingKeys {"EnableTilingByEdgeDrag", "EnableTopTilingByEdgeDrag"};

    // The stored dictionary, or null when the value is absent or holds another type.
    const base::Dictionary* asDictionary(const std::optional<Value>& value)
    {
        return value ? std::get_if<base::Dictionary>(&value->v) : nullptr;
    }

    // Writes the domain out first, then posts the notification that announces the change.
    void announce(platform::Platform& platform)
    {
        platform.preferences.synchronize(NativeTiling::domain);
        platform.distributedNotifications.post(NativeTiling::changedNotification);
    }
}

namespace ntd = native_tiling_detail;

void NativeTiling::setSuppressed(platform::Platform& platform, bool suppressed)
{
    auto& defaults = platform.defaults;
    auto& wm = platform.preferences.domain(domain);
    const auto stored = defaults.object(savedKey);
    const base::Dictionary* saved = ntd::asDictionary(stored);
    if (suppressed) {
        if (saved) {
            // A marker restored from elsewhere (a backup) may claim a
            // suppression the system no longer has: force it again, keeping
            // the saved user values.
            bool changed = false;
            for (const char* key : ntd::tilingKeys) {
                auto value = wm.object(key);
                // A key is rewritten only when it is absent or not exactly false, and the
                // notification goes out only if one was.
                if (!value || value->v != Value::Variant(false)) {
                    wm.set(key, false);
                    changed = true;
                }
            }
            if (changed)
                ntd::announce(platform);
            return;
        }
        // First suppression: each key's current value is recorded, as true when it is absent or
        // not a bool, and then forced off. Example: EnableTilingByEdgeDrag unset and
        // EnableTopTilingByEdgeDrag false are saved as true and false.
        base::Dictionary record;
        for (const char* key : ntd::tilingKeys) {
            auto value = wm.object(key);
            const bool* b = value ? std::get_if<bool>(&value->v) : nullptr;
            record[key] = b ? *b : true;
            wm.set(key, false);
        }
        defaults.set(savedKey, std::move(record));
        ntd::announce(platform);
        return;
    }
    // Without a marker a restore does nothing, so repeated restores are harmless.
    if (!saved)
        return;
    // Every entry is checked before anything is written, so a bad record never leaves the keys
    // half restored.
    for (const auto& [name, value] : *saved)
        if (!std::holds_alternative<bool>(value.v))
            return; // unreadable: kept as it is
    for (const char* key : ntd::tilingKeys) {
        auto it = saved->find(key);
        // A key missing from the record comes back as true.
        wm.set(key, it == saved->end() ? true : std::get<bool>(it->second.v));
    }
    // The marker goes only after the values are written back.
    defaults.remove(savedKey);
    ntd::announce(platform);
}

void NativeDoubleClick::setSuppressed(platform::Platform& platform, bool suppressed)
{
    auto& defaults = platform.defaults;
    auto& global = platform.preferences.domain(platform::Preferences::globalDomain);
    if (suppressed) {
        if (defaults.has(savedKey)) {
            // See above: the marker stays, the system gets "None" again.
            if (global.object(key) != std::optional<Value>(Value("None"))) {
                global.set(key, "None");
                platform.preferences.synchronize(platform::Preferences::globalDomain);
            }
            return;
        }
        // A current action that is absent or not a string is saved as the empty string, which
        // restore turns back into an absent key.
        auto current = global.object(key);
        const std::string* text = current ? std::get_if<std::string>(&current->v) : nullptr;
        defaults.set(savedKey, text ? *text : std::string());
        global.set(key, "None");
        platform.preferences.synchronize(platform::Preferences::globalDomain);
        return;
    }
    // A missing or non-string marker leaves the setting as it is.
    auto stored = defaults.object(savedKey);
    const std::string* saved = stored ? std::get_if<std::string>(&stored->v) : nullptr;
    if (!saved)
        return;
    if (saved->empty())
        global.remove(key); // it was absent before
    else
        global.set(key, *saved);
    // The setting is synchronized before the marker is dropped.
    platform.preferences.synchronize(platform::Preferences::globalDomain);
    defaults.remove(savedKey);
}

void SystemHotKeys::setCommandTabTakenOver(platform::Platform& platform, bool taken)
{
    // The setter is looked up at run time; without it neither hot key changes and no state is
    // recorded.
    auto setEnabled = platform.symbolicHotKeys.lookUpSetEnabled();
    if (!setEnabled)
        return;
    (void)setEnabled(1, !taken);
    (void)setEnabled(2, !taken);
    // Records the new state once both hot keys are set, whatever those calls returned.
    platform.defaults.set(takenKey, taken);
}

} // namespace irvo
