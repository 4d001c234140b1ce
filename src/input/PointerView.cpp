/*
 * Builds the pointer settings page as one Form of sections, read from the `PointerController`
 * environment object. The sections are a header, a permission notice or the tap status, the
 * trackpad section, the three-finger tap toggle, the mouse section, the mouse scrolling and
 * pointer extras, the button pickers, the system setting's readout and a footer. Each control
 * reads its current value from the controller. Each control writes back only through a Binding
 * whose setter calls one controller operation. The helpers in `pointer_view_detail` build the
 * rows. `deviceSection` compares each device's choice with the system's natural-scrolling setting
 * to decide which rows get a badge and whether a reset link shows.
 */
#include "input/PointerView.h"

#include "app/Localization.h"
#include "app/Page.h"
#include "controls/NoticeRow.h"
#include "controls/PageFooter.h"
#include "controls/PageHeader.h"
#include "controls/SearchAnchor.h"
#include "input/GestureVideo.h"
#include "input/PointerController.h"
#include "ui/Animation.h"

namespace irvo {

using namespace ui;

namespace pointer_view_detail {

    // Any device other than the trackpad gets the mouse symbol; the names are system symbol names.
    const char* deviceSymbol(PointingDevice device)
    {
        return device == PointingDevice::trackpad ? "rectangle.and.hand.point.up.left.fill" : "computermouse.fill";
    }

    // The Spacer pushes the value to the trailing edge, so every labelled row lines up its values
    // on the right.
    View labelled(View label, View value) { return HStack({std::move(label), Spacer(), std::move(value)}); }

    // Both strings go through L here, so callers pass untranslated keys. `directionRow` differs:
    // it expects strings its caller has already translated.
    View explained(const char* title, const char* explanation)
    {
        return VStack(
            {.alignment = HAlign::leading, .spacing = 2},
            {Text(L(title)), Text(L(explanation)).font(Font::caption()).foregroundStyle(Color::secondary())});
    }

    View statusRow(PointerController& c)
    {
        // A failed tap takes precedence: the notice replaces the status row entirely, even when a
        // device has been detected.
        if (c.tapFailed.get())
            return NoticeRow(
                "exclamationmark.triangle.fill", Color::orange(),
                L("Kaydırma olayları yakalanamıyor. Sistem Ayarları › Gizlilik ve Güvenlik › Erişilebilirlik'te "
                  "Irvo'yu kapatıp yeniden açmayı deneyin."));
        auto label
            = HStack({.spacing = 6}, {Circle().fill(Color::green()).frame(7, 7), Text(L("Etkin · son kaydırma"))});
        View value;
        // Until the tap has seen a scroll there is no last device, so the row asks the user to
        // scroll once.
        if (auto device = c.lastDetected.get())
            value = Label(L(*device == PointingDevice::mouse ? "Fare" : "Trackpad"), deviceSymbol(*device));
        else
            value = Text(L("Bir kez kaydırın")).foregroundStyle(Color::secondary());
        return labelled(std::move(label), std::move(value)).id(std::string("status"));
    }

    // `isSystem` is true when the effective choice equals the system's natural-scrolling setting.
    // When it is false, the heading gets an "Irvo" badge to show that the app is overriding the
    // system for this row.
    View directionRow(
        const std::string& title, const std::string& hint, const std::string& naturalLabel,
        const std::string& classicLabel, Binding<bool> isNatural, bool isSystem)
    {
        Children heading {Text(title)};
        if (!isSystem)
            heading.push_back(Text("Irvo")
                                  .font(Font::system(10, FontWeight::semibold))
                                  .foregroundStyle(Color::accent())
                                  .padding({.top = 1, .leading = 5, .bottom = 1, .trailing = 5})
                                  .background(Capsule().fill(Color::accent().opacity(0.15)))
                                  .id(std::string("badge")));
        auto label = VStack(
            {.alignment = HAlign::leading, .spacing = 2},
            {HStack({.spacing = 6}, std::move(heading)),
             Text(hint).font(Font::caption()).foregroundStyle(Color::secondary())});
        // The getter reads straight through. The setter performs the write inside withAnimation,
        // so the changes that write causes (the badge, the reset link, the gesture movie) animate.
        Binding<bool> animated(
            [isNatural] { return isNatural.get(); }, [isNatural](bool v) { withAnimation([&] { isNatural.set(v); }); });
        // Tag true is the natural choice and tag false the classic or reversed one. The picker's
        // own title is empty and hidden because the row label already names it.
        auto picker = Picker(std::string(), animated, {Text(naturalLabel).tag(true), Text(classicLabel).tag(false)})
                          .pickerStyle(PickerStyle::segmented)
                          .labelsHidden()
                          .fixedSize();
        return labelled(std::move(label), std::move(picker));
    }

