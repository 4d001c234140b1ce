#pragma once

namespace irvo::base {
class Clock;
class RunLoop;
class Defaults;
}

namespace irvo::platform {

class Files;
class Privacy;
class Processes;
class Application;
class EventSystem;
class InputSources;
class Appearance;
class Locale;
class AudioHardware;
class Workspace;
class Microphone;
class Screens;
class WindowServer;
class OperatingSystem;
class UnifiedLog;
class AudioFiles;
class Accessibility;
class Pasteboard;
class Preferences;
class DistributedNotifications;
class SymbolicHotKeys;
class LoginItems;
class PowerManagement;
class DisplayServices;
class AppleEvents;
class PrivateWindowCalls;
class ScreenCapture;
class HotKeys;
class Network;
class SoftwareUpdate;
class Sounds;
class HIDEventSystem;
class Multitouch;
class PowerSources;
class FileEvents;
class ExtendedAttributes;
class OpenPanels;
class PointerCursor;
class Shell;
class Movies;
class CodeSigning;

// Every Mac service the app uses, by reference. Subsystems take this in their
// constructors; only the composition root and tests know what stands behind it.
struct Platform {
    base::Clock& clock;
    base::RunLoop& mainLoop;
    base::Defaults& defaults; // the app's own domain, "app.irvo"
    Files& files;
    Privacy& privacy;
    Processes& processes;
    Application& application;
    EventSystem& events;
    InputSources& inputSources;
    Appearance& appearance;
    Locale& locale;
    AudioHardware& audio;
    Workspace& workspace;
    Microphone& microphone;
    Screens& screens;
    WindowServer& windowServer;
    OperatingSystem& operatingSystem;
    UnifiedLog& unifiedLog;
    AudioFiles& audioFiles;
    Accessibility& accessibility;
    Pasteboard& pasteboard;
    Preferences& preferences; // other apps' domains and the global one
    DistributedNotifications& distributedNotifications;
    SymbolicHotKeys& symbolicHotKeys;
    LoginItems& loginItems;
    PowerManagement& powerManagement;
    DisplayServices& displayServices;
    AppleEvents& appleEvents;
    PrivateWindowCalls& privateWindowCalls;
    ScreenCapture& screenCapture;
    HotKeys& hotKeys;
    Network& network;
    SoftwareUpdate& softwareUpdate;
    Sounds& sounds;
    HIDEventSystem& hidEventSystem;
    Multitouch& multitouch; // the private multitouch framework
    PowerSources& powerSources;
    FileEvents& fileEvents;
    ExtendedAttributes& extendedAttributes;
    OpenPanels& openPanels;
    PointerCursor& cursor;
    Shell& shell; // /bin/sh for the scripts that outlive the app
    Movies& movies; // movie files: chapters and looping players
    CodeSigning& codeSigning; // the app's own code requirement and checks of other code
};

} // namespace irvo::platform
