#pragma once

namespace irvo::platform {
struct Platform;
}

namespace irvo {

// The system's own edge-drag tiling, switched off while the app's snapping
// runs. The user's values are saved in the app's settings first ("the marker"),
// which survives a crash, and are written back on restore. Idempotent; main loop.
namespace NativeTiling {
    constexpr const char* domain = "com.apple.WindowManager";
    constexpr const char* savedKey = "nativeTilingSaved";
    constexpr const char* changedNotification = "com.apple.WindowManager.PreferencesChanged";
    void setSuppressed(platform::Platform& platform, bool suppressed);
}

// The system's title-bar double-click action, set to "None" while the app's
// own double-click action runs; saved and restored as above.
namespace NativeDoubleClick {
    constexpr const char* key = "AppleActionOnDoubleClick";
    constexpr const char* savedKey = "nativeDoubleClickSaved";
    void setSuppressed(platform::Platform& platform, bool suppressed);
}

// The system's Command-Tab and Command-Shift-Tab, switched off while the
// app's window switcher has the shortcut. Does nothing on a system without
// the private switch.
namespace SystemHotKeys {
    constexpr const char* takenKey = "systemCommandTabDisabled";
    void setCommandTabTakenOver(platform::Platform& platform, bool taken);
}

} // namespace irvo
