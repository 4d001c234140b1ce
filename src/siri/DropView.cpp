/*
 * Renders the drop as a view. body creates the shared engine on first use and wraps a geometry
 * reader around an animation timeline; each tick calls drop. drop runs step, which lays out the
 * drop, advances the clock, drives the engine from a take or from the shown state and its audio,
 * and renders a frame and outline. It then runs commit, which mirrors results into the probe and
 * posts binding and resting writes to the main loop, and finally stacks the shadow, glass and
 * colour layers. The engine lives in view state, so it persists across evaluations.
 */
#include "siri/DropView.h"

#include "base/RunLoop.h"
#include "platform/OperatingSystem.h"
#include "platform/Platform.h"
#include "siri/DropField.h"
#include "siri/DropGlass.h"
#include "siri/ScreenLens.h"
#include "siri/SiriGlassTake.h"
#include "ui/Views.h"

#include <algorithm>

namespace irvo {

// What one frame of the view works from.
struct DropView::Frame {
    DropServices* services;
    std::shared_ptr<DropEngine> engine;
    std::optional<TakeContext> take;
    std::shared_ptr<SiriGlassProbe> probe;
    ui::ColorScheme scheme;
    base::Date date;
    platform::Size size;
};

double DropView::orbScale(platform::Size size)
{
    // A 340 × 252 view gives min(2, 2) / 1.08 ≈ 1.85.
    const double scale = std::min(size.width / 170, size.height / 126) / 1.08;
    return scale <= 0.05 ? 0.05 : scale;
}

ui::View DropView::body(ui::Context& cx) const
{
    auto& services = cx.env<DropServices>();
    auto& box = engine.property();
    // The engine is created only on first evaluation and stored through modify, so later
    // evaluations reuse it.
    if (!box.peek())
        box.modify([&](std::shared_ptr<DropEngine>& e) {
            e = std::make_shared<DropEngine>(services.platform, services.tracks);
        });
    std::shared_ptr<DropEngine> e = box.peek();
    const auto& take = cx.env(keys::siriGlassTake);
    const auto& probe = cx.env(keys::siriGlassProbe);
    // The timeline pauses only without a take, while resting, and when idle.
    const bool paused = !take && resting.get() && state() == SiriGlassState::idle;
    const ui::ColorScheme scheme = cx.colorScheme();

    return ui::View(ui::GeometryReader([self = *this, services = &services, e, take, probe, scheme,
                                        paused](const ui::GeometryProxy& geometry) {
               return ui::TimelineView(
                   ui::TimelineSchedule::animation(0, paused),
                   [self, services, e, take, probe, scheme, size = geometry.size](const ui::TimelineContext& timeline) {
                       return self.drop(Frame {services, e, take, probe, scheme, timeline.date, size});
                   });
           }))
        .accessibilityHidden()
        .onDisappear([e, resting = resting] {
            e->stop();
            resting.set(true);
        });
}

DropView::Output DropView::step(const Frame& f) const
{
    DropEngine& engine = *f.engine;
    // Layout and backdrop.
    DropEngine::Layout layout;
    double backdrop = 0;
    if (auto* notch = std::get_if<Notch>(&placement)) {
        layout = DropEngine::Notch {notch->rect, notch->scale, notch->rect.maxY() + notch->gap};
    } else {
        layout = DropEngine::Orb {{f.size.width / 2, f.size.height / 2}, orbScale(f.size)};
        // A free orb gets a backdrop of 1 in light mode and 0.35 otherwise; a notch drop keeps 0.
        backdrop = f.scheme == ui::ColorScheme::light ? 1.0 : 0.35;
    }
    // The clock: the take's, or seconds since the view first drew.
    double clock;
    if (f.take) {
        clock = f.take->take->clock(f.date);
    } else {
        // The epoch is stored in the engine on its first frame, so the clock counts seconds from
        // there.
        if (!engine.epoch)
            engine.epoch = f.date;
        clock = std::max(0.0, std::chrono::duration<double>(f.date - *engine.epoch).count());
    }
    // A long gap (the app was busy) counts as a tenth of a second.
    const double dt = engine.lastClock ? std::min(0.1, std::max(0.0, clock - *engine.lastClock)) : 0;
    engine.lastClock = clock;

    Output out;
    if (f.take) {
        engine.follow(*f.take, clock);
    } else {
        // Called every frame; Tracks::prepare returns at once when the file is cached or loading.
        if (auto* file = std::get_if<SiriGlassAudio::File>(&audio.source()))
            FileVoice::prepare(f.services->tracks, file->url);
        const SiriGlassState shown = state();
        // awaiting holds a requested (from, to) change. While the shown state still equals the
        // from state, nothing is applied.
        if (!engine.awaiting) {
            if (shown != engine.mode)
                engine.apply(shown, clock, audio);
        } else if (shown != engine.awaiting->first || shown == engine.awaiting->second) {
            // The requested change arrived (or the owner decided otherwise).
            engine.awaiting.reset();
            if (shown != engine.mode)
                engine.apply(shown, clock, audio);
        }
        // Until then nothing is applied: applying `listening` again would restart the audio.
        if (engine.mode == SiriGlassState::listening && engine.listeningTo != audio) {
            engine.stopAudio();
            engine.startAudio(audio, clock);
        }
        // The engine may request a change only when there is a binding and the audio listens like
        // Siri.
        out.request = engine.advance(clock, dt, binding.has_value() && audio.listensLikeSiri());
    }
    // The stretch eases toward its target: at dt = 0.016 it closes 11.2 % of the gap. The cap at 1
    // keeps large steps from overshooting.
    engine.stretch += std::min(1.0, 7 * dt) * (stretch - engine.stretch);
    out.frame = engine.render(clock, layout, backdrop);
    if (out.frame.presence > 0.001)
        out.outline = DropField(out.frame).outline(180);
    if (f.take || engine.mode != SiriGlassState::idle) {
        out.resting = false;
    } else {
        // Resting needs the exit to be over (0.65 s after dismissal, or never summoned) and
        // near-silent levels.
        const bool exitOver = engine.dismissedAt ? clock - *engine.dismissedAt > 0.65 : !engine.summonedAt;
        out.resting = exitOver && engine.drive.levels.loudness < 0.001f;
    }
    return out;
}

void DropView::commit(const Frame& f, const Output& output) const
{
    if (f.probe) {
        f.probe->loudness = output.frame.amps[3];
        f.probe->presence = output.frame.presence;
        f.probe->state = f.engine->mode;
        f.probe->clock = output.frame.clock;
    }
    // Writes to the binding and to view state wait for the next turn, never
    // during the view update itself.
    auto& loop = f.services->platform.mainLoop;
    if (output.request && binding)
        loop.post([binding = *binding, change = *output.request] {
            // The binding is set only if it still holds the from state, so a change made meanwhile
            // by the owner wins.
            if (binding.get() == change.first)
                binding.set(change.second);
        });
    // Posting only on a difference keeps each frame from queuing a redundant write.
    if (output.resting != resting.property().peek())
        loop.post([resting = resting, value = output.resting] { resting.set(value); });
}

ui::View DropView::drop(const Frame& f) const
{
    const Output output = step(f);
    commit(f, output);
    const DropFrame& frame = output.frame;

    ui::Children layers;
    if (std::holds_alternative<Orb>(placement)) {
        OrbShadow shadow;
        shadow.frame = frame;
        shadow.strength = frame.extra[3];
        layers.push_back(std::move(shadow));
    }
    ScreenLens& lens = f.services->lens;
    ui::View glass;
    // With a captured bitmap the glass refracts it; otherwise the system glass is cut to the
    // outline.
    if (ui::Bitmap image = lens.bitmap()) {
        LensGlass lensGlass;
        lensGlass.image = image;
        lensGlass.rect = lens.rect.get();
        lensGlass.scale = lens.scale.get();
        lensGlass.frame = frame;
        lensGlass.points = output.outline;
        lensGlass.size = f.size;
        glass = std::move(lensGlass);
    } else
        glass = DropGlass(output.outline, f.size, f.services->platform.operatingSystem.version().majorVersion);
    // The glass fades in as extra[0] goes from 0.7 to 1; a value of 0.85 gives an opacity of 0.5.
    layers.push_back(std::move(glass).opacity(std::clamp((frame.extra[0] - 0.7) / 0.3, 0.0, 1.0)));
    // The full-size white rectangle gives the colour effect every pixel of the view.
    layers.push_back(ui::View(ui::Rectangle().fill(ui::Color::white())).colorEffect(frame.shader()));
    return ui::ZStack(ui::Alignment::topLeading(), std::move(layers))
        .frame(f.size.width, f.size.height, ui::Alignment::topLeading());
}

} // namespace irvo
