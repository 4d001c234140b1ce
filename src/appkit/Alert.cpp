/*
 * Implements the alert as a hidden-titlebar window at the modal-panel level, whose content is
 * built from the Alert's public fields. `show` creates the window and view. Every answer funnels
 * into `finish`: a button click, Return, the window's cancel action, `pressButton`, or a queued
 * scripted answer. `finish` records the result once, copies the text and check box back, and
 * releases the window on a later loop turn. `beginModal` polls for scripted answers with timers
 * and delivers the result through a posted completion; `runModal` nests the main loop and, on a
 * manual clock, moves virtual time itself. A shared alive flag makes callbacks that outlive the
 * Impl do nothing.
 */
#include "appkit/Alert.h"

#include "appkit/Desktop.h"
#include "appkit/Window.h"
#include "base/Observation.h"
#include "base/RunLoop.h"
#include "platform/Application.h"
#include "platform/Workspace.h"
#include "ui/Views.h"

#include <cstdio>

namespace irvo::ui {

namespace {
    constexpr double alertWidth = 260;
    constexpr double padding = 20;
    // This is the limit for `runModal` on a manual clock, measured in virtual time from `shownAt`.
    const base::Duration giveUpAfter = base::seconds(3600);

    // Used only when no button has the cancel role: an exact title match with one of these words
    // marks that button as the cancel button.
    bool looksLikeCancel(const std::string& title)
    {
        for (const char* t : {"Vazgeç", "İptal", "Cancel", "Cancelar"})
            if (title == t)
                return true;
        return false;
    }

    // While the alert is shown, these properties are bound to the text field and the check box;
    // `finish` reads them back into the result.
    struct AlertModel {
        base::Property<std::string> text;
        base::Property<bool> suppression;
    };

    struct AlertView : Component {
        const Alert* alert = nullptr;
        AlertModel* model = nullptr;
        std::function<void(int)> press;
        platform::AppIcon icon;
        // -1 when no button answers the cancel action.
        int cancelIndex = -1;

        View body(Context&) const override
        {
            Children rows;
            // Copied so the canvas closure owns its own icon instead of referring to the view.
            auto appIcon = icon;
            rows.push_back(Canvas([appIcon](GraphicsContext& g, Size s) {
                               desktop::drawAppIcon(g.cairo(), Rect(0, 0, s.width, s.height), appIcon);
                           }).frame(64, 64));
            if (!alert->messageText.empty())
                rows.push_back(Text(alert->messageText)
                                   .font(Font::system(13, FontWeight::bold))
                                   .multilineTextAlignment(TextAlignment::center)
                                   .fixedSize(false, true)
                                   .frame({.maxWidth = infinity}));
            if (!alert->informativeText.empty())
                rows.push_back(Text(alert->informativeText)
                                   .font(Font::system(11))
                                   .multilineTextAlignment(TextAlignment::center)
                                   .fixedSize(false, true)
                                   .frame({.maxWidth = infinity}));
            if (alert->textFieldPlaceholder) {
                // Submitting the text field answers as the first button does.
                auto pressFirst = press;
                rows.push_back(TextField(*alert->textFieldPlaceholder, bind(model->text))
                                   .onSubmit([pressFirst] { pressFirst(0); })
                                   .frame({.maxWidth = infinity}));
            }
            if (alert->showsSuppressionButton)
                rows.push_back(Toggle(alert->suppressionTitle, bind(model->suppression))
                                   .toggleStyle(ToggleStyle::checkbox)
                                   .frame({.maxWidth = infinity, .alignment = Alignment::leading()}));
            // Display order: the default first, a cancel button last.
            std::vector<int> order;
            for (int i = 0; i < int(alert->buttons().size()); ++i)
                if (i != cancelIndex)
                    order.push_back(i);
            // For example, buttons OK, Cancel (cancel role) and More give the display order 0, 2,
            // 1.
            if (cancelIndex >= 0)
                order.push_back(cancelIndex);
            auto button = [&](int i) {
                const auto& params = alert->buttons()[size_t(i)];
                auto pressIt = press;
                View b = Button(
                    Text(params.title).frame({.maxWidth = infinity}), params.role, [pressIt, i] { pressIt(i); });
                // Button 0 always gets the prominent style and Return. If it is also the cancel
                // button, it gets no Escape shortcut here, though the window's cancel action still
                // presses it.
                if (i == 0)
                    b = std::move(b)
                            .buttonStyle(ButtonStyle::borderedProminent)
                            .keyboardShortcut(KeyboardShortcut::defaultAction);
                else if (i == cancelIndex)
                    b = std::move(b).keyboardShortcut(KeyboardShortcut::cancelAction);
                return b;
            };
            // With order {0, 1}, button 1 goes on the left and the default, button 0, on the
            // right.
            if (order.size() == 2) {
                // Side by side, the default on the right.
                rows.push_back(HStack({.spacing = 8}, {button(order[1]), button(order[0])}).padding(Edges::top, 4));
            } else {
                Children column;
                for (int i : order)
                    column.push_back(button(i));
                rows.push_back(VStack({.spacing = 8}, std::move(column)).padding(Edges::top, 4));
            }
            return VStack({.spacing = 10}, std::move(rows)).padding(padding).frame({.width = alertWidth});
        }
    };
}

struct Alert::Impl {
    std::unique_ptr<Window> window;
    AlertModel model;
    std::optional<AlertResult> result;
    std::function<void(AlertResult)> completion;
    std::optional<platform::AlertAnswer> scripted;
    base::Duration shownAt {};
    base::Timer wake;
    base::Timer poll;
    bool modal = false;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