    // A static description of one device section. `title` and `swipeHint` are untranslated keys.
    // `swipeChapter` is the base name of the swipe movie chapter; "-Natural" is appended to it
    // when the direction is natural.
    struct DeviceInfo {
        PointingDevice device;
        const char* title;
        GestureVideo video;
        const char* swipeChapter;
        const char* swipeHint;
    };
    // The trackpad must be first and the mouse second, because `body` picks `devices[0]` and
    // `devices[1]` by index to place the three-finger toggle between them.
    constexpr DeviceInfo devices[] = {
        {PointingDevice::trackpad, "Trackpad", GestureVideo::trackpad, "SwipeBetweenPages-2F",
         "İki parmakla sola veya sağa kaydırarak geri / ileri gidin."},
        {PointingDevice::mouse, "Fare", GestureVideo::mouse, "SwipeBetweenPages",
         "Magic Mouse'ta tek parmakla yana kaydırarak geri / ileri gidin."},
    };

    View deviceSection(PointerController& c, const DeviceInfo& d)
    {
        // All three values are read once, so the header, the badges and the movies are decided
        // from the same snapshot.
        const bool natural = c.systemNatural.get();
        const bool vertical = c.verticalNatural(d.device);
        const bool horizontal = c.horizontalNatural(d.device);
        Children header {Label(L(d.title), deviceSymbol(d.device)), Spacer()};
        // The reset link appears when either direction differs from the system's setting. Example:
        // system natural on, mouse vertical classic, mouse horizontal natural. Then the link
        // shows, the vertical row gets a badge and the horizontal row does not.
        if (vertical != natural || horizontal != natural) {
            // The device is copied into a local so the closures capture the value itself, not a
            // reference into `d`.
            const PointingDevice device = d.device;
            header.push_back(
                Button(L("Sistem Ayarına Dön"), [&c, device] { withAnimation([&] { c.resetToSystem(device); }); })
                    .buttonStyle(ButtonStyle::link)
                    .font(Font::caption())
                    .id(std::string("reset")));
        }
        const PointingDevice device = d.device;
        // The chapter is copied into a std::string so that "-Natural" can be appended with `+`.
        const std::string swipe = d.swipeChapter;
        return Section(
                   HStack(std::move(header)),
                   {
                       directionRow(
                           L("Kaydırma yönü"), L("İçerik parmak hareketinizi izlesin mi."), L("Doğal"), L("Klasik"),
                           Binding<bool>(vertical, [&c, device](bool v) { c.setVerticalNatural(v, device); }),
                           vertical == natural),
                       View(GesturePreview(d.video, vertical ? "Scroll-Natural" : "Scroll"))
                           .padding({.top = 4, .bottom = 4}),
                       directionRow(
                           L("Sayfalar arasında geçiş (geri / ileri)"), L(d.swipeHint), L("Doğal"), L("Ters"),
                           Binding<bool>(horizontal, [&c, device](bool v) { c.setHorizontalNatural(v, device); }),
                           horizontal == natural),
                       View(GesturePreview(d.video, horizontal ? swipe + "-Natural" : swipe))
                           .padding({.top = 4, .bottom = 4}),
                   },
                   EmptyView())
            .id(std::string(rawValue(d.device)));
    }

