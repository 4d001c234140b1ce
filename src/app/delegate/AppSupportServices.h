#pragma once

#include "support/settings/SupportServices.h"

namespace irvo {

class AppDelegate;

// The delegate's services as the support settings schema reaches them. The
// pointer choices go through their stored keys until the app owns a pointer
// controller; the snapper's switches go to the delegate's snapper.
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
    // The delegate's snapper, switched as the Windows page switches it.
    class LiveSnapper : public SnapperSettings {
    public:
        explicit LiveSnapper(AppDelegate& app)
            : m_app(app)
        {
        }
        bool isEnabled() const override;
        void setEnabled(bool on) override;
        bool doubleClickMaximize() const override;
        void setDoubleClickMaximize(bool on) override;

    private:
        AppDelegate& m_app;
    };
    LiveSnapper m_snapper;
};

} // namespace irvo
