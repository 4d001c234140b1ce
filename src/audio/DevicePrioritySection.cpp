/*
 * Builds the automatic-switching settings for one direction from the device store's rules. The
 * body copies the direction's rule set, collects the UIDs of the devices present now, and shows a
 * toggle that calls the rules' switch. While the rules are on it adds one row per remembered
 * device in priority order. Each row's buttons call the rules' block, unblock, move and forget
 * operations, which republish and save the rule set, so the view only reads and keeps no state.
 */
#include "audio/DevicePrioritySection.h"

#include "app/Localization.h"
#include "audio/DeviceStore.h"
#include "base/Text.h"
#include "controls/SearchAnchor.h"
#include "ui/Views.h"

#include <algorithm>
#include <set>

namespace irvo {

namespace device_priority_detail {

    using namespace ui;

    // An icon-only borderless button with a hover help text.
    View borderless(std::string symbol, Color color, std::string help, std::function<void()> action)
    {
        return Button(SystemImage(std::move(symbol)).foregroundColor(color), std::move(action))
            .buttonStyle(ButtonStyle::borderless)
            .help(help);
    }

    // One remembered device: its rank, symbol, name and connection, then its buttons.
    View priorityRow(
        DeviceStore& devices, AudioScope scope, const KnownDevice& device, int rank, int count, bool isPresent,
        bool isBlocked)
    {
        // Closures capture the store's rules by reference and the UID by value, because `device`
        // refers into a rule set copy that ends when the body call returns.
        DeviceRules& rules = devices.rules;
        const std::string uid = device.uid;
        View name = Text(device.name);
        if (isBlocked)
            name = std::move(name).strikethrough().foregroundColor(Color::secondary());
        // A device that is not present shows its transport with a not-connected note.
        std::string second
            = isPresent ? device.transport : base::format(L("%@ · bağlı değil"), {base::arg(device.transport)});
        // Rank is 1-based, so the up button is off for the first row and the down button for the
        // last.
        Children row {
            Text(base::format(L("%lld"), {int64_t(rank)}))
                .font(Font::caption().weight(FontWeight::semibold))
                .monospacedDigit()
                .foregroundColor(Color::secondary())
                .frame(Frame {.width = 16}),
            SystemImage(device.symbol).foregroundColor(Color::secondary()).frame(Frame {.width = 22}),
            VStack(
                {.alignment = HAlign::leading, .spacing = 1},
                {std::move(name), Text(std::move(second)).font(Font::caption()).foregroundColor(Color::secondary())})
                .opacity(isPresent ? 1.0 : 0.55),
            Spacer(),
            isBlocked ? borderless(
                "nosign", Color::red(), L("Engeli kaldır"),
                [&rules, uid, scope] { rules.setBlocked(false, uid, scope); })
                      : borderless(
                          "checkmark.circle", Color::secondary(), L("Asla otomatik seçme"),
                          [&rules, uid, scope] { rules.setBlocked(true, uid, scope); }),
            borderless(
                "chevron.up", Color::primary(), L("Yukarı taşı"), [&rules, uid, scope] { rules.move(uid, -1, scope); })
                .disabled(rank == 1),
            borderless(
                "chevron.down", Color::primary(), L("Aşağı taşı"), [&rules, uid, scope] { rules.move(uid, +1, scope); })
                .disabled(rank == count),
        };
        // Only absent devices can be forgotten: a present one would be learned again at the next
        // evaluation.
        if (!isPresent)
            row.push_back(borderless(
                "trash", Color::primary(), L("Listeden kaldır"), [&rules, uid, scope] { rules.forget(uid, scope); }));
        // Identified by UID, which stays the same when the row moves.
        return HStack({.alignment = VAlign::center, .spacing = 10}, std::move(row)).id(uid);
    }

} // namespace device_priority_detail

ui::View DevicePrioritySection::body(ui::Context& cx) const
{
    using namespace ui;
    using namespace device_priority_detail;
    auto& devices = cx.env<DeviceStore>();
    const bool output = scope == AudioScope::output;
    // A copy of the current rule set; the rows and flags below read it, while edits go through
    // `editor`.
    const DeviceRuleSet rules = devices.rules.ruleSet(scope).get();
    std::set<std::string> present;
    for (const AudioDevice& device : output ? devices.outputDevices.get() : devices.inputDevices.get())
        present.insert(device.uid);

    DeviceRules& editor = devices.rules;
    // Copied so the toggle's closure holds the direction by value rather than through `this`.
    const AudioScope scope = this->scope;
    View label = VStack(
        {.alignment = HAlign::leading, .spacing = 2},
        {Text(L("Öncelik sırasına göre otomatik geç")),
         Text(
             output ? L("Bir aygıt takıldığında ya da çıkarıldığında listedeki ilk uygun aygıta geçilir.")
                    : L("Ör. AirPods mikrofonunu engelleyin: ses kalitesi düşmez, MacBook mikrofonu kullanılır."))
             .font(Font::caption())
             .foregroundColor(Color::secondary())});
    Children rows {searchAnchor(
        Toggle(
            std::move(label),
            Binding<bool>(rules.isEnabled, [&editor, scope](bool on) { editor.setEnabled(on, scope); })),
        "Öncelik sırasına göre otomatik geç")};
    // Rows appear only while switching is on; the toggle shows either way.
    if (rules.isEnabled) {
        const int count = int(rules.order.size());
        for (int i = 0; i < count; ++i) {
            const KnownDevice& device = rules.order[size_t(i)];
            // Ruled off from each other as the form rules off its rows.
            rows.push_back(Divider());
            rows.push_back(priorityRow(
                devices, scope, device, i + 1, count, present.contains(device.uid),
                rules.blocked.contains(device.uid)));
        }
    }
    return VStack({.alignment = HAlign::leading, .spacing = 9}, std::move(rows));
}

ui::View DevicePrioritySection::section(AudioScope scope, bool switching)
{
    using namespace ui;
    // Without `switching` the footer is an empty view.
    View footer = switching ? Text(L("Engellenen aygıta macOS geçerse Irvo geri alır."))
                                  .font(Font::caption())
                                  .foregroundColor(Color::secondary())
                            : View();
    return Section(Text(L("Otomatik Geçiş")), {View(DevicePrioritySection(scope))}, std::move(footer));
}

} // namespace irvo
