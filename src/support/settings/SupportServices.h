#pragma once

#include "input/PointerPreferences.h"

namespace irvo::platform {
struct Platform;
}

namespace irvo {

class ClipboardHistory;
class CloseButtonQuitter;
class DeviceStore;
class DisplayController;
class DockPreviews;
class Equalizer;
class FinderCutPaste;
class KeyboardIndicator;
class Mixer;
class Permissions;
class ShortcutCenter;
class Updater;

// What the settings schema asks of the pointer controller: the live pointer
// record and scroll directions, changed the way the Pointer page changes them.
class PointerSettings {
public:
    virtual ~PointerSettings() = default;
    virtual PointerPreferences pointer() const = 0;
    // Stores the record as "pointerPreferences" and applies it to the system.
    virtual void setPointer(const PointerPreferences& preferences) = 0;
    virtual bool verticalNatural(PointingDevice device) const = 0;
    virtual bool horizontalNatural(PointingDevice device) const = 0;
    virtual void setVerticalNatural(bool natural, PointingDevice device) = 0;
    virtual void setHorizontalNatural(bool natural, PointingDevice device) = 0;
    virtual void setAction(ButtonAction action, MouseButton button) = 0;
    // The system's natural-scrolling setting.
    virtual bool systemNatural() const = 0;
};

// What the settings schema asks of the window snapper: its two switches.
class SnapperSettings {
public:
    virtual ~SnapperSettings() = default;
    virtual bool isEnabled() const = 0;
    virtual void setEnabled(bool on) = 0;
    virtual bool doubleClickMaximize() const = 0;
    virtual void setDoubleClickMaximize(bool on) = 0;
};

// The live services the settings schema reads and changes; the app delegate
// hands them out. The mixer, its equaliser and the shortcut centre are made on
// first read, as the delegate makes them.
class SupportServices {
public:
    virtual ~SupportServices() = default;
    virtual platform::Platform& platform() = 0;
    virtual DeviceStore& devices() = 0;
    virtual Mixer& mixer() = 0;
    virtual Equalizer& equalizer() = 0;
    virtual ShortcutCenter& shortcuts() = 0;
    virtual PointerSettings& pointer() = 0;
    virtual KeyboardIndicator& keyboardIndicator() = 0;
    virtual DisplayController& displays() = 0;
    virtual Permissions& permissions() = 0;
    virtual DockPreviews& dockPreviews() = 0;
    virtual SnapperSettings& snapper() = 0;
    virtual CloseButtonQuitter& closeQuitter() = 0;
    virtual FinderCutPaste& finderCutPaste() = 0;
    virtual ClipboardHistory& clipboard() = 0;
    virtual Updater& updater() = 0;
};

} // namespace irvo