    // Closures check both that the weak handle locks and that the flag is true, so a closure that
    // locked it earlier still stops once the Impl is being destroyed.
    ~Impl() { *alive = false; }
};

Alert::Alert(platform::Platform& platform)
    : m_platform(platform)
    , m_impl(std::make_unique<Impl>())
{
}

// `finish` may already have moved the window out; in that case there is nothing to hide here.
Alert::~Alert()
{
    if (m_impl->window)
        m_impl->window->orderOut();
}

void Alert::addButton(std::string title, ButtonRole role) { m_buttons.push_back({std::move(title), role}); }

// True only between `show` and `finish`, because `finish` sets the result and moves the window
// out.
bool Alert::isShown() const { return m_impl->window && !m_impl->result; }
Window* Alert::window() const { return m_impl->window.get(); }

void Alert::show()
{
    auto& impl = *m_impl;
    // Guarantees at least one button, so index 0, the default, always exists.
    if (m_buttons.empty())
        addButton("Tamam");
    impl.result.reset();
    impl.model.text.set(text);
    impl.model.suppression.set(suppressionOn);
    int cancelIndex = -1;
    // When several buttons have the cancel role, the last one wins.
    for (int i = 0; i < int(m_buttons.size()); ++i)
        if (m_buttons[size_t(i)].role == ButtonRole::cancel)
            cancelIndex = i;
    // The title guess starts at index 1, so the default button can never become the cancel button
    // by its title.
    if (cancelIndex < 0)
        for (int i = 1; i < int(m_buttons.size()); ++i)
            if (looksLikeCancel(m_buttons[size_t(i)].title))
                cancelIndex = i;

    WindowOptions options;
    options.title = messageText;
    options.contentSize = {alertWidth, 200};
    options.styleMask = WindowStyle::titled;
    options.titlebar = TitlebarStyle::hidden;
    options.level = platform::WindowLevel::modalPanel;
    options.cornerRadius = 12;
    options.showsTitlebarButtons = false;
    impl.window = std::make_unique<Window>(m_platform, options);
    // Presses hold only a weak handle, so a click or cancel arriving after the alert is destroyed
    // does nothing.
    std::weak_ptr<bool> alive = impl.alive;
    auto press = [this, alive](int i) {
        if (auto a = alive.lock(); a && *a)
            finish(i);
    };
    auto appIcon
        = m_platform.workspace.currentApplication().icon.value_or(m_platform.workspace.genericApplicationIcon());
    AlertView view;
    view.alert = this;
    view.model = &impl.model;
    view.press = press;
    // An explicitly set icon wins; otherwise the running app's icon is used, or the generic
    // application icon when the app has none.
    view.icon = icon.value_or(appIcon);
    view.cancelIndex = cancelIndex;
    impl.window->setContent(View(std::move(view)));
    impl.window->sizeToFitContent();
    impl.window->center();
    // The cancel action does nothing when no cancel button was found.
    impl.window->onCancel = [press, cancelIndex] {
        if (cancelIndex >= 0)
            press(cancelIndex);
    };
    impl.window->makeKeyAndOrderFront();
    if (textFieldPlaceholder && impl.window->host())
        if (auto field = impl.window->host()->find(Query::role(Role::textField)))
            field.type("");
    // Scripted delays are counted from this moment on the platform clock, which is virtual when
    // the clock is manual.
    impl.shownAt = m_platform.clock.uptime();
}

// A title in the answer takes precedence: an unknown title gives none, even if an index is also
// set. Without a title the index defaults to 0, and an out-of-range index gives none.
std::optional<int> Alert::buttonIndexFor(const platform::AlertAnswer& answer) const
{
    if (answer.buttonTitle) {
        for (int i = 0; i < int(m_buttons.size()); ++i)
            if (m_buttons[size_t(i)].title == *answer.buttonTitle)
                return i;
        return std::nullopt;
    }
    int i = answer.button.value_or(0);
    if (i < 0 || i >= int(m_buttons.size()))
        return std::nullopt;
    return i;
}

// The answer's text and check box go into the model before `finish`, so the result carries them.
// An answer that names no button aborts the alert with a note on stderr.
void Alert::applyScripted(const platform::AlertAnswer& answer)
{
    auto& impl = *m_impl;
    if (answer.text)
        impl.model.text.set(*answer.text);
    if (answer.suppression)
        impl.model.suppression.set(*answer.suppression);
    auto index = buttonIndexFor(answer);
    if (!index) {
        std::fprintf(
            stderr, "irvo: the queued answer names no button of the alert \"%s\"; it is dismissed\n",
            messageText.c_str());
        finish(-1);
        return;
    }
    finish(*index);
}

// Only the first call counts: once a result exists or the window is gone, later presses return at
// once. Index 2 gives the response 1002; -1 gives `abort` (-1001).
void Alert::finish(int index)
{
    auto& impl = *m_impl;
    if (impl.result || !impl.window)
        return;
    AlertResult r;
    r.response = index >= 0 ? ModalResponse::firstButton + index : ModalResponse::abort;
    r.text = impl.model.text.get();
    r.suppressionOn = impl.model.suppression.get();
    impl.result = r;
    // Writing the answer back means a later `show` starts from the last answer's text and check
    // box state.
    text = r.text;
    suppressionOn = r.suppressionOn;
    // Stops the poll and the pending scripted answer, so neither fires after the answer.
    impl.wake.invalidate();
    impl.poll.invalidate();
    impl.scripted.reset();
    // The window goes on a later turn: the answer may come from its own button.
    impl.window->orderOut();
    // The window is moved into a posted empty closure and is destroyed only when that closure
    // goes, on a later turn, after the button handler that called `finish` has returned.
    m_platform.mainLoop.post([window = std::shared_ptr<Window>(std::move(impl.window))] {});
    // In `runModal` the caller reads the result directly. Otherwise the completion is moved out so
    // it runs once, posted to the main loop rather than inside `finish`.
    if (!impl.modal && impl.completion) {
        auto completion = std::move(impl.completion);
        impl.completion = nullptr;
        m_platform.mainLoop.post([completion, r] { completion(r); });
    }
}

// An out-of-range index is ignored. The title form takes the first button with that title and
// reports whether one matched.
void Alert::pressButton(int index)
{
    if (index >= 0 && index < int(m_buttons.size()))
        finish(index);
}

bool Alert::pressButton(const std::string& title)
{
    for (int i = 0; i < int(m_buttons.size()); ++i)
        if (m_buttons[size_t(i)].title == title) {
            finish(i);
            return true;
        }
    return false;
}

void Alert::beginModal(std::function<void(AlertResult)> completion)
{
    auto& impl = *m_impl;
    // Cleared so that `finish` posts the completion instead of leaving the result for `runModal`.
    impl.modal = false;
    impl.completion = std::move(completion);
    show();
    // Queued answers: looked for now and then while the alert is up.
    std::weak_ptr<bool> alive = impl.alive;
    // Each check takes at most one queued answer. Once it has one, polling stops and a one-shot
    // timer fires at `shownAt` + `after`, clamped to zero. For example, shown at 10 s, an answer
    // after 2 s, found at 11 s: the delay is 1 s.
    auto check = [this, alive] {
        auto a = alive.lock();
        if (!a || !*a || m_impl->result)
            return;
        auto& im = *m_impl;
        if (!im.scripted) {
            im.scripted = m_platform.application.takeScriptedAlertAnswer();
            if (!im.scripted)
                return;
            im.poll.invalidate();
            auto due = im.shownAt + im.scripted->after;
            auto delay = std::max(base::Duration::zero(), due - m_platform.clock.uptime());
            im.wake = base::Timer::schedule(m_platform.mainLoop, delay, false, [this, alive] {
                if (auto b = alive.lock(); b && *b && m_impl->scripted) {
                    auto answer = *m_impl->scripted;
                    applyScripted(answer);
                }
            });
        }
    };
    // Checks once right away; the 0.25 s repeating poll starts only when no answer was found and
    // none has arrived yet.
    check();
    if (!impl.scripted && !impl.result)
        impl.poll = base::Timer::schedule(m_platform.mainLoop, base::seconds(0.25), true, check);
}

AlertResult Alert::runModal()
{
    auto& impl = *m_impl;
    impl.modal = true;
    show();
    auto& loop = m_platform.mainLoop;
    auto& clock = m_platform.clock;
    // Takes a queued answer lazily on each call, so one queued while the alert is up is still
    // found, and gives its due time.
    auto due = [&]() -> std::optional<base::Duration> {
        if (!impl.scripted)
            impl.scripted = m_platform.application.takeScriptedAlertAnswer();
        if (!impl.scripted)
            return std::nullopt;
        return impl.shownAt + impl.scripted->after;
    };
    while (!impl.result) {
        // Stops when the alert is answered or a scripted answer is due. On a real clock, a
        // one-shot empty timer at the due time wakes the loop so this check runs again.
        loop.runUntil([&] {
            if (impl.result)
                return true;
            auto d = due();
            if (d && clock.uptime() >= *d)
                return true;
            if (d && !clock.isManual() && !impl.wake.isValid())
                impl.wake = base::Timer::schedule(loop, *d - clock.uptime(), false, [] {});
            return false;
        });
        if (impl.result)
            break;
        auto d = due();
        if (d && clock.uptime() >= *d) {
            auto answer = *impl.scripted;
            applyScripted(answer);
            break;
        }
        if (!clock.isManual())
            continue; // only a stop request ends a real-time wait early
        // Virtual time stands still unless we move it: on to the next timer or the answer.
        auto next = loop.nextDeadline();
        std::optional<base::Duration> target = next;
        if (d && (!target || *d < *target))
            target = d;
        // With no timer and no answer, or a target more than an hour after `shownAt`, nothing can
        // ever answer, so the alert aborts instead of spinning.
        if (!target || *target - impl.shownAt > giveUpAfter) {
            std::fprintf(stderr, "irvo: nothing answered the alert \"%s\"; it is dismissed\n", messageText.c_str());
            finish(-1);
            break;
        }
        loop.advance(std::max(base::Duration::zero(), *target - clock.uptime()));
    }
    impl.modal = false;
    return *impl.result;
}

} // namespace irvo::ui
