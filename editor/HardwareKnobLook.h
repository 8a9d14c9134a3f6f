#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The knobs' look: a lit metal-grey dome with a light pointer, and nothing else on the dial.
class HardwareKnobLook final : public juce::LookAndFeel_V4
{
public:
    HardwareKnobLook() = default;
    ~HardwareKnobLook() override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HardwareKnobLook)
};
