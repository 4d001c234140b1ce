#pragma once

#include "support/settings/SupportServices.h"

namespace irvo {

class AppDelegate;

// The delegate's services as the support settings schema reaches them: the
// pointer choices go to the delegate's pointer controller and the snapper's
// switches to its snapper, as their pages change them.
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
    // The delegate's pointer controller.
    class LivePointer : public PointerSettings {
    public:
        explicit LivePointer(AppDelegate& app)
            : m_app(app)
        {
        }
        PointerPreferences pointer() const override;
        void setPointer(const PointerPreferences& preferences) override;
        bool verticalNatural(PointingDevice device) const override;
        bool horizontalNatural(PointingDevice device) const override;
        void setVerticalNatural(bool natural, PointingDevice device) override;
        void setHorizontalNatural(bool natural, PointingDevice device) override;
        void setAction(ButtonAction action, MouseButton button) override;
        bool systemNatural() const override;

    private:
        AppDelegate& m_app;
    };
    LivePointer m_pointer;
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
