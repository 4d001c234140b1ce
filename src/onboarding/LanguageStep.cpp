/*
 * Builds the first run's language page: a globe among four floating greeting bubbles, the title,
 * and one tappable card for each language in AppLanguage::allCases(). The body reads the selection
 * binding to mark the chosen card, and it badges the language the system suggests. A tap springs
 * the binding to the new language and, when a LanguageStore is in the environment, stores it at
 * once. Cards fade in one after another. The static helpers give each card's greeting, the
 * system's suggestion and a host's starting choice.
 */
#include "onboarding/LanguageStep.h"

#include "app/LanguageRefresh.h"
#include "app/LanguageStore.h"
#include "app/Localization.h"
#include "onboarding/OnboardingControls.h"
#include "platform/Locale.h"
#include "platform/Platform.h"
#include "ui/Views.h"

#include <array>

namespace irvo {

namespace language_step_detail {

    using namespace ui;

    // One hero bubble: its word, tint, resting offset from the globe's centre, and the amplitude,
    // speed and phase handed to floating, which differ per bubble so the four bob out of step.
    struct Bubble {
        const char* word;
        Color color;
        Point offset;
        double amplitude, speed, phase;
    };

    // A capsule label filled with the standard gradient of the given colour, lifted by a soft
    // shadow.
    View bubble(const std::string& word, const Color& color)
    {
        return Text(word)
            .font(Font::callout().weight(FontWeight::semibold))
            .foregroundColor(Color::white())
            .padding(Edges::horizontal, 14)
            .padding(Edges::vertical, 8)
            .background(Capsule().fill(Paint::standardGradient(color)))
            .shadow(Color(0, 0, 0, 0.25), 8, 0, 3);
    }

    View hero()
    {
        // The words are fixed literals, not localized; two bubbles sit left and two right of the
        // globe, 112 to 150 points out.
        const std::array<Bubble, 4> bubbles {{
            {"Merhaba", Color::pink(), {-150, -18}, 7, 1.1, 0.5},
            {"Hello", Color::blue(), {150, -30}, 6, 0.8, 1.7},
            {"Hola", Color::orange(), {112, 42}, 5, 1.3, 2.6},
            {"Hallo", Color::green(), {-118, 46}, 5, 0.95, 3.4},
        }};
        // The globe is the first child, so the ZStack draws it beneath every bubble.
        Children layers {SystemImage("globe")
                             .font(Font::system(64, FontWeight::light))
                             .symbolRenderingMode(SymbolRenderingMode::hierarchical)
                             .foregroundStyle(Color::primary())};
        for (const Bubble& b : bubbles)
            layers.push_back(
                floating(bubble(b.word, b.color).offset(b.offset.x, b.offset.y), b.amplitude, b.speed, b.phase));
        // The hero spans the width but keeps a fixed height of 120 points.
        return ZStack(std::move(layers)).frame(Frame {.maxWidth = infinity, .minHeight = 120, .maxHeight = 120});
    }

