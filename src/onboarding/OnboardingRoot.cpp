/*
 * Builds the onboarding window's root view. It shows either the hello intro or the paged content
 * with its bottom bar, over an `OnboardingBackground` in a colour scheme chosen from the page and
 * the stored theme. The view's appear, disappear and change handlers connect the
 * `OnboardingModel`, the permission polling and the island's Siri preview. They also reopen the
 * window after a close when the onboarding is not done. The `forward` flag, which the buttons set
 * before every move, decides which side the incoming page slides in from. `languageChoice` and
 * `themeChoice` hold the pending picks until the primary button stores them.
 */
#include "onboarding/OnboardingRoot.h"

#include "app/LanguageStore.h"
#include "app/Localization.h"
#include "app/ThemeStore.h"
#include "appkit/Application.h"
#include "base/Defaults.h"
#include "base/RunLoop.h"
#include "base/Task.h"
#include "island/NotchIsland.h"
#include "menu/WindowOpener.h"
#include "onboarding/HelloView.h"
#include "onboarding/LanguageStep.h"
#include "onboarding/OnboardingBackground.h"
#include "onboarding/OnboardingControls.h"
#include "onboarding/PermissionsStep.h"
#include "onboarding/ReadyStep.h"
#include "onboarding/SiriStep.h"
#include "onboarding/ThemeStep.h"
#include "onboarding/WhatsNewStep.h"
#include "platform/Appearance.h"
#include "platform/Platform.h"
#include "ui/Views.h"

#include <algorithm>

namespace irvo {

namespace onboarding_root_detail {

    using namespace ui;

    // True while either the language or the appearance has not been stored.
    bool choicesMissing(const base::Defaults& defaults)
    {
        return !AppLanguage::chosen(defaults) || !AppTheme::chosen(defaults);
    }

    // The scheme of the stored appearance; following macOS without one.
    ColorScheme themeScheme(const platform::Platform& platform)
    {
        const auto chosen = AppTheme::chosen(platform.defaults);
        if (chosen == AppTheme::light)
            return ColorScheme::light;
        if (chosen == AppTheme::dark)
            return ColorScheme::dark;
        // With no stored theme, a `darkAqua` system appearance gives dark; any other gives light.
        return platform.appearance.systemAppearance() == platform::AppearanceName::darkAqua ? ColorScheme::dark
                                                                                            : ColorScheme::light;
    }

    // The hello and, until an appearance is stored, the language page read dark.
    ColorScheme scheme(const platform::Platform& platform, bool hello, OnboardingPhase phase)
    {
        if (hello)
            return ColorScheme::dark;
        // Once a theme is stored, the language page follows it like the other pages.
        if (phase == OnboardingPhase::language && !AppTheme::chosen(platform.defaults))
            return ColorScheme::dark;
        return themeScheme(platform);
    }

    // Closing the window leaves the onboarding only where a page may be left.
    bool reopensAfterClose(const base::Defaults& defaults, const OnboardingModel& model)
    {
        // With a choice missing, the window always comes back; closing on language or theme leaves
        // the model unfinished.
        if (choicesMissing(defaults))
            return true;
        const OnboardingPhase phase = model.phase.peek();
        // Closing on permissions or tour sets `isFinished` through `windowClosed`, so those pages
        // do not reopen. What's new and siri reopen only while the model is unfinished.
        return (phase == OnboardingPhase::whatsNew || phase == OnboardingPhase::siri) && !model.isFinished.peek();
    }

    View page(OnboardingPhase phase, const OnboardingRoot& root)
    {
        switch (phase) {
        case OnboardingPhase::language:
            // The language and theme pages edit the root's pending choices; they are stored only
            // when the primary action runs.
            return View(LanguageStep(root.languageChoice.binding()));
        case OnboardingPhase::theme:
            return View(ThemeStep(root.themeChoice.binding()));
        case OnboardingPhase::permissions:
            return View(PermissionsStep());
        case OnboardingPhase::tour:
            return View(ReadyStep());
        case OnboardingPhase::whatsNew:
            return View(WhatsNewStep());
        case OnboardingPhase::siri:
            return View(SiriStep());
        }
        // Fallback for a value outside the enum's cases.
        return EmptyView();
    }

