/*
 * Checks what the editor paints by snapshotting it into images and testing single pixels or counts
 * of pixels. The background texture is built from seeded noise, a diagonal gradient and a scan
 * line on every third row. Tests check that it repeats exactly, that a rebuild gives the same
 * image and that a window without area keeps it. Other tests set the processor's level fields, run
 * one tick with the timer stopped and look for the bars, ticks, markers, lamps and artwork at
 * design-unit positions. toWindow maps those positions to window pixels at the editor's 0.85
 * scale.
 */
#include "EditorTestHarness.h"

using Access = KorvaneEditorTestAccess;

namespace
{
class EditorPainting : public EditorTesting::EditorTest
{
protected:
    juce::Image snapshot (KorvaneAudioProcessorEditor& e)
    {
        return e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f);
    }
};

// Window pixels of a design-unit rectangle, as the editor maps them.
juce::Rectangle<int> toWindow (juce::Rectangle<int> design)
{
    // Each value is rounded on its own, so a mapped width does not always match the gap between
    // the mapped edges. For example, x 908 becomes 772 (from 771.8) and a width of 14 becomes 12
    // (from 11.9).
    const auto scaled = [] (int v) { return static_cast<int> (std::round (static_cast<float> (v) * 0.85f)); };
    return { scaled (design.getX()), scaled (design.getY()), scaled (design.getWidth()), scaled (design.getHeight()) };
}

int countPixels (const juce::Image& image, juce::Rectangle<int> area, const std::function<bool (juce::Colour)>& matches)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (matches (image.getPixelAt (x, y)))
                ++count;
    return count;
}

// These are threshold classes, not exact colours. Lamp red needs red above 180 with green and blue
// below 90, and cyan needs green and blue both at least 41 above red.
bool isLampRed (juce::Colour c) { return c.getRed() > 180 && c.getGreen() < 90 && c.getBlue() < 90; }
bool isLight (juce::Colour c) { return c.getBrightness() > 0.7f; }
bool isCyan (juce::Colour c) { return c.getBlue() > c.getRed() + 40 && c.getGreen() > c.getRed() + 40; }

// Gives the mean brightness across a whole row, so a scan line shows up as a row brighter than its
// neighbours.
double rowMean (const juce::Image& image, int y)
{
    double sum = 0.0;
    for (int x = 0; x < image.getWidth(); ++x)
        sum += image.getPixelAt (x, y).getBrightness();
    return sum / image.getWidth();
}
} // namespace

TEST_F (EditorPainting, NoiseIsSeededAndBounded)
{
    // The noise is generated at the texture's own size and is deterministic. The first eight greys
    // of row 0 are pinned exactly, so any change to the seed or the generator fails here.
    const auto noise = Access::noise (816, 282);
    const std::vector<int> firstGreys { 127, 113, 113, 115, 120, 123, 117, 126 };

    for (size_t x = 0; x < firstGreys.size(); ++x)
    {
        const auto c = noise.getPixelAt (static_cast<int> (x), 0);
        EXPECT_EQ (c.getRed(), firstGreys[x]) << "x " << x;
        EXPECT_EQ (c.getGreen(), c.getRed());
        EXPECT_EQ (c.getBlue(), c.getRed());
        EXPECT_EQ (c.getAlpha(), 255);
    }

    EXPECT_EQ (countPixels (noise, noise.getBounds(), [] (juce::Colour c) { return c.getRed() < 112 || c.getRed() > 127; }), 0);
}

TEST_F (EditorPainting, TextureIsTheSameEveryTimeWithScanLinesOnEveryThirdRow)
{
    auto& e = openEditor();
    // juce::Image copies share their pixels, so a deep copy keeps the first texture unchanged
    // whatever the rebuild does.
    const auto first = Access::texture (e).createCopy();
    ASSERT_EQ (first.getBounds(), juce::Rectangle<int> (0, 0, 816, 282));
    EXPECT_EQ (first.getFormat(), juce::Image::ARGB);

    e.rebuildBackgroundTexture();
    const auto& second = Access::texture (e);

    int differing = 0;
    for (int y = 0; y < 282; ++y)
        for (int x = 0; x < 816; ++x)
            differing += first.getPixelAt (x, y) != second.getPixelAt (x, y) ? 1 : 0;
    EXPECT_EQ (differing, 0);

    // A scan line lifts its whole row above both neighbours; the gradient and noise barely change a row.
    for (int y = 1; y < 281; ++y)
    {
        // For example, row 3 is a scan line, so its mean exceeds the average of rows 2 and 4 by
        // more than 0.005. Row 4 has the bright row 3 beside it, so its lift is negative, and the
        // same holds for row 1 next to row 0.
        const auto lift = rowMean (first, y) - 0.5 * (rowMean (first, y - 1) + rowMean (first, y + 1));
        if (y % 3 == 0)
            EXPECT_GT (lift, 0.005) << "row " << y;
        else
            EXPECT_LT (lift, 0.0) << "row " << y;
    }
}

