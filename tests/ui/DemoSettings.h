/*
 * Builds a demo settings window on one model of observed properties. A sidebar list binds its
 * selection to the model's page. A grouped form binds toggles, sliders, pickers and a text field
 * straight to the model's other properties, so each edit is written back through its binding with
 * no handler in between. The form and the sidebar keep only a pointer to the model, so the model
 * must outlive every view built from them. The window puts the sidebar beside the general form.
 */
#pragma once

// A small settings model and page used by the view-kit tests: a sidebar, a page
// header and a grouped form with toggles, sliders, pickers and a text field.

#include "base/Observation.h"
#include "ui/Views.h"

#include <string>

namespace irvo::test {

// The sidebar rows carry these values as tags, so selecting a row writes one of them into the
// model's page.
enum class DemoPage {
    general,
    sound,
    display,
    privacy,
};

// The theme picker tags its three rows with these values and writes the chosen one into the
// model's theme.
enum class DemoTheme {
    system,
    light,
    dark,
};

// A fresh model shows these defaults: launch and menu bar on, feedback off, volume at 0.6, balance
// centred and quality on the middle tag.
struct DemoModel {
    base::Property<bool> launchAtLogin {true};
    base::Property<bool> showInMenuBar {true};
    base::Property<bool> playFeedback {false};
    base::Property<double> volume {0.6};
    base::Property<double> balance {0.5};
    base::Property<DemoTheme> theme {DemoTheme::system};
    // The segmented picker is matched against the tags 0, 1 and 2, so the default 1 selects the
    // middle segment.
    base::Property<int> quality {1};
    base::Property<std::string> deviceName {"MacBook Pro"};
    // The sidebar's list selection writes this property; it starts on the general page.
    base::Property<DemoPage> page {DemoPage::general};
};

// The coloured tile with a white symbol at the top of each page.
inline ui::View settingsIcon(const std::string& symbol, ui::Color color, double size)
{
    using namespace ui;
    // The symbol is drawn at 55% of the tile's side and the corners are rounded at 26%, so a
    // 40-point tile gets a 22-point symbol and 10.4-point corners.
    return SystemImage(symbol)
        .font(Font::system(size * 0.55, FontWeight::semibold))
        .foregroundStyle(Color::white())
        .frame(size, size)
        .background(RoundedRectangle(size * 0.26).fill(Paint::standardGradient(color)));
}

// Holds all of its inputs by value; the defaulted equality compares the title, the summary, the
// symbol and the colour.
struct DemoHeader : ui::Component {
    DemoHeader(std::string t, std::string s, std::string sym, ui::Color c)
        : title(std::move(t))
        , summary(std::move(s))
        , symbol(std::move(sym))
        , color(c)
    {
    }
    std::string title, summary, symbol;
    ui::Color color;
    bool operator==(const DemoHeader&) const = default;

    // Places the 40-point icon beside a leading-aligned stack of a semibold title and a secondary
    // summary, with 4 points of padding above and below.
    ui::View body(ui::Context&) const override
    {
        using namespace ui;
        return HStack(
                   {.spacing = 12},
                   {
                       settingsIcon(symbol, color, 40),
                       VStack(
                           {.alignment = HAlign::leading, .spacing = 2},
                           {
                               Text(title).font(Font::title3().weight(FontWeight::semibold)),
                               Text(summary).font(Font::subheadline()).foregroundStyle(Color::secondary()),
                           }),
                   })
            .padding(Edges::vertical, 4);
    }
};

// Keeps a non-owning pointer, so the model passed in must outlive the form and every view built
// from it.
struct DemoGeneralForm : ui::Component {
    explicit DemoGeneralForm(DemoModel& m)
        : model(&m)
    {
    }
    DemoModel* model;

    ui::View body(ui::Context&) const override
    {
        using namespace ui;
        DemoModel& m = *model;
        // The first section holds only the header. The other sections bind each control to one
        // model property, and two of the controls carry the scroll anchors "launch" and "volume".
        return Form({
            Section({View(DemoHeader("Genel", "Başlangıç, menü çubuğu ve görünüm", "gearshape.fill", Color::gray()))}),
            Section(
                "Başlangıç",
                {
                    Toggle("Oturum açıldığında başlat", bind(m.launchAtLogin)).scrollAnchor("launch"),
                    Toggle("Menü çubuğunda göster", bind(m.showInMenuBar)),
                    Toggle("Geri bildirim sesi çal", bind(m.playFeedback)),
                }),
            Section(
                "Ses",
                {
                    Slider(bind(m.volume), {}, Text("Ses düzeyi")).scrollAnchor("volume"),
                    Slider(bind(m.balance), {}, Text("Denge")),
                    Picker(
                        "Kalite", bind(m.quality), {Text("Düşük").tag(0), Text("Orta").tag(1), Text("Yüksek").tag(2)})
                        .pickerStyle(PickerStyle::segmented),
                },
                "Ses düzeyi tüm çıkışlara uygulanır."),
            Section(
                "Görünüm",
                {
                    Picker(
                        "Tema", bind(m.theme),
                        {Text("Sistem").tag(DemoTheme::system), Text("Açık").tag(DemoTheme::light),
                         Text("Koyu").tag(DemoTheme::dark)}),
                    TextField("Aygıt adı", bind(m.deviceName)),
                    LabeledContent("Sürüm", "1.4.2"),
                }),
        });
    }
};

// Selecting a row writes that row's DemoPage tag through the binding into the model's page. The
// privacy row is in a section of its own.
struct DemoSidebar : ui::Component {
    explicit DemoSidebar(DemoModel& m)
        : model(&m)
    {
    }
    DemoModel* model;
    ui::View body(ui::Context&) const override
    {
        using namespace ui;
        return List(
            bind(model->page),
            {
                Section(
                    "Ayarlar",
                    {
                        Label("Genel", "gearshape").tag(DemoPage::general),
                        Label("Ses", "speaker.wave.2").tag(DemoPage::sound),
                        Label("Ekran", "display").tag(DemoPage::display),
                    }),
                Section(
                    "Güvenlik",
                    {
                        Label("Gizlilik", "hand.raised").tag(DemoPage::privacy),
                    }),
            });
    }
};

// Both panes point at the same model, which must therefore outlive the window.
inline ui::View demoWindow(DemoModel& m)
{
    return ui::SplitView(ui::View(DemoSidebar(m)), ui::View(DemoGeneralForm(m)));
}

} // namespace irvo::test
