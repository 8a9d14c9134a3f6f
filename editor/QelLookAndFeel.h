#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The editor's own look: every label drawn through it uses one caption font, whatever its own font.
class QelLookAndFeel final : public juce::LookAndFeel_V4
{
public:
    QelLookAndFeel() = default;
    ~QelLookAndFeel() override;

    juce::Font getLabelFont (juce::Label&) override;

    /** "Helvetica Neue" at the given height and style, or the default sans-serif face when it is missing. */
    static juce::Font helveticaNeue (float height, int styleFlags);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QelLookAndFeel)
};
