/*
 * Paints a toggle button as a rounded plate with a smaller rounded face inset inside it. The face
 * fill, an extra radial overlay and the caption's colour and weight depend only on the toggle
 * state. All geometry comes from the button's current size, and insets are clamped at zero so tiny
 * buttons get empty rectangles rather than negative ones.
 */
#include "HardSwitchLnF.h"

namespace
{
constexpr float plateCorner = 6.0f;
// The face sits faceInset in from every plate edge, so a 64×18 button gets a 60×14 face at (2, 2).
constexpr float faceInset = 2.0f;
constexpr float faceCorner = 4.0f;
constexpr const char* fallbackText = "CUSTOM";

const juce::Colour plateFill { 0x80000000 };
const juce::Colour plateOutline { 0x1affffff };
const juce::Colour faceOff { 0xff282d36 };
const juce::Colour faceOn { 0xd9ffaa3c };
const juce::Colour glowCentre { 0x38ffaa3c };
const juce::Colour glowEdge { 0x00000000 };
const juce::Colour textOff { 0xccffffff };
const juce::Colour textOn { 0xffffbe5a };
} // namespace

HardSwitchLnF::~HardSwitchLnF() = default;

void HardSwitchLnF::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    const auto w = static_cast<float> (button.getWidth());
    const auto h = static_cast<float> (button.getHeight());
    const juce::Rectangle<float> plate { 0.0f, 0.0f, w, h };

    g.setColour (plateFill);
    g.fillRoundedRectangle (plate, plateCorner);
    g.setColour (plateOutline);
    g.drawRoundedRectangle (plate, plateCorner, 1.0f);

    const juce::Rectangle<float> face { faceInset, faceInset,
                                        juce::jmax (0.0f, w - 2.0f * faceInset),
                                        juce::jmax (0.0f, h - 2.0f * faceInset) };
    const auto isOn = button.getToggleState();

    if (isOn)
    {
        g.setColour (faceOn);
        g.fillRoundedRectangle (face, faceCorner);

        // The radial overlay is centred on the face and reaches its edge colour at the face's
        // bottom edge: for an 18-high button that runs from y 9 to y 16, a radius of 7.
        const auto glowX = faceInset + (w - 2.0f * faceInset) / 2.0f;
        const auto glowY = faceInset + (h - 2.0f * faceInset) / 2.0f;
        g.setGradientFill (juce::ColourGradient { glowCentre, glowX, glowY, glowEdge, glowX, h - faceInset, true });
        g.fillRoundedRectangle (face, faceCorner);
    }
    else
    {
        g.setColour (faceOff);
        g.fillRoundedRectangle (face, faceCorner);
    }

    // A button with empty text shows fallbackText, so the face is never blank.
    const auto text = button.getButtonText().isEmpty() ? juce::String (fallbackText) : button.getButtonText();
    g.setColour (isOn ? textOn : textOff);
    g.setFont (isOn ? juce::Font { juce::FontOptions { 12.5f, juce::Font::bold } }
                    : juce::Font { juce::FontOptions { 12.0f, juce::Font::plain } });

    // The caption box uses the same 2 px inset as the face, and drawFittedText keeps the text to
    // one line inside it.
    const juce::Rectangle<int> textArea { 2, 2,
                                          juce::jmax (0, juce::roundToInt (w - 4.0f)),
                                          juce::jmax (0, juce::roundToInt (h - 4.0f)) };
    g.drawFittedText (text, textArea, juce::Justification::centred, 1);
}