    // `write` is a plain function pointer, so only captureless lambdas fit. The toggle's setter
    // hands it to `updatePointer`, which applies it to the record. The search anchor is keyed by
    // the untranslated title.
    View pointerToggle(
        PointerController& c, const char* title, const char* explanation, bool value,
        void (*write)(PointerPreferences&, bool))
    {
        return searchAnchor(
            Toggle(
                explained(title, explanation),
                Binding<bool>(
                    value, [&c, write](bool on) { c.updatePointer([&](PointerPreferences& p) { write(p, on); }); })),
            title);
    }

    // The caller passes the range. Every caller here uses literals that match the minimum and
    // maximum constants in `PointerPreferences`, which decoding holds stored values to. Change
    // both together. The row's id is the untranslated title.
    View sliderRow(
        PointerController& c, const char* title, double value, double low, double high, View lowEnd, View highEnd,
        void (*write)(PointerPreferences&, double))
    {
        auto slider
            = HStack(
                  {.spacing = 8},
                  {std::move(lowEnd),
                   Slider(
                       Binding<double>(
                           value,
                           [&c, write](double v) { c.updatePointer([&](PointerPreferences& p) { write(p, v); }); }),
                       {.minimum = low, .maximum = high}),
                   std::move(highEnd)})
                  .frame({.width = 240});
        return labelled(Text(L(title)), std::move(slider)).id(std::string(title));
    }

    // `symbol` and `caption` are the two kinds of slider end marks: an icon, or a short translated
    // word.
    View symbol(const char* name) { return SystemImage(name).foregroundStyle(Color::secondary()); }
    View caption(const char* text) { return Text(L(text)).font(Font::caption()).foregroundStyle(Color::secondary()); }

    View mouseExtras(PointerController& c)
    {
        // The speed and smoothness sliders exist only while smooth scrolling is on. The pointer
        // speed slider exists only while acceleration is disabled. Turning a toggle off hides its
        // sliders but keeps their stored values.
        const PointerPreferences& p = c.pointer.get();
        Children rows {pointerToggle(
            c, "Yumuşak kaydırma", "Tekerlekli farelerde kesik kesik kaydırma yerine trackpad gibi akıcı kaydırma.",
            p.smoothScrolling, [](PointerPreferences& r, bool on) { r.smoothScrolling = on; })};
        if (p.smoothScrolling) {
            rows.push_back(sliderRow(
                c, "Kaydırma hızı", p.scrollSpeed, 0.5, 3.0, symbol("tortoise.fill"), symbol("hare.fill"),
                [](PointerPreferences& r, double v) { r.scrollSpeed = v; }));
            rows.push_back(sliderRow(
                c, "Akıcılık", p.scrollSmoothness, 0.0, 1.0, caption("Kısa"), caption("Uzun"),
                [](PointerPreferences& r, double v) { r.scrollSmoothness = v; }));
        }
        rows.push_back(pointerToggle(
            c, "İşaretçi hızlandırmasını kapat", "İmleç hızdan bağımsız hep aynı oranda gider. Trackpad etkilenmez.",
            p.disableAcceleration, [](PointerPreferences& r, bool on) { r.disableAcceleration = on; }));
        if (p.disableAcceleration)
            rows.push_back(sliderRow(
                c, "İşaretçi hızı", p.pointerSpeed, 0.3, 3.0, symbol("tortoise.fill"), symbol("hare.fill"),
                [](PointerPreferences& r, double v) { r.pointerSpeed = v; }));
        return Section(Label(L("Fare: Kaydırma ve İşaretçi"), "computermouse"), std::move(rows), EmptyView());
    }

