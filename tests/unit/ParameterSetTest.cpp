/*
 * Checks the processor's parameter set against fixed expectations: order, ids, names, version
 * hints, defaults and default texts, then exact float defaults, ranges, text at the range ends,
 * snapping and clamping of set values, and text-to-value parsing. Each test builds its own
 * processor, so a value set in one test never reaches another. Values are set through the
 * normalised, host-notifying path a host uses and are read back from the tree's raw atomics.
 */
#include "ParameterIds.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// One expected parameter. normalisedDefault is the 0..1 default, and defaultText is what getText
// returns for that default at full length.
struct ParameterRow
{
    const char* id;
    const char* name;
    float normalisedDefault;
    const char* defaultText;
    // The expected getVersionHint result: 1 for tone and character, 0 for the rest.
    int versionHint;
};

constexpr ParameterRow parameterTable[] = {
    { ParameterIds::inputTrim, "Input Trim", 0.5f, "0.00", 0 },
    { ParameterIds::drive, "Drive", 1.0f / 24.0f, "1.00", 0 },
    { ParameterIds::autoGain, "Auto Gain", 1.0f, "On", 0 },
    { ParameterIds::output, "Output", 2.0f / 3.0f, "0.00", 0 },
    { ParameterIds::mix, "Mix", 1.0f, "100.00", 0 },
    { ParameterIds::toneCustom, "Tone Custom", 1.0f, "On", 0 },
    { ParameterIds::tone, "Tone", 0.487f, "0.487", 1 },
    { ParameterIds::character, "Character", 0.49f, "0.490", 1 },
    { ParameterIds::iron, "Iron", 0.35f, "35.00", 0 },
};

juce::RangedAudioParameter& parameter (KorvaneAudioProcessor& processor, const char* id)
{
    // The id must name a parameter of the tree, because the result is dereferenced.
    return *processor.apvts.getParameter (id);
}

uint32_t bitsOf (float value)
{
    // Copies the float's bytes so a test can compare exact bit patterns rather than near values.
    uint32_t bits;
    std::memcpy (&bits, &value, sizeof (bits));
    return bits;
}

float valueAfterSetting (KorvaneAudioProcessor& processor, const char* id, float value)
{
    auto& p = parameter (processor, id);
    // Returns the plain value after the parameter's range has snapped it to its interval and
    // clamped it to its ends.
    p.setValueNotifyingHost (p.convertTo0to1 (value));
    return processor.apvts.getRawParameterValue (id)->load();
}
} // namespace

TEST (ParameterSet, NineParametersInCreationOrderWithNamesDefaultsAndTexts)
{
    KorvaneAudioProcessor processor;
    const auto& parameters = processor.getParameters();
    // The size is asserted before the loop, so the nine-row parameterTable is never indexed past
    // its end.
    ASSERT_EQ (parameters.size(), 9);

    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto& row = parameterTable[i];
        // ASSERT_NE stops this test before p is used if a parameter is not a ranged one.
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->paramID, row.id);
        EXPECT_EQ (p->getName (100), row.name);
        EXPECT_EQ (p->getVersionHint(), row.versionHint) << row.id;
        EXPECT_NEAR (p->getDefaultValue(), row.normalisedDefault, 1.0e-6f) << row.id;
        // Uses the text of the current value, which in a new processor is the default.
        EXPECT_EQ (p->getText (p->getValue(), 1024), row.defaultText) << row.id;
        EXPECT_TRUE (p->getLabel().isEmpty());
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isMetaParameter());
    }
}