TEST_F (EditorPainting, TextureBlendsTheDiagonalGradientWithTwelvePercentNoise)
{
    auto& e = openEditor();
    const auto& texture = Access::texture (e);
    const auto noise = Access::noise (816, 282);

    // Two rows without a scan line, at the gradient's two ends: 88 % gradient plus 12 % noise grey.
    struct Corner
    {
        int x, y;
        juce::Colour gradient;
    };

    // Rows 1 and 281 leave remainders of 1 and 2 when divided by 3, so neither row carries a scan
    // line.
    for (const auto& corner : { Corner { 0, 1, juce::Colour { 0xff1a1e24 } }, Corner { 815, 281, juce::Colour { 0xff0a0c10 } } })
    {
        SCOPED_TRACE (juce::String (corner.x) + ", " + juce::String (corner.y));
        const auto grey = static_cast<float> (noise.getPixelAt (corner.x, corner.y).getRed());
        const auto pixel = texture.getPixelAt (corner.x, corner.y);
        // For example, a gradient channel of 20 over a noise grey of 120 expects 0.88 × 20 + 0.12
        // × 120 = 32, within 1.5.
        const auto expected = [&] (juce::uint8 channel) { return 0.88f * static_cast<float> (channel) + 0.12f * grey; };

        EXPECT_NEAR (pixel.getRed(), expected (corner.gradient.getRed()), 1.5f);
        EXPECT_NEAR (pixel.getGreen(), expected (corner.gradient.getGreen()), 1.5f);
        EXPECT_NEAR (pixel.getBlue(), expected (corner.gradient.getBlue()), 1.5f);
        EXPECT_EQ (pixel.getAlpha(), 255);
    }
}

TEST_F (EditorPainting, WindowWithoutAreaKeepsTheTexture)
{
    auto& e = openEditor();
    // This copy shares the editor's image, so the equality below holds only if the editor still
    // holds that same image and has not rebuilt it.
    const auto before = Access::texture (e);
    e.setSize (0, 0);
    EXPECT_EQ (Access::texture (e), before);
    EXPECT_EQ (Access::texture (e).getWidth(), 816);
}

TEST_F (EditorPainting, SnapshotShowsScaleMetersAndClipLamps)
{
    processor.inputEnvelope = 0.1f; // -20 dB: two thirds of the meter scale
    processor.inputPeakLevel = 1.0f;
    processor.outputPeakLevel = 0.5f;
    auto& e = openEditor();
    Access::stopTimer (e);
    // One tick moves the levels into the meters. It lights the input lamp because a peak of 1.0
    // passes the clip threshold, while the output's 0.5 does not.
    Access::tick (e);
    const auto image = snapshot (e);

    // The 0 dB tick is red, at design x 885..887 of the scale's span (y 274..283).
    const auto zeroTick = image.getPixelAt (toWindow ({ 886, 278, 1, 1 }).getX(), toWindow ({ 886, 276, 1, 1 }).getY());
    // The design point (886, 276) maps to window (753, 235), rounded from 753.1 and 234.6.
    EXPECT_GT (zeroTick.getRed(), 150);
    EXPECT_LT (zeroTick.getGreen(), 80);

    // The input lamp is lit, the output lamp is not.
    const auto inLamp = toWindow ({ 908, 260, 14, 8 });
    const auto outLamp = toWindow ({ 908, 290, 14, 8 });
    EXPECT_GT (countPixels (image, inLamp, isLampRed), 10);
    EXPECT_EQ (countPixels (image, outLamp, isLampRed), 0);

    // A bar of round(2/3 * 808) = 539 units from x 76: it reaches x 614 and stops there.
    const auto barY = toWindow ({ 0, 264, 1, 1 }).getY();
    // Design y 264 maps to window row 224 (rounded from 224.4), which lies inside the input bar.
    for (const auto x : { 100, 400, 600 })
        EXPECT_TRUE (isCyan (image.getPixelAt (toWindow ({ x, 0, 1, 1 }).getX(), barY))) << "design x " << x;
    for (const auto x : { 625, 700, 850 })
        EXPECT_FALSE (isCyan (image.getPixelAt (toWindow ({ x, 0, 1, 1 }).getX(), barY))) << "design x " << x;

    // The output meter has no envelope, so no bar left of its hold marker at design x 480.
    const auto outBarY = toWindow ({ 0, 294, 1, 1 }).getY();
    // The checked span is window x 85 to 339, design x 100 to 400, all of it left of the output
    // hold marker.
    EXPECT_EQ (countPixels (image, toWindow ({ 100, 0, 300, 1 }).withY (outBarY),
                            [] (juce::Colour c) { return c.getRed() > c.getBlue() + 60; }), 0);
}

