#include "QelLookAndFeel.h"

namespace
{
constexpr const char* preferredTypeface = "Helvetica Neue";
constexpr float captionHeight = 12.0f;
} // namespace

QelLookAndFeel::~QelLookAndFeel() = default;

juce::Font QelLookAndFeel::getLabelFont (juce::Label&)
{
    return helveticaNeue (captionHeight, juce::Font::plain);
}

juce::Font QelLookAndFeel::helveticaNeue (float height, int styleFlags)
{
    const juce::Font preferred { juce::FontOptions { preferredTypeface, height, styleFlags } };

    // Without the typeface the text would not be drawn at all, so the default sans-serif face stands in.
    if (preferred.getTypefacePtr() == nullptr)
        return juce::Font { juce::FontOptions { height, styleFlags } };

    return preferred;
}
