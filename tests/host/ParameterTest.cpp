/*
 * Checks the controller's parameter list as a host reads it: count, order, titles, IDs, default
 * normalised values and their display texts. Only the last entry may carry the bypass flag, and
 * every entry must be automatable. A second test round-trips sample values through text in both
 * directions, as a host's value display and text entry would.
 */
#include "HostTestSupport.h"

namespace
{
struct ExpectedParameter
{
    const char* name;
    Steinberg::Vst::ParamID id;
    double defaultValue;
    const char* defaultText;
};

// Rows are in controller index order. The test indexes this table by that index, so reordering the
// parameters means reordering the rows.
constexpr ExpectedParameter expectedParameters[] {
    { "Input Trim", 1706969868u, 0.5, "0.00" },
    { "Drive", 95852938u, 1.0 / 24.0, "1.00" },
    { "Auto Gain", 1438330318u, 1.0, "On" },
    { "Output", 1141971201u, 2.0 / 3.0, "0.00" },
    { "Mix", 108124u, 1.0, "100.00" },
    { "Tone Custom", 1971684227u, 1.0, "On" },
    { "Tone", 3565938u, 0.487, "0.487" },
    { "Character", 1564195625u, 0.49, "0.490" },
    { "Iron", 3241160u, 0.35, "35.00" },
    { "Bypass", 1652125811u, 0.0, "Off" },
};

// Allows for defaults such as 1/24 and 2/3, which have no exact binary form.
constexpr double defaultTolerance = 1.0e-6;
} // namespace

TEST (HostParameters, ListsTheNineParametersThenBypassWithIdsDefaultsAndTexts)
{
    Vst3Instance instance (HostTestSupport::module());
    ASSERT_TRUE (instance.isValid());
    auto& controller = instance.getController();
    // Guards the indexing below. The loop reads expectedParameters at each controller index, so a
    // longer list would read past the table.
    ASSERT_EQ (controller.getParameterCount(), static_cast<Steinberg::int32> (std::size (expectedParameters)));

    for (Steinberg::int32 index = 0; index < controller.getParameterCount(); ++index)
    {
        const auto& expected = expectedParameters[index];
        SCOPED_TRACE (expected.name);

        Steinberg::Vst::ParameterInfo info {};
        ASSERT_EQ (controller.getParameterInfo (index, info), Steinberg::kResultOk);
        EXPECT_EQ (Vst3Text::fromUtf16 (info.title), expected.name);
        EXPECT_EQ (info.id, expected.id);
        EXPECT_NEAR (info.defaultNormalizedValue, expected.defaultValue, defaultTolerance);
        // A fresh instance must already sit at each default.
        EXPECT_NEAR (controller.getParamNormalized (info.id), expected.defaultValue, defaultTolerance);

        Steinberg::Vst::String128 text {};
        ASSERT_EQ (controller.getParamStringByValue (info.id, info.defaultNormalizedValue, text), Steinberg::kResultOk);
        EXPECT_EQ (Vst3Text::fromUtf16 (text), expected.defaultText);

        const auto isBypass = (info.flags & Steinberg::Vst::ParameterInfo::kIsBypass) != 0;
        // The last parameter must carry the bypass flag, and no other may.
        EXPECT_EQ (isBypass, index == controller.getParameterCount() - 1);
        EXPECT_NE (info.flags & Steinberg::Vst::ParameterInfo::kCanAutomate, 0);
    }
}

// A host's text entry and its display of a normalised value both pass through the controller.
TEST (HostParameters, ConvertBetweenTextsAndNormalisedValues)
{
    Vst3Instance instance (HostTestSupport::module());
    ASSERT_TRUE (instance.isValid());
    auto& controller = instance.getController();

    // The Output rows give -24.00 at 0.0 and -6.00 at 0.5. Together with its 2/3 default showing
    // 0.00, these three points lie on one straight line.
    const struct
    {
        Steinberg::Vst::ParamID id;
        double normalised;
        const char* text;
    } cases[] {
        { 1141971201u, 0.0, "-24.00" }, // output at its minimum
        { 1141971201u, 0.5, "-6.00" },
        { 95852938u, 0.5, "12.00" },
        { 3565938u, 1.0, "1.000" },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.text);
        Steinberg::Vst::String128 text {};
        ASSERT_EQ (controller.getParamStringByValue (testCase.id, testCase.normalised, text), Steinberg::kResultOk);
        EXPECT_EQ (Vst3Text::fromUtf16 (text), testCase.text);

        // Seeded outside the 0 to 1 range, so a call that reports success without writing a value
        // fails the comparison.
        Steinberg::Vst::ParamValue parsed = -1.0;
        Steinberg::Vst::String128 entered {};
        // The limit is the buffer's size in bytes, terminator included.
        juce::String (testCase.text).copyToUTF16 (reinterpret_cast<juce::CharPointer_UTF16::CharType*> (entered), sizeof (entered));
        ASSERT_EQ (controller.getParamValueByString (testCase.id, entered, parsed), Steinberg::kResultOk);
        EXPECT_NEAR (parsed, testCase.normalised, defaultTolerance);
    }
}
