/*
 * Draws the microphone test meter as a row of rounded cells. Each cell's colour comes from its
 * position along the row, and its opacity comes from `segmentOpacity`. Changes to `level` animate
 * over 0.08 seconds.
 */
#include "audio/pages/LevelMeter.h"

#include "ui/Views.h"

namespace irvo {

double LevelMeter::segmentOpacity(int i) const
{
    // With 24 segments and a level of 0.5, cells 0–11 are lit; cell 12 sits exactly at 0.5 and is
    // not. A peak of 0.9 marks cell int(21.6) = 21.
    const float position = float(i) / float(segments);
    if (position < level)
        return 1.0;
    if (isActive && i == int(peak * float(segments)))
        return 0.8;
    return 0.15;
}

ui::View LevelMeter::body(ui::Context&) const
{
    using namespace ui;
    Children cells;
    for (int i = 0; i < segments; ++i) {
        const float position = float(i) / float(segments);
        // With 24 segments, cell 20 (0.833) is yellow and cell 21 (0.875) is red.
        const Color color = position > 0.85f ? Color::red() : position > 0.65f ? Color::yellow() : Color::green();
        cells.push_back(RoundedRectangle(1.5, true)
                            .fill(color)
                            .opacity(segmentOpacity(i))
                            .frame(Frame {.maxWidth = infinity, .maxHeight = infinity})
                            .id(i));
    }
    return HStack({.alignment = VAlign::center, .spacing = 2}, std::move(cells))
        .opacity(isActive ? 1.0 : 0.5)
        .animation(Animation::linear(0.08), level);
}

} // namespace irvo