TEST (ParameterSet, ExactFloatDefaultsAndRanges)
{
    KorvaneAudioProcessor processor;
    // An exact bit comparison: a default off only in the last place fails here, even though the
    // EXPECT_NEAR in the first test would pass.
    EXPECT_EQ (bitsOf (processor.apvts.getRawParameterValue (ParameterIds::tone)->load()), 0x3EF95810u);
    // Character is read through AudioParameterFloat::get, which returns the plain value rather
    // than the normalised one.
    auto* character = dynamic_cast<juce::AudioParameterFloat*> (&parameter (processor, ParameterIds::character));
    EXPECT_EQ (bitsOf (character->get()), 0x3EFAE148u);

    struct Range
    {
        const char* id;
        float min, max, interval;
    };
    const Range ranges[] = { { ParameterIds::inputTrim, -12.0f, 12.0f, 0.01f }, { ParameterIds::drive, 0.0f, 24.0f, 0.01f },
                             { ParameterIds::output, -24.0f, 12.0f, 0.01f },    { ParameterIds::mix, 0.0f, 100.0f, 0.01f },
                             { ParameterIds::tone, 0.0f, 1.0f, 0.0001f },       { ParameterIds::character, 0.0f, 1.0f, 0.0001f },
                             { ParameterIds::iron, 0.0f, 100.0f, 0.01f } };
    for (const auto& r : ranges)
    {
        const auto& range = parameter (processor, r.id).getNormalisableRange();
        EXPECT_EQ (range.start, r.min) << r.id;
        EXPECT_EQ (range.end, r.max) << r.id;
        EXPECT_EQ (range.interval, r.interval) << r.id;
        // A skew of 1 means a linear mapping, which the midpoint values in
        // NormalisedValuesSnapAndLimit rely on.
        EXPECT_EQ (range.skew, 1.0f) << r.id;
    }
}

TEST (ParameterSet, TextsAtEndsAndShortLengths)
{
    KorvaneAudioProcessor processor;
    auto& output = parameter (processor, ParameterIds::output);
    auto& tone = parameter (processor, ParameterIds::tone);
    auto& drive = parameter (processor, ParameterIds::drive);

    // Normalised 0 gives output's range start with two decimals.
    EXPECT_EQ (output.getText (0.0f, 1024), "-24.00");
    EXPECT_EQ (tone.getText (1.0f, 1024), "1.000");
    // A length of 2 cuts drive's "1.00" to "1.", while tone's text comes back whole at the same
    // length.
    EXPECT_EQ (drive.getText (drive.getValue(), 2), "1.");
    EXPECT_EQ (tone.getText (tone.getValue(), 2), "0.487");
}

TEST (ParameterSet, NormalisedValuesSnapAndLimit)
{
    KorvaneAudioProcessor processor;
    auto& output = parameter (processor, ParameterIds::output);
    auto& drive = parameter (processor, ParameterIds::drive);
    // Normalised 0.5 maps linearly: output gives -24 + 0.5 × 36 = -6, and drive gives 0.5 × 24 =
    // 12.
    output.setValueNotifyingHost (0.5f);
    drive.setValueNotifyingHost (0.5f);
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue (ParameterIds::output)->load(), -6.0f);
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue (ParameterIds::drive)->load(), 12.0f);

    struct Case
    {
        const char* id;
        float set, expected;
    };
    // Drive snaps to its 0.01 interval, so 12.344 becomes 12.34 and 12.346 becomes 12.35. Tone
    // snaps to 0.0001. Out-of-range mix and input trim clamp to 100 and -12.
    const Case cases[] = { { ParameterIds::drive, 12.344f, 12.34f }, { ParameterIds::drive, 12.346f, 12.35f },
                           { ParameterIds::tone, 0.48764f, 0.4876f }, { ParameterIds::mix, 150.0f, 100.0f },
                           { ParameterIds::inputTrim, -40.0f, -12.0f } };
    for (const auto& c : cases)
        EXPECT_NEAR (valueAfterSetting (processor, c.id, c.set), c.expected, 1.0e-5f) << c.id << " " << c.set;
}

TEST (ParameterSet, TextToValue)
{
    KorvaneAudioProcessor processor;
    auto& autoGain = parameter (processor, ParameterIds::autoGain);

    struct Case
    {
        const char* text;
        float expected;
    };
    // For auto gain, "yes", "true" in any case and a nonzero number give 1; "no", "off" and 0 give
    // 0.
    const Case boolCases[] = { { "yes", 1.0f }, { "no", 0.0f }, { "TRUE", 1.0f }, { "off", 0.0f }, { "2", 1.0f }, { "0", 0.0f } };
    for (const auto& c : boolCases)
        EXPECT_EQ (autoGain.getValueForText (c.text), c.expected) << c.text;

    auto& drive = parameter (processor, ParameterIds::drive);
    // The unit suffix does not stop parsing: "6.5 dB" gives the normalised value of 6.5.
    EXPECT_FLOAT_EQ (drive.convertFrom0to1 (drive.getValueForText ("6.5 dB")), 6.5f);
}
