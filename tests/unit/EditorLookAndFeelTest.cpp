/*
 * Renders the knob and switch looks into off-screen ARGB images and checks pixels, and checks the
 * label font QelLookAndFeel hands out. drawKnob paints an 86×114 slider area at a given position,
 * drawSwitch paints a 64×18 toggle in a given state, and sameImages compares two such renders
 * pixel by pixel. Knob checks rest on the dial geometry noted in the tests: an 82-unit dial
 * centred at (43, 50.44).
 */
#include "HardSwitchLnF.h"
#include "HardwareKnobLook.h"
#include "QelLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
// The rotary arc spans 1.6π (288°); its middle, 2π, points straight up, where sin gives dx 0 and
// −cos gives dy −1.
constexpr float startAngle = 1.2f * juce::MathConstants<float>::pi;
constexpr float endAngle = 2.8f * juce::MathConstants<float>::pi;

// A fresh look and slider each call make the image depend only on the position.
juce::Image drawKnob (float position)
{
    HardwareKnobLook look;
    juce::Slider slider;
    juce::Image image { juce::Image::ARGB, 86, 114, true };
    juce::Graphics g { image };
    look.drawRotarySlider (g, 0, 0, 86, 114, position, startAngle, endAngle, slider);
    return image;
}

// All three channels above 200 count as the pointer's white.
bool isPointerWhite (juce::Colour c)
{
    return c.getRed() > 200 && c.getGreen() > 200 && c.getBlue() > 200;
}

// The brightest pixel around a point: the pointer is 2 units wide and anti-aliased.
juce::Colour brightestAround (const juce::Image& image, float x, float y)
{
    // A default Colour is transparent black with brightness 0, so any brighter pixel in the 3×3
    // patch replaces it.
    juce::Colour best;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
        {
            const auto c = image.getPixelAt (juce::roundToInt (x) + dx, juce::roundToInt (y) + dy);
            if (c.getBrightness() > best.getBrightness())
                best = c;
        }
    return best;
}

juce::Image drawSwitch (bool on, bool highlighted, bool down, const juce::String& text = "CUSTOM")
{
    HardSwitchLnF look;
    juce::ToggleButton button { text };
    button.setSize (64, 18);
    button.setToggleState (on, juce::dontSendNotification);
    juce::Image image { juce::Image::ARGB, 64, 18, true };
    juce::Graphics g { image };
    look.drawToggleButton (g, button, highlighted, down);
    return image;
}

// Compares over a's size; every call passes two 64×18 switch images.
bool sameImages (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}
} // namespace

TEST (EditorLookAndFeel, KnobDialSitsAboveTheMiddleOfItsArea)
{
    const auto image = drawKnob (0.5f);

    // Dial box (2, 9.44, 82, 82), centre (43, 50.44): nothing drawn outside it.
    EXPECT_EQ (image.getPixelAt (43, 7).getAlpha(), 0);
    // Row 93 is below the dial box's bottom at 9.44 + 82 = 91.44, and columns 0 and 85 lie outside
    // its 2–84 span.
    EXPECT_EQ (image.getPixelAt (43, 93).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (0, 50).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (85, 50).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (43, 110).getAlpha(), 0);

    // The dome is lighter near its top than near its bottom.
    EXPECT_EQ (image.getPixelAt (20, 50).getAlpha(), 255);
    // At x 30, row 20 lies near the dome's top and row 82 near its bottom.
    EXPECT_GT (image.getPixelAt (30, 20).getBrightness(), image.getPixelAt (30, 82).getBrightness());
}

TEST (EditorLookAndFeel, KnobPointerFollowsTheRotaryArc)
{
    // Centre and radius follow from the dial box: 82 / 2 = 41, so the centre is (2 + 41, 9.44 +
    // 41).
    const auto centreX = 43.0f;
    const auto centreY = 50.44f;
    const auto radius = 41.0f;

    struct Case
    {
        float position, angle;
    };

    for (const auto& c : { Case { 0.0f, startAngle }, Case { 0.5f, 2.0f * juce::MathConstants<float>::pi }, Case { 1.0f, endAngle } })
    {
        SCOPED_TRACE (c.position);
        const auto image = drawKnob (c.position);
        const auto dx = std::sin (c.angle);
        const auto dy = -std::cos (c.angle);

        // Along the pointer, from near the rim to just before the centre, and not on the opposite side.
        EXPECT_TRUE (isPointerWhite (brightestAround (image, centreX + 0.8f * radius * dx, centreY + 0.8f * radius * dy)));
        EXPECT_TRUE (isPointerWhite (brightestAround (image, centreX + 0.3f * radius * dx, centreY + 0.3f * radius * dy)));
        // Half a radius on the opposite side must not be white, so the pointer runs from the
        // centre one way only.
        EXPECT_FALSE (isPointerWhite (brightestAround (image, centreX - 0.5f * radius * dx, centreY - 0.5f * radius * dy)));
    }
}

TEST (EditorLookAndFeel, SwitchFaceShowsTheToggleStateOnly)
{
    const auto off = drawSwitch (false, false, false);
    const auto on = drawSwitch (true, false, false);

    // A face pixel clear of the text and the rounded corners.
    const auto offFace = off.getPixelAt (5, 9);
    // The off face must be within 3 of its expected value in each channel.
    EXPECT_NEAR (offFace.getRed(), 0x28, 3);
    EXPECT_NEAR (offFace.getGreen(), 0x2d, 3);
    EXPECT_NEAR (offFace.getBlue(), 0x36, 3);

    const auto onFace = on.getPixelAt (5, 9);
    // The on face must be bright and warm: red above 200, red over green, and green more than 60
    // over blue.
    EXPECT_GT (onFace.getRed(), 200);
    EXPECT_GT (onFace.getRed(), onFace.getGreen());
    EXPECT_GT (onFace.getGreen(), onFace.getBlue() + 60);

    // Highlight and press leave the face unchanged; an empty text gives the same pixels as CUSTOM,
    // while OTHER changes them.
    EXPECT_TRUE (sameImages (on, drawSwitch (true, true, true)));
    EXPECT_TRUE (sameImages (off, drawSwitch (false, true, false)));
    EXPECT_TRUE (sameImages (on, drawSwitch (true, false, false, {})));
    EXPECT_FALSE (sameImages (on, drawSwitch (true, false, false, "OTHER")));
}

TEST (EditorLookAndFeel, LabelsGetTheCaptionFontWhateverTheirOwn)
{
    QelLookAndFeel look;
    juce::Label label;
    label.setFont (juce::FontOptions { 20.0f, juce::Font::bold });

    // The label's own 20-unit bold font is ignored: the look returns 12 units, not bold, in
    // Helvetica Neue when installed, otherwise the default sans-serif.
    const auto font = look.getLabelFont (label);
    EXPECT_FLOAT_EQ (font.getHeight(), 12.0f);
    EXPECT_FALSE (font.isBold());
    ASSERT_NE (font.getTypefacePtr(), nullptr);

    const auto hasHelvetica = juce::Font::findAllTypefaceNames().contains ("Helvetica Neue");
    EXPECT_EQ (font.getTypefaceName(), hasHelvetica ? juce::String ("Helvetica Neue") : juce::Font::getDefaultSansSerifFontName());
}