    View card(AppLanguage language, bool selected, bool suggested, bool dark, std::function<void()> action)
    {
        Children top;
        // On the selected card, itself tinted with the accent, the badge turns
        // solid so that it does not read blue on blue.
        if (suggested)
            top.push_back(Text(L("Önerilen"))
                              .font(Font::caption2().weight(FontWeight::semibold))
                              .foregroundColor(selected ? Color::white() : Color::accent())
                              .padding(Edges::horizontal, 7)
                              .padding(Edges::vertical, 3)
                              .background(Capsule().fill(Color::accent().opacity(selected ? 1.0 : 0.22))));
        top.push_back(Spacer());
        // The symbol swaps between the empty and the filled circle with a replace transition, and
        // it bounces when the card becomes selected.
        top.push_back(SystemImage(selected ? "checkmark.circle.fill" : "circle")
                          .font(Font::title3())
                          .foregroundColor(selected ? Color::accent() : Color::secondary().opacity(0.5))
                          .contentTransition(ContentTransition::symbolReplace)
                          .symbolEffect("bounce", selected));
        // A fixed 200 by 128 tile; the selected one gets a 0.16 accent tint, a 2.5-point accent
        // border and a 1.03 scale.
        View label
            = VStack(
                  {.alignment = HAlign::leading, .spacing = 6},
                  {HStack(std::move(top)),
                   Text(LanguageStep::greeting(language)).font(Font::system(24, FontWeight::bold)),
                   Text(std::string(language.nativeName())).font(Font::callout()).foregroundStyle(Color::secondary())})
                  .padding(16)
                  .frame(200, 128, Alignment::topLeading())
                  // On the dark page (the first run's, whatever the Mac's
                  // appearance) a faint light veil stands for the material, so
                  // that the card stays as dark as the page and its white texts read.
                  .background(ZStack(
                      {dark ? RoundedRectangle(18).fill(Color::white(1, 0.07))
                            : RoundedRectangle(18).fill(Paint::material(Material::ultraThin)),
                       RoundedRectangle(18).fill(Color::accent().opacity(selected ? 0.16 : 0))}))
                  .overlay(
                      selected
                          ? RoundedRectangle(18).strokeBorder(Color::accent(), 2.5)
                          : RoundedRectangle(18).strokeBorder(dark ? Color::white(1, 0.14) : Color(0, 0, 0, 0.1), 1))
                  .scaleEffect(selected ? 1.03 : 1.0)
                  .contentShape(RoundedRectangle(18));
        // The language's raw value is the card's id, so each card keeps its identity, and its
        // animations, across rebuilds.
        return Button(std::move(label), std::move(action))
            .buttonStyle(ButtonStyle::plain)
            .id(std::string(language.rawValue()));
    }

} // namespace language_step_detail

// Only tr, en and es have a greeting; any other value falls through to an empty string.
std::string LanguageStep::greeting(AppLanguage language)
{
    switch (AppLanguage::Value(language)) {
    case AppLanguage::tr:
        return "Merhaba";
    case AppLanguage::en:
        return "Hello";
    case AppLanguage::es:
        return "Hola";
    }
    return {};
}

AppLanguage LanguageStep::detected(platform::Platform& platform)
{
    return AppLanguage::detected(platform.locale.preferredLanguages());
}

// A choice stored in the defaults wins; the system's suggestion applies only without one.
AppLanguage LanguageStep::initialChoice(platform::Platform& platform)
{
    if (auto chosen = AppLanguage::chosen(platform.defaults))
        return *chosen;
    return detected(platform);
}

ui::View LanguageStep::body(ui::Context& cx) const
{
    using namespace ui;
    using namespace language_step_detail;
    // Subscribing here makes every L() text rebuild as soon as a tap changes the language.
    followLanguage(cx); // the texts follow every choice
    LanguageStore* store = cx.envIf<LanguageStore>();
    platform::Platform* platform = cx.envIf<platform::Platform>();
    // Without a Platform in the environment the badge goes to English.
    const AppLanguage suggestion = platform ? detected(*platform) : AppLanguage(AppLanguage::en);
    const bool dark = cx.colorScheme() == ColorScheme::dark;
    Children cards;
    int index = 0;
    for (AppLanguage language : AppLanguage::allCases()) {
        // The binding is captured by value, so the tap works after this body is gone; only the
        // selection change runs inside the spring, so the card's tint, border and scale animate
        // while the store write does not.
        auto tap = [selection = selection, store, language] {
            withAnimation(Animation::spring(0.35, 0.7), [&] { selection.set(language); });
            if (store)
                store->set(language);
        };
        // Entrance delays grow by 0.08 s per card: 0.15, 0.23, 0.31 s for the first three.
        cards.push_back(appearIn(
            card(language, selection.get() == language, language == suggestion, dark, std::move(tap)),
            0.15 + 0.08 * index++));
    }
    // The stack hangs from the top of the page, 34 points down, with 26 points between hero, title
    // and cards.
    return VStack(
               {.spacing = 26},
               {hero(),
                View(OnboardingTitle(
                    L("Dil seçin"),
                    L("Irvo'nun arayüz dilini seçin. Dilediğiniz zaman Ayarlar'dan değiştirebilirsiniz."))),
                HStack({.spacing = 14}, std::move(cards))})
        .padding(Edges::top, 34)
        .frame(Frame {.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::top()});
}

} // namespace irvo
