#include "UiFixture.h"

#include "ui/TextEngine.h"

#include <algorithm>

using namespace irvo;
using namespace irvo::ui;

namespace {

// Names of apps, songs and clipboard entries come in every script; the
// fallback fonts must draw them, emoji in colour.
class TextScriptsTest : public test::UiFixture { };

TEST_F(TextScriptsTest, EveryScriptAndEmojiHasAGlyph)
{
    const char* samples[] = {"漢字", "かなカナ", "한글", "😀🎵", "Ağaç ñandú", "漢字かな한글 😀🎵"};
    for (const char* sample : samples) {
        SCOPED_TRACE(sample);
        auto layout = TextLayout::make(sample, TextStyle {.font = Font::body()}, infinity);
        EXPECT_EQ(layout->unknownGlyphs(), 0);
        EXPECT_GT(layout->size().width, 0);
    }
}

TEST_F(TextScriptsTest, EmojiDrawInColour)
{
    auto h = host(Text("漢字かな한글 😀🎵").font(Font::title()), {320, 60});
    Bitmap b = h->render(2);
    ASSERT_TRUE(b.writePNG(outputDir() / "scripts.png"));
    // Black text on white has no saturated pixel; the smiling face does.
    double mostSaturated = 0;
    for (double y = 0; y < 60; y += 0.5)
        for (double x = 0; x < 320; x += 0.5) {
            const Color c = b.colorAt({x, y});
            mostSaturated = std::max(mostSaturated, std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}));
        }
    EXPECT_GT(mostSaturated, 0.5);
}

} // namespace
