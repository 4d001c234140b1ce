/*
 * Builds the displays settings page from the controller's `displays` list: a header, then either
 * an empty-state notice or, for each display, a brightness row and a resolution row, then the
 * brightness-keys section and the footer. The slider and the toggle write through to the
 * controller, whose `setBrightness` and `setBrightnessKeysEnabled` replace the values the page
 * reads. The page asks the controller to refresh the displays each time it appears.
 */
#include "displays/DisplaysView.h"

#include "app/Localization.h"
#include "app/Page.h"
#include "app/Permissions.h"
#include "controls/NoticeRow.h"
#include "controls/PageFooter.h"
#include "controls/PageHeader.h"
#include "controls/PercentText.h"
#include "controls/SearchAnchor.h"
#include "controls/VolumeSlider.h"
#include "displays/DisplayController.h"
#include "displays/ResolutionMenu.h"

namespace irvo {

using namespace ui;

namespace displaysview_detail {
    // Passed through `L` for the toggle's label and used unlocalized as the search anchor's key.
    constexpr const char* keysTitle = "Parlaklık tuşları harici ekranı ayarlasın";

    View emptyNotice()
    {
        return VStack(
                   {.spacing = 8},
                   {
                       SystemImage("display").font(Font::largeTitle()).foregroundStyle(Color::tertiary()),
                       Text(L("Bağlı harici ekran yok")).foregroundStyle(Color::secondary()),
                       Text(L("Bir monitör bağladığınızda parlaklığını buradan ve klavyeden ayarlayabilirsiniz."))
                           .font(Font::caption())
                           .foregroundStyle(Color::tertiary())
                           .multilineTextAlignment(TextAlignment::center),
                   })
            .frame(Frame {.maxWidth = infinity})
            .padding(Edges::vertical, 24)
            .id("empty");
    }

    View brightnessRow(DisplayController& controller, const ExternalDisplay& display)
    {
        // One float feeds both the slider binding and the percent text, so the two always show the
        // same level.
        const float level = float(display.brightness);
        auto* ctl = &controller;
        // The caption follows `supportsDDC`, which becomes false once a display fails to answer
        // its first read.
        auto caption = display.supportsDDC
            ? Text(L("Donanımsal (DDC)")).font(Font::caption()).foregroundStyle(Color::green())
            : Text(L("Yazılımsal karartma")).font(Font::caption()).foregroundStyle(Color::orange());
        return HStack(
                   {
                       VStack(
                           {.alignment = HAlign::leading, .spacing = 2},
                           {Text(display.name), std::move(caption).id("caption")}),
                       Spacer(),
                       View(VolumeSlider(
                                Binding<float>(level, [ctl, id = display.id](float v) { ctl->setBrightness(v, id); }),
                                LevelRange {0, 1}, "sun.min.fill", "sun.max.fill"))
                           .frame(Frame {.width = 240})
                           .id("slider"),
                       Text(percentText(level))
                           .monospacedDigit()
                           .foregroundStyle(Color::secondary())
                           .frame(Frame {.width = 44, .alignment = Alignment::trailing()}),
                   })
            .id(display.id);
    }

    View keysSection(DisplayController& controller, Permissions& permissions, base::RunLoop& loop)
    {
        auto* ctl = &controller;
        const bool enabled = controller.brightnessKeysEnabled();
        const auto& statuses = permissions.statuses.get();
        auto accessibility = statuses.find(PermissionKind::accessibility);
        // A missing accessibility entry counts as not granted.
        const bool trusted = accessibility != statuses.end() && accessibility->second == PermissionStatus::granted;

        auto label = VStack(
            {.alignment = HAlign::leading, .spacing = 2},
            {
                Text(L(keysTitle)),
                Text(L("Parlaklık tuşları imlecin bulunduğu ekranı ayarlar. ⌥⇧ ile ince ayar."))
                    .font(Font::caption())
                    .foregroundStyle(Color::secondary()),
            });
        Children rows {searchAnchor(
            Toggle(std::move(label), Binding<bool>(enabled, [ctl](bool on) { ctl->setBrightnessKeysEnabled(on); }))
                .id("keys"),
            keysTitle)};
        // The notice appears only while the keys are on but the Accessibility permission is not
        // granted.
        if (enabled && !trusted) {
            auto* runLoop = &loop;
            // A weak handle, so a tap after the permissions store is gone does nothing.
            std::weak_ptr<Permissions> weak = permissions.weak_from_this();
            rows.push_back(HStack({
                                      NoticeRow(
                                          "lock.fill", Color::orange(),
                                          L("Parlaklık tuşlarını yakalamak için Erişilebilirlik izni gerekiyor.")),
                                      Spacer(),
                                      Button(
                                          L("İzin Ver…"),
                                          [runLoop, weak] {
                                              if (auto store = weak.lock())
                                                  base::launch(*runLoop, store->request(PermissionKind::accessibility));
                                          })
                                          .id("allow"),
                                  })
                               .id("permission"));
        }
        // The section has an empty header and carries the explanation of DDC versus software
        // dimming as its footer.
        return Section(
            View(EmptyView()), std::move(rows),
            Text(L("Donanımsal ayar monitörün kendi parlaklığını değiştirir (DDC/CI). Desteklemeyen ekranlar "
                   "yazılımsal karartılır."))
                .font(Font::caption())
                .foregroundStyle(Color::secondary()));
    }
}

using namespace displaysview_detail;

View DisplaysView::body(Context& cx) const
{
    auto& controller = cx.env<DisplayController>();
    auto& permissions = cx.env<Permissions>();
    const auto& displays = controller.displays.get();

    // The page header always comes first, whether or not any displays are listed.
    Children sections {Section({View(PageHeader(Page::displays))})};
    if (displays.empty()) {
        sections.push_back(Section({emptyNotice()}));
    } else {
        Children brightness, resolution;
        for (const auto& display : displays) {
            brightness.push_back(brightnessRow(controller, display));
            resolution.push_back(
                HStack({Text(display.name), Spacer(), View(ResolutionMenu(display.id))}).id(display.id));
        }
        sections.push_back(Section(L("Parlaklık"), std::move(brightness)).id("brightness"));
        sections.push_back(Section(L("Çözünürlük"), std::move(resolution)).id("resolution"));
    }
    // The keys section is shown even when no external display is connected.
    sections.push_back(keysSection(controller, permissions, cx.loop()));
    sections.push_back(PageFooter());
    auto* ctl = &controller;
    // Each appearance re-reads the screens, so a display plugged in while the page was hidden
    // shows up.
    return Form(std::move(sections)).onAppear([ctl] { ctl->refresh(); });
}

} // namespace irvo