    // Builds one picker per configurable button, each offering all nine actions by their
    // translated titles.
    View mouseButtons(PointerController& c)
    {
        struct Row {
            MouseButton button;
            const char* title;
        };
        constexpr Row rows[] = {
            {MouseButton::middle, "Orta tuş (tekerlek)"},
            {MouseButton::back, "Yan tuş 4 (geri)"},
            {MouseButton::forward, "Yan tuş 5 (ileri)"},
        };
        Children pickers;
        for (const auto& row : rows) {
            // The options are rebuilt for each row because each picker takes ownership of its own
            // children.
            Children options;
            for (ButtonAction action : allButtonActions)
                options.push_back(Text(title(action)).tag(action));
            const MouseButton button = row.button;
            pickers.push_back(
                Picker(
                    L(row.title),
                    Binding<ButtonAction>(
                        c.pointer.get().action(button), [&c, button](ButtonAction a) { c.setAction(a, button); }),
                    std::move(options))
                    .id(static_cast<int64_t>(button)));
        }
        return Section(
            Label(L("Fare Tuşları"), "cursorarrow.click.2"), std::move(pickers),
            Text(L("\"Geri / İleri\" Safari dahil tüm tarayıcılarda ve Finder'da çalışır. Varsayılan: tuş uygulamaya "
                   "olduğu gibi iletilir."))
                .font(Font::caption())
                .foregroundStyle(Color::secondary()));
    }

} // namespace pointer_view_detail

View PointerView::body(Context& cx) const
{
    using namespace pointer_view_detail;
    auto& c = cx.env<PointerController>();
    Children sections {Section({View(PageHeader(Page::pointer))})};
    // There are three cases. Without Accessibility permission, the permission notice and its
    // button show. With permission, the status row shows while the tap is active or has failed.
    // When the tap is neither active nor failed, no row appears.
    if (!c.isTrusted.get()) {
        // The notice takes the row up to its button, not a share of it.
        sections.push_back(Section({HStack({
            View(NoticeRow(
                     "lock.fill", Color::orange(),
                     L("Trackpad ve fareyi ayrı ayarlayabilmek için Irvo'nun kaydırma olaylarına erişmesi gerekiyor "
                       "(Erişilebilirlik izni).")))
                .layoutPriority(1),
            Spacer(),
            Button(L("İzin Ver…"), [&c] { c.requestAccessibility(); }).fixedSize().id(std::string("allow")),
        })}));
    } else if (c.isActive.get() || c.tapFailed.get()) {
        sections.push_back(Section({statusRow(c)}));
    }
    sections.push_back(deviceSection(c, devices[0]));
    // The three-finger tap toggle sits between the trackpad and mouse sections, as its own
    // section.
    sections.push_back(Section({pointerToggle(
        c, "Üç parmakla dokunma: orta tık",
        "Tarayıcıda bağlantıyı yeni sekmede açar, sekmeyi kapatır. Sistem Ayarları'nda üç parmakla dokunma "
        "\"Sözlükte ara\" olarak ayarlıysa ikisi birlikte çalışır.",
        c.pointer.get().trackpadMiddleClick, [](PointerPreferences& r, bool on) { r.trackpadMiddleClick = on; })}));
    sections.push_back(deviceSection(c, devices[1]));
    sections.push_back(mouseExtras(c));
    sections.push_back(mouseButtons(c));
    sections.push_back(Section({VStack(
        {.alignment = HAlign::leading, .spacing = 4},
        {labelled(
             Text(L("macOS \"Doğal kaydırma\" ayarı")),
             Text(L(c.systemNatural.get() ? "Açık" : "Kapalı")).foregroundStyle(Color::secondary())),
         Text(L("macOS bu ayarı trackpad ve fare için birlikte uygular; Irvo farklı seçtiğiniz aygıtta yönü ters "
                "çevirir. Irvo kapanınca sistem ayarı geri gelir."))
             .font(Font::caption())
             .foregroundStyle(Color::secondary())})}));
    sections.push_back(PageFooter());
    // The closure holds the controller's address, so the controller must outlive the form.
    PointerController* controller = &c;
    return Form(std::move(sections)).onAppear([controller] { controller->refreshSystem(); });
}

} // namespace irvo
