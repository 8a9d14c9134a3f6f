#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The tone-curve switch's look: a dark plate with a face that glows orange when on. Only the toggle
// state changes the picture; hovering and pressing do not.
class HardSwitchLnF final : public juce::LookAndFeel_V4
{
public:
    HardSwitchLnF() = default;
    ~HardSwitchLnF() override;

    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HardSwitchLnF)
};
