#pragma once

#include "support/settings/SupportServices.h"

namespace irvo {

class AppDelegate;

// The delegate's services as the support settings schema reaches them. The
// pointer choices and the snapper's switches go through their stored keys
// until the app owns a pointer controller and a window snapper.
class AppSupportServices : public SupportServices {
public:
    explicit AppSupportServices(AppDelegate& app);

    platform::Platform& platform() override;
    DeviceStore& devices() override;
    Mixer& mixer() override;
    Equalizer& equalizer() override;
    ShortcutCenter& shortcuts() override;
    PointerSettings& pointer() override { return m_pointer; }
    KeyboardIndicator& keyboardIndicator() override;
    DisplayController& displays() override;
    Permissions& permissions() override;
    DockPreviews& dockPreviews() override;
    SnapperSettings& snapper() override { return m_snapper; }
    CloseButtonQuitter& closeQuitter() override;
    FinderCutPaste& finderCutPaste() override;
    ClipboardHistory& clipboard() override;
    Updater& updater() override;

private:
    AppDelegate& m_app;
    StoredPointerSettings m_pointer;
    StoredSnapperSettings m_snapper;
};

} // namespace irvo
