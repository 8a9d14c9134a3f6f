/*
 * Paints a rotary slider as a shaded dome with a dark rim, a faint inner ring and a light pointer
 * bar, ignoring the slider's own colours. The dial is the largest square that fits the given area
 * less a margin, lifted slightly above centre.
 */
#include "HardwareKnobLook.h"

namespace
{
constexpr float dialMargin = 4.0f;
constexpr float dialLift = 0.08f;
constexpr float pointerWidth = 2.0f;
constexpr float pointerLength = 0.9f;

const juce::Colour domeTop { 0xff717171 };
const juce::Colour domeBottom { 0xff000000 };
const juce::Colour outerRim { 0xb2000000 };
const juce::Colour innerRing { 0x33ffffff };
const juce::Colour pointerColour { 0xfff5f5f5 };
} // namespace

HardwareKnobLook::~HardwareKnobLook() = default;

void HardwareKnobLook::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                         float rotaryStartAngle, float rotaryEndAngle, juce::Slider&)
{
    const auto size = static_cast<float> (juce::jmin (width, height)) - dialMargin;
    const auto radius = size / 2.0f;
    const auto centreX = static_cast<float> (x) + static_cast<float> (width) / 2.0f;
    // For an 86×118 area at (0, 0): size 82, radius 41, centre (43, 59 − 0.08×82) ≈ (43, 52.4).
    const auto centreY = static_cast<float> (y) + static_cast<float> (height) / 2.0f - dialLift * size;
    const juce::Rectangle<float> dial { centreX - radius, centreY - radius, size, size };

    g.setGradientFill (juce::ColourGradient { domeTop, centreX, centreY - radius,
                                              domeBottom, centreX, centreY + radius, true });
    g.fillEllipse (dial);

    g.setColour (outerRim);
    g.drawEllipse (dial, 2.0f);

    g.setColour (innerRing);
    const auto innerSize = juce::jmax (0.0f, size - 2.0f);
    g.drawEllipse ({ centreX - radius + 1.0f, centreY - radius + 1.0f, innerSize, innerSize }, 1.0f);

    // Linear interpolation: sliderPos 0.5 points halfway between the start and end angles.
    const auto angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
    juce::Path pointer;
    // The bar runs inward from the rim for 0.9 of the radius and points straight up before
    // rotation, so angle 0 means up.
    pointer.addRectangle (-pointerWidth / 2.0f, -radius, pointerWidth, pointerLength * radius);
    pointer.applyTransform (juce::AffineTransform::rotation (angle).translated (centreX, centreY));
    g.setColour (pointerColour);
    g.fillPath (pointer);
}