TEST_F (EditorPainting, ScaleTicksAndMarkersFallOnTheirDesignUnits)
{
    processor.inputRmsLevel = 1.0f;
    auto& e = openEditor();
    Access::stopTimer (e);
    // The holds are zeroed after opening, so the input hold marker sits at the start of the scale,
    // well apart from the level marker at full scale.
    Access::meterHold (e) = { 0.0f, 0.0f };

    // Rendered at the inverse of the window's scale, one pixel is one design unit.
    const auto image = e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f / 0.85f);

    const auto isRed = [] (juce::Colour c) { return c.getRed() > 150 && c.getGreen() < 80 && c.getBlue() < 80; };
    const auto isWhite = [] (juce::Colour c) { return c.getRed() > 200 && c.getGreen() > 200 && c.getBlue() > 200; };
    const auto isTeal = [] (juce::Colour c) { return c.getGreen() > 120 && c.getRed() < 80; };
    const auto isTickGrey = [] (juce::Colour c) { return c.getBrightness() > 0.3f; };
    const auto isFaintTick = [] (juce::Colour c) { return c.getBrightness() > 0.17f; };

    struct Run
    {
        const char* what;
        int y, firstX, lastX;
        std::function<bool (juce::Colour)> matches;
    };

    // Each run must match from firstX to lastX and not one unit either side.
    const std::vector<Run> runs {
        { "0 dB tick", 274, 885, 887, isRed },
        { "-18 dB tick", 274, 641, 642, isTickGrey },
        { "-36 dB tick", 274, 399, 399, isFaintTick },
        { "input hold marker at 0", 262, 75, 76, isTeal },
        { "input level marker at 1", 262, 883, 884, isWhite },
    };

    for (const auto& run : runs)
    {
        SCOPED_TRACE (run.what);
        for (int x = run.firstX; x <= run.lastX; ++x)
            EXPECT_TRUE (run.matches (image.getPixelAt (x, run.y))) << "x " << x << " " << image.getPixelAt (x, run.y).toDisplayString (true);
        // Checking one unit past each end pins every run's width and position exactly, rather than
        // only showing that it is present.
        EXPECT_FALSE (run.matches (image.getPixelAt (run.firstX - 1, run.y))) << image.getPixelAt (run.firstX - 1, run.y).toDisplayString (true);
        EXPECT_FALSE (run.matches (image.getPixelAt (run.lastX + 1, run.y))) << image.getPixelAt (run.lastX + 1, run.y).toDisplayString (true);
    }
}

TEST_F (EditorPainting, ClippingLampsGoDarkWhenTheCountersRunOut)
{
    processor.outputPeakLevel = 1.0f;
    auto& e = openEditor();
    Access::stopTimer (e);
    Access::tick (e);
    const auto outLamp = toWindow ({ 908, 290, 14, 8 });
    EXPECT_GT (countPixels (snapshot (e), outLamp, isLampRed), 10);

    // The lamp goes dark with no tick in between, so painting reads the counter itself: a counter
    // of zero means a dark lamp.
    Access::clipHoldTicks (e)[1] = 0;
    EXPECT_EQ (countPixels (snapshot (e), outLamp, isLampRed), 0);
}

TEST_F (EditorPainting, ArtworkIsDrawnRecolouredAndMissingArtworkIsDrawnAround)
{
    auto& e = openEditor();
    ASSERT_NE (Access::logo (e), nullptr);
    ASSERT_NE (Access::title (e), nullptr);

    const auto logoArea = toWindow ({ 24, 20, 140, 28 });
    const auto titleArea = toWindow ({ 176, 20, 220, 28 });
    // The logo counts only light pixels that are bluer than they are red, while the title only
    // needs to be light.
    const auto isLogoColour = [] (juce::Colour c) { return isLight (c) && c.getBlue() > c.getRed(); };

    const auto withArt = snapshot (e);
    EXPECT_GT (countPixels (withArt, logoArea, isLogoColour), 50);
    EXPECT_GT (countPixels (withArt, titleArea, isLight), 50);

    Access::logo (e).reset();
    Access::title (e).reset();
    const auto without = snapshot (e);
    // With the logo gone, nothing light is drawn in its area, even two pixels around it. The title
    // area still shows more than 20 light pixels, so something is drawn there in place of the
    // artwork.
    EXPECT_EQ (countPixels (without, logoArea.expanded (2), isLight), 0);
    EXPECT_GT (countPixels (without, titleArea, isLight), 20);
}