    // Each page gets its own id, so a phase change replaces the view and runs its transition.
    const char* pageId(OnboardingPhase phase)
    {
        switch (phase) {
        case OnboardingPhase::language:
            return "language";
        case OnboardingPhase::theme:
            return "theme";
        case OnboardingPhase::permissions:
            return "permissions";
        case OnboardingPhase::tour:
            return "tour";
        case OnboardingPhase::whatsNew:
            return "whatsNew";
        case OnboardingPhase::siri:
            return "siri";
        }
        // Fallback for a value outside the enum's cases.
        return "";
    }

    // What the root works with: the environment's objects and the platform.
    struct Services {
        OnboardingModel& model;
        Permissions& permissions;
        LanguageStore& languages;
        ThemeStore& themes;
        NotchIsland& island;
        ui::Application& application;
        platform::Platform& platform;
    };

    std::function<void()> primaryAction(const Services& s, const OnboardingRoot& root, bool allGranted)
    {
        // The closures capture pointers and handle copies rather than `s`, which holds only
        // references for this call.
        OnboardingModel* model = &s.model;
        base::Defaults* defaults = &s.platform.defaults;
        auto forward = root.forward;
        // Marks what the page means as done, then moves on.
        auto moveOn = [model, forward](std::function<void()> mark) {
            return [model, forward, mark = std::move(mark)] {
                // The choice is stored first, so it is saved before `next` can finish and
                // `onFinish` opens the main window.
                mark();
                forward.set(true);
                model->next();
            };
        };
        switch (s.model.phase.peek()) {
        case OnboardingPhase::language: {
            LanguageStore* languages = &s.languages;
            auto choice = root.languageChoice;
            // The choice is read at click time, not when the button is built.
            return moveOn([languages, choice] { languages->set(choice.get()); });
        }
        case OnboardingPhase::theme: {
            ThemeStore* themes = &s.themes;
            auto choice = root.themeChoice;
            return moveOn([themes, choice] { themes->set(choice.get()); });
        }
        case OnboardingPhase::permissions:
            // While any permission is missing, the button requests them instead of moving on.
            if (!allGranted) {
                // The page stays: the poll sees the grants, and the last one moves on.
                std::weak_ptr<Permissions> weak = s.permissions.weak_from_this();
                base::RunLoop* loop = &s.platform.mainLoop;
                return [weak, loop] {
                    if (auto permissions = weak.lock())
                        base::launch(*loop, permissions->requestAll());
                };
            }
            // With everything granted, the snooze date is cleared before moving on.
            return moveOn([defaults] { defaults->remove(OnboardingModel::permissionsSnoozedUntilKey); });
        case OnboardingPhase::tour:
            return moveOn([defaults] { defaults->set(OnboardingModel::introTourSeenKey, base::Value(true)); });
        case OnboardingPhase::whatsNew:
        case OnboardingPhase::siri:
            // Both what's new and siri store the marker, so finishing either counts what's new as
            // seen.
            return moveOn([defaults] {
                defaults->set(
                    OnboardingModel::whatsNewSeenKey, base::Value(std::string(OnboardingModel::whatsNewMarker)));
            });
        }
        return [] {};
    }

    View bottomBar(const Services& s, const OnboardingRoot& root, bool allGranted)
    {
        OnboardingModel* model = &s.model;
        const auto& steps = s.model.steps.get();
        const OnboardingPhase phase = s.model.phase.get();
        const int index = s.model.stepIndex();
        const bool first = index == 0;
        auto forward = root.forward;

        // On the first page the button is hidden and disabled but keeps its 160-wide slot in the
        // row.
        View back = Button(
                        Text(L("Geri")),
                        [model, forward] {
                            // Going back sets `forward` to false, so the earlier page enters from
                            // the negative offset.
                            forward.set(false);
                            model->back();
                        })
                        .buttonStyle(ButtonStyle::borderless)
                        .foregroundStyle(Color::secondary())
                        .opacity(first ? 0 : 1)
                        .disabled(first)
                        .id(std::string("back"))
                        .frame(Frame {.width = 160, .alignment = Alignment::leading()});

        Children trailing;
        // "Later" is offered only on the permissions page while a permission is missing.
        if (phase == OnboardingPhase::permissions && !allGranted)
            trailing.push_back(Button(
                                   Text(L("Daha Sonra Hatırlat")),
                                   [model, forward] {
                                       forward.set(true);
                                       model->later();
                                   })
                                   .buttonStyle(ButtonStyle::borderless)
                                   .foregroundStyle(Color::secondary())
                                   .id(std::string("later")));
        // While `requestAll` runs, the primary button shows the busy title and spinner and is
        // disabled.
        const auto primary = OnboardingRoot::primary(phase, steps, allGranted, s.permissions.isRequestingAll.get());
        trailing.push_back(OnboardingButton(primary.title, primary.busy, primaryAction(s, root, allGranted))
                               .id(std::string("primary")));

        return HStack(
                   {.alignment = VAlign::center},
                   {std::move(back), Spacer(), View(PageDots(int(steps.size()), index)), Spacer(),
                    // At least 260 wide, and as wide as its buttons' titles need.
                    HStack({.alignment = VAlign::center, .spacing = 10}, std::move(trailing))
                        .fixedSize()
                        .frame(Frame {.minWidth = 260, .alignment = Alignment::trailing()})})
            .padding(Edges::horizontal, 30)
            .padding(Edges::top, 14)
            .padding(Edges::bottom, 24);
    }

