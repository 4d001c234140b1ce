/*
 * Adapts the delegate to the support settings' service interface. Most accessors forward to the
 * delegate's object on every call and hold nothing of their own. The pointer settings are a
 * stored-key object owned here, built from the delegate's platform. The snapper switches go
 * through a small adapter, which looks up the delegate's snapper again on each read or write, so
 * no snapper reference is kept here.
 */
#include "app/delegate/AppSupportServices.h"

#include "app/delegate/AppDelegate.h"
#include "windows/WindowSnapper.h"

namespace irvo {

// `m_pointer` takes the delegate's platform once, at construction. `m_snapper` keeps only the
// delegate reference and defers every snapper lookup to its calls.
AppSupportServices::AppSupportServices(AppDelegate& app)
    : m_app(app)
    , m_pointer(app.platform())
    , m_snapper(app)
{
}

platform::Platform& AppSupportServices::platform() { return m_app.platform(); }
DeviceStore& AppSupportServices::devices() { return m_app.devices(); }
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

// Reads take the snapper properties' current values with `peek`. Writes go through the snapper's
// setters rather than assigning the properties, so whatever those setters do beyond storing the
// flag happens too.
bool AppSupportServices::LiveSnapper::isEnabled() const { return m_app.snapper().isEnabled.peek(); }
void AppSupportServices::LiveSnapper::setEnabled(bool on) { m_app.snapper().setEnabled(on); }
bool AppSupportServices::LiveSnapper::doubleClickMaximize() const { return m_app.snapper().doubleClickMaximize.peek(); }
void AppSupportServices::LiveSnapper::setDoubleClickMaximize(bool on) { m_app.snapper().setDoubleClickMaximize(on); }

} // namespace irvo
