/*
 * Adapts the app delegate to the SupportServices interface that the support settings pages use.
 * Most getters hand back the delegate's own service. Pointer and snapper settings go through two
 * small nested adapters, which forward each read and write to the delegate's pointer controller
 * and window snapper. No service is cached here: every call asks the delegate again.
 */
#include "shell/AppSupportServices.h"

#include "input/PointerController.h"
#include "shell/AppDelegate.h"
#include "windows/WindowSnapper.h"

namespace irvo {

// Only references are stored and no service is touched here, so this can be built before the
// delegate's services exist. The delegate must outlive it.
AppSupportServices::AppSupportServices(AppDelegate& app)
    : m_app(app)
    , m_pointer(app)
    , m_snapper(app)
{
}

platform::Platform& AppSupportServices::platform() { return m_app.platform(); }
DeviceStore& AppSupportServices::devices() { return m_app.devices(); }
// These three call the delegate's non-const getters rather than its stored pointers, so any
// creation those getters do happens on the first call made through here.
Mixer& AppSupportServices::mixer() { return m_app.mixer(); }
Equalizer& AppSupportServices::equalizer() { return m_app.equalizer(); }
ShortcutCenter& AppSupportServices::shortcuts() { return m_app.shortcuts(); }
KeyboardIndicator& AppSupportServices::keyboardIndicator() { return m_app.keyboardIndicator(); }
DisplayController& AppSupportServices::displays() { return m_app.displays(); }
Permissions& AppSupportServices::permissions() { return m_app.permissions(); }
DockPreviews& AppSupportServices::dockPreviews() { return m_app.dockPreviews(); }
CloseButtonQuitter& AppSupportServices::closeQuitter() { return m_app.closeQuitter(); }
FinderCutPaste& AppSupportServices::finderCutPaste() { return m_app.finderCutPaste(); }
ClipboardHistory& AppSupportServices::clipboard() { return m_app.clipboard(); }
Updater& AppSupportServices::updater() { return m_app.updater(); }

// Each call looks up the pointer controller again through scroll(). Reads take the current value
// with peek(), and writes go through the controller's setters, so its own change handling runs.
PointerPreferences AppSupportServices::LivePointer::pointer() const { return m_app.scroll().pointer.peek(); }
void AppSupportServices::LivePointer::setPointer(const PointerPreferences& preferences)
{
    m_app.scroll().setPointer(preferences);
}
bool AppSupportServices::LivePointer::verticalNatural(PointingDevice device) const
{
    return m_app.scroll().verticalNatural(device);
}
bool AppSupportServices::LivePointer::horizontalNatural(PointingDevice device) const
{
    return m_app.scroll().horizontalNatural(device);
}
void AppSupportServices::LivePointer::setVerticalNatural(bool natural, PointingDevice device)
{
    m_app.scroll().setVerticalNatural(natural, device);
}
void AppSupportServices::LivePointer::setHorizontalNatural(bool natural, PointingDevice device)
{
    m_app.scroll().setHorizontalNatural(natural, device);
}
void AppSupportServices::LivePointer::setAction(ButtonAction action, MouseButton button)
{
    m_app.scroll().setAction(action, button);
}
bool AppSupportServices::LivePointer::systemNatural() const { return m_app.scroll().systemNatural.peek(); }

// As with the pointer, each call reaches the snapper anew. Writes use its setters, while reads
// peek at its current switch values.
bool AppSupportServices::LiveSnapper::isEnabled() const { return m_app.snapper().isEnabled.peek(); }
void AppSupportServices::LiveSnapper::setEnabled(bool on) { m_app.snapper().setEnabled(on); }
bool AppSupportServices::LiveSnapper::doubleClickMaximize() const { return m_app.snapper().doubleClickMaximize.peek(); }
void AppSupportServices::LiveSnapper::setDoubleClickMaximize(bool on) { m_app.snapper().setDoubleClickMaximize(on); }

} // namespace irvo