    View content(const Services& s, const OnboardingRoot& root, bool allGranted)
    {
        // Every text follows a language change.
        (void)s.languages.revision.get();
        const OnboardingPhase phase = s.model.phase.get();
        // Example: going forward, the new page starts at +`slide` and moves to 0; going back, it
        // starts at -`slide`.
        const double from = root.forward.get() ? OnboardingRoot::slide : -OnboardingRoot::slide;
        // The page coming in slides and fades; the page going out only fades, over 0.18 s.
        View current = page(phase, root)
                           .transition(Transition::asymmetric(
                               Transition::offsetBy({from, 0}).combined(Transition::opacity()),
                               Transition::opacity().animation(Animation::easeOut(0.18))))
                           .id(std::string(pageId(phase)));
        View area = ZStack({std::move(current)})
                        .frame(Frame {.maxWidth = infinity, .maxHeight = infinity})
                        .clipped()
                        .id(std::string("pageArea"));
        // The spring runs only when the phase changes.
        return VStack({.spacing = 0}, {std::move(area), bottomBar(s, root, allGranted)})
            .animation(Animation::spring(0.4, 1.0), int(phase));
    }

} // namespace onboarding_root_detail

OnboardingRoot::OnboardingRoot(platform::Platform& platform)
    : languageChoice(LanguageStep::initialChoice(platform))
    , themeChoice(ThemeStep::initialChoice(platform))
{
    // The hello intro appears only when the first planned page at launch is the language page.
    showHello.set(OnboardingModel::launchPhase(platform) == OnboardingPhase::language);
}

std::vector<PermissionKind> OnboardingRoot::missingPermissions(const Permissions::Statuses& statuses)
{
    std::vector<PermissionKind> missing;
    // A kind missing from `statuses` counts as missing, so an empty map gives every kind.
    for (PermissionKind kind : allPermissionKinds) {
        auto it = statuses.find(kind);
        if (it == statuses.end() || it->second != PermissionStatus::granted)
            missing.push_back(kind);
    }
    return missing;
}

OnboardingRoot::Primary OnboardingRoot::primary(
    OnboardingPhase phase, const std::vector<OnboardingPhase>& steps, bool allGranted, bool requesting)
{
    switch (phase) {
    case OnboardingPhase::language:
    case OnboardingPhase::theme:
        return {L("Devam"), false};
    case OnboardingPhase::permissions:
        if (allGranted)
            return {L("Devam"), false};
        return {requesting ? L("İzinler isteniyor…") : L("Tüm İzinleri İste"), requesting};
    case OnboardingPhase::tour:
    case OnboardingPhase::whatsNew:
    case OnboardingPhase::siri:
        // Only the last planned page gets the finishing title. Example: with steps [tour, siri],
        // siri gets it and tour gets the continue title.
        return {!steps.empty() && steps.back() == phase ? L("Irvo'yu Kullanmaya Başla") : L("Devam"), false};
    }
    return {L("Devam"), false};
}

ui::View OnboardingRoot::body(ui::Context& cx) const
{
    using namespace ui;
    using namespace onboarding_root_detail;
    // Without a platform in the environment, nothing is drawn.
    platform::Platform* platformPointer = cx.envIf<platform::Platform>();
    if (!platformPointer)
        return EmptyView();
    const Services s {cx.env<OnboardingModel>(), cx.env<Permissions>(), cx.env<LanguageStore>(),
                      cx.env<ThemeStore>(),      cx.env<NotchIsland>(), cx.env<ui::Application>(),
                      *platformPointer};
    // The scheme follows every appearance choice.
    (void)s.themes.revision.get();
    const bool hello = showHello.get();
    const OnboardingPhase phase = s.model.phase.get();
    const bool allGranted = missingPermissions(s.permissions.statuses.get()).empty();
    // The island previews Siri only after the hello, on what's new or siri, while the model is
    // unfinished and the island shows Siri.
    const bool previewOn = !hello && (phase == OnboardingPhase::whatsNew || phase == OnboardingPhase::siri)
        && s.island.showsSiri() && !s.model.isFinished.get();
    const ColorScheme colors = scheme(s.platform, hello, phase);

    // When the hello completes, it fades out over `HelloView::fade`, and the content fades in.
    View shown = hello ? View(HelloView([showHello = showHello] {
                             withAnimation(Animation::easeInOut(HelloView::fade), [&] { showHello.set(false); });
                         }))
                             .transition(Transition::opacity())
                             .id(std::string("hello"))
                       : content(s, *this, allGranted).transition(Transition::opacity()).id(std::string("content"));

    OnboardingModel* model = &s.model;
    Permissions* permissions = &s.permissions;
    NotchIsland* island = &s.island;
    ui::Application* application = &s.application;
    platform::Platform* platform = platformPointer;
    auto forward = this->forward;
    // The services live as long as the app's delegate: the permission store
    // tells whether they still do when the window goes away at quit, or a
    // delayed step comes due after it.
    std::weak_ptr<Permissions> alive = s.permissions.weak_from_this();

    // The window opener is set first, so both `onFinish` and a later reopen can use it. `onFinish`
    // is replaced on every appearance.
    auto appear = [model, permissions, island, application, previewOn, alive] {
        if (alive.expired())
            return;
        WindowOpener::action = application->openWindowAction();
        permissions->startPolling();
        // The main window opens through the stored opener when there is one, or through the
        // application otherwise. Then the onboarding window is dismissed and the app is activated.
        model->onFinish = [application] {
            if (WindowOpener::action)
                WindowOpener::action("main");
            else
                application->openWindow("main");
            application->dismissWindow(OnboardingRoot::windowIdentifier);
            application->activate();
        };
        island->siriPreview = previewOn;
    };
    auto disappear = [model, permissions, island, platform, alive] {
        if (alive.expired())
            return;
        // Polling stops and the preview clears before `windowClosed`. The reopen check then reads
        // the `isFinished` value that `windowClosed` may have just set.
        permissions->stopPolling();
        island->siriPreview = false;
        model->windowClosed();
        if (!reopensAfterClose(platform->defaults, *model))
            return;
        // The reopen waits `reopenDelay` seconds and happens only if an opener action is set by
        // then.
        platform->mainLoop.postAfter(base::seconds(OnboardingRoot::reopenDelay), [] {
            if (WindowOpener::action)
                WindowOpener::action(OnboardingRoot::windowIdentifier);
        });
    };
    // Only a change to all granted on the permissions page schedules the advance; a permission
    // being lost does nothing.
    auto granted = [model, platform, forward, alive](bool, bool now) {
        if (alive.expired() || !now || model->phase.peek() != OnboardingPhase::permissions)
            return;
        // The advance is posted after `grantedAdvanceDelay` seconds instead of running at once, so
        // the state is checked again when it comes due.
        platform->mainLoop.postAfter(
            base::seconds(OnboardingRoot::grantedAdvanceDelay), [model, platform, forward, alive] {
                // A click may have moved on, or finished on this last page, meanwhile.
                if (alive.expired() || model->phase.peek() != OnboardingPhase::permissions || model->isFinished.peek())
                    return;
                forward.set(true);
                // This mirrors the primary action's all-granted path: the snooze is cleared, then
                // the model moves on.
                platform->defaults.remove(OnboardingModel::permissionsSnoozedUntilKey);
                model->next();
            });
    };

    // The background is dark exactly when the chosen scheme is dark.
    return ZStack({std::move(shown)})
        .frame(width, height)
        .background(View(OnboardingBackground(colors == ColorScheme::dark)))
        .preferredColorScheme(colors)
        .onAppear(std::move(appear))
        .onDisappear(std::move(disappear))
        .onChange(
            previewOn,
            [island, alive](bool, bool on) {
                // Later preview changes reach the island only while the services are alive.
                if (!alive.expired())
                    island->siriPreview = on;
            })
        .onChange(allGranted, std::move(granted));
}

} // namespace irvo
