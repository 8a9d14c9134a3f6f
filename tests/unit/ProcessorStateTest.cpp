/*
 * Checks how KorvaneAudioProcessor writes and reads its parameter state as a ValueTree stream: the
 * exact bytes of a fresh save, appending to a caller's block, round trips, and how restore handles
 * empty, partial, out-of-range, oversized and foreign trees. The helpers build trees of PARAM
 * children keyed by "id" with an optional "value", serialise them with writeToStream, and set or
 * read parameters in their real units through the apvts. Each test makes its own processor, so no
 * state carries from one test to the next.
 */
#include "BoundedValueTreeReader.h"
#include "ParameterIds.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
// Saves into a fresh block, so the result holds only the processor's own bytes;
// SavingAppendsAfterExistingBytes covers a block that already holds data.
juce::MemoryBlock saveState (KorvaneAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

void restoreState (KorvaneAudioProcessor& processor, const juce::MemoryBlock& block)
{
    // The size is narrowed to int because setStateInformation takes an int.
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}

juce::MemoryBlock streamOf (const juce::ValueTree& tree)
{
    juce::MemoryBlock block;
    // With false the stream writes into block from its start rather than after any bytes already
    // there.
    juce::MemoryOutputStream stream (block, false);
    tree.writeToStream (stream);
    return block;
}

float valueOf (KorvaneAudioProcessor& processor, const char* id)
{
    // Reads the parameter in its real range, for example drive 7.5, not the normalised 0..1 value
    // a host sees.
    return processor.apvts.getRawParameterValue (id)->load();
}

void setValue (KorvaneAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.apvts.getParameter (id);
    // convertTo0to1 maps the real value into the normalised range first, so callers pass values
    // such as 24 or 80 as they appear in the parameter's own range.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

juce::ValueTree paramChild (const char* id, juce::var value)
{
    juce::ValueTree child { "PARAM" };
    child.setProperty ("id", id, nullptr);
    // A void var leaves the child without a value property, which
    // RestoredValuesAreLimitedAndSnapped uses to check that such a child restores the default.
    if (! value.isVoid())
        child.setProperty ("value", value, nullptr);
    return child;
}

juce::StringArray childIds (const juce::ValueTree& tree)
{
    juce::StringArray ids;
    // Ids are collected in child order, so the comparisons below also check the order in which the
    // processor writes its children.
    for (const auto& child : tree)
        ids.add (child["id"].toString());
    return ids;
}

// Pairs a parameter id with its default in the parameter's real units, as a fresh processor holds
// it.
struct Defaults
{
    const char* id;
    float value;
};

// All nine parameters a fresh processor saves; the partial-restore test skips drive and iron,
// which it sets itself.
constexpr Defaults defaultValues[] = {
    { ParameterIds::inputTrim, 0.0f }, { ParameterIds::drive, 1.0f },  { ParameterIds::autoGain, 1.0f },
    { ParameterIds::output, 0.0f },    { ParameterIds::mix, 100.0f },  { ParameterIds::toneCustom, 1.0f },
    { ParameterIds::tone, 0.487f },    { ParameterIds::character, 0.49f }, { ParameterIds::iron, 35.0f },
};
} // namespace

TEST (ProcessorState, FreshInstanceSavesTheSpecifiedBytes)
{
    KorvaneAudioProcessor processor;
    const auto state = saveState (processor);

    // ASSERT stops the test on a wrong size, so the memcmp below never reads past the end of a
    // shorter block.
    ASSERT_EQ (state.getSize(), 369u);

    const unsigned char rootHead[] = { 0x50, 0x61, 0x72, 0x61, 0x6D, 0x65, 0x74, 0x65, 0x72, 0x73, 0x00, 0x00, 0x01, 0x09 };
    // The stream must begin with exactly these bytes, compared as given rather than rebuilt from a
    // tree.
    EXPECT_EQ (0, std::memcmp (state.getData(), rootHead, sizeof (rootHead)));

    const unsigned char mixChild[] = { 0x50, 0x41, 0x52, 0x41, 0x4D, 0x00, 0x01, 0x02, 0x69, 0x64, 0x00, 0x01, 0x05, 0x05,
                                       0x6D, 0x69, 0x78, 0x00, 0x76, 0x61, 0x6C, 0x75, 0x65, 0x00, 0x01, 0x09, 0x04, 0x00,
                                       0x00, 0x00, 0x00, 0x00, 0x00, 0x59, 0x40, 0x00 };
    // Comparing hex strings finds the mix child anywhere in the stream, so this check does not
    // depend on where it sits among its siblings.
    EXPECT_TRUE (juce::String::toHexString (state.getData(), (int) state.getSize())
                     .contains (juce::String::toHexString (mixChild, (int) sizeof (mixChild))));

    const auto tree = juce::ValueTree::readFromData (state.getData(), state.getSize());
    // A fresh save lists its children sorted alphabetically by id.
    EXPECT_EQ (childIds (tree), juce::StringArray ({ "autoGain", "character", "drive", "inputTrim", "iron",
                                                     "mix", "output", "tone", "toneCustom" }));
    // The tone default 0.487f is stored widened to double, so the expected value is that float's
    // exact value rather than 0.487.
    EXPECT_EQ (static_cast<double> (tree.getChildWithProperty ("id", "tone")["value"]), 0.4869999885559082);
}

TEST (ProcessorState, SavingAppendsAfterExistingBytes)
{
    KorvaneAudioProcessor processor;
    // Three bytes of its own show whether saving appends or overwrites.
    juce::MemoryBlock block ("abc", 3);
    processor.getStateInformation (block);

    ASSERT_EQ (block.getSize(), 3u + 369u);
    EXPECT_EQ (0, std::memcmp (block.getData(), "abc", 3));
    // The saved stream starts at offset 3 with the same first byte as a fresh save.
    EXPECT_EQ (static_cast<const char*> (block.getData())[3], 'P');
}

TEST (ProcessorState, RoundTripRestoresEveryValueAndTheSameBytes)
{
    KorvaneAudioProcessor source;
    // Several parameters off their defaults, so the restore has to carry each of them across.
    setValue (source, ParameterIds::drive, 7.5f);
    setValue (source, ParameterIds::autoGain, 0.0f);
    setValue (source, ParameterIds::tone, 0.25f);
    setValue (source, ParameterIds::iron, 80.0f);
    const auto saved = saveState (source);

    KorvaneAudioProcessor target;
    restoreState (target, saved);

    EXPECT_FLOAT_EQ (valueOf (target, ParameterIds::drive), 7.5f);
    EXPECT_FLOAT_EQ (valueOf (target, ParameterIds::autoGain), 0.0f);
    EXPECT_FLOAT_EQ (valueOf (target, ParameterIds::tone), 0.25f);
    EXPECT_FLOAT_EQ (valueOf (target, ParameterIds::iron), 80.0f);
    // Saving the restored processor must give the same block byte for byte, so restore keeps
    // everything that save writes.
    EXPECT_EQ (saveState (target), saved);
}

TEST (ProcessorState, ChangeJustBeforeSavingIsSaved)
{
    KorvaneAudioProcessor processor;
    setValue (processor, ParameterIds::mix, 42.0f);
    // Both calls save the same unchanged state, so the data of one and the size of the other
    // agree; both temporaries live until the end of the statement.
    const auto tree = juce::ValueTree::readFromData (saveState (processor).getData(), saveState (processor).getSize());
    EXPECT_DOUBLE_EQ (static_cast<double> (tree.getChildWithProperty ("id", "mix")["value"]), 42.0);
}

TEST (ProcessorState, EmptyOrZeroTypeInputChangesNothing)
{
    KorvaneAudioProcessor processor;
    setValue (processor, ParameterIds::drive, 5.0f);
    const auto before = saveState (processor);

    // Three inputs that must be ignored: no data, data whose first byte is zero, and a negative
    // size.
    processor.setStateInformation (nullptr, 0);
    const char zeroFirst[] = { 0, 1, 2, 3 };
    processor.setStateInformation (zeroFirst, sizeof (zeroFirst));
    processor.setStateInformation (zeroFirst, -5);

    EXPECT_EQ (saveState (processor), before);
}

TEST (ProcessorState, PartialTreeSetsOnlyItsParametersAndKeepsItsOrder)
{
    KorvaneAudioProcessor processor;
    // Iron is moved off its default of 35 so a kept value can be told from a reset one.
    setValue (processor, ParameterIds::iron, 60.0f);

    juce::ValueTree partial { "Parameters" };
    partial.appendChild (paramChild (ParameterIds::drive, 12.0), nullptr);
    // The tree names drive alone; every parameter it does not mention keeps its current value
    // rather than going back to its default.
    restoreState (processor, streamOf (partial));

    EXPECT_FLOAT_EQ (valueOf (processor, ParameterIds::drive), 12.0f);
    EXPECT_FLOAT_EQ (valueOf (processor, ParameterIds::iron), 60.0f);
    for (const auto& d : defaultValues)
    {
        if (juce::String (d.id) != ParameterIds::drive && juce::String (d.id) != ParameterIds::iron)
        {
            EXPECT_FLOAT_EQ (valueOf (processor, d.id), d.value) << d.id;
        }
    }

    const auto saved = saveState (processor);
    const auto tree = juce::ValueTree::readFromData (saved.getData(), saved.getSize());
    // The children of the restored tree come first in their given order, and the parameters it
    // lacked follow in sorted id order.
    EXPECT_EQ (childIds (tree), juce::StringArray ({ "drive", "autoGain", "character", "inputTrim", "iron",
                                                     "mix", "output", "tone", "toneCustom" }));
    EXPECT_DOUBLE_EQ (static_cast<double> (tree.getChildWithProperty ("id", "iron")["value"]), 60.0);
}

TEST (ProcessorState, RestoredValuesAreLimitedAndSnapped)
{
    struct Case
    {
        juce::var stored;
        float expected;
    };
    // Drive is limited to 0..24 and snapped to hundredths: 30 becomes 24, -3 becomes 0, 1.234
    // becomes 1.23 and 12.346 becomes 12.35; a child without a value gives the default 1, not the
    // 9 set before.
    const Case cases[] = { { 30.0, 24.0f }, { -3.0, 0.0f }, { 1.234, 1.23f }, { 12.346, 12.35f }, { juce::var(), 1.0f } };

    for (const auto& c : cases)
    {
        KorvaneAudioProcessor processor;
        // 9 matches no expected result, so a restore that changed nothing fails every case.
        setValue (processor, ParameterIds::drive, 9.0f);
        juce::ValueTree tree { "Parameters" };
        tree.appendChild (paramChild (ParameterIds::drive, c.stored), nullptr);
        restoreState (processor, streamOf (tree));
        EXPECT_NEAR (valueOf (processor, ParameterIds::drive), c.expected, 1.0e-5f) << c.stored.toString();
    }
}

TEST (ProcessorState, StatesTheReaderRefusesChangeNothing)
{
    // Each holds a new drive value the restore must not apply.
    const auto parameters = []
    {
        juce::ValueTree tree { "Parameters" };
        tree.appendChild (paramChild (ParameterIds::drive, 20.0), nullptr);
        return tree;
    };

    // maxItems Padding children on top of the root and its PARAM child.
    auto manyNodes = parameters();
    for (int i = 0; i < BoundedValueTreeReader::maxItems; ++i)
        manyNodes.appendChild (juce::ValueTree { "Padding" }, nullptr);

    auto manyProperties = parameters();
    // maxPropertiesPerNode extra properties on top of the child's id and value.
    for (int i = 0; i < BoundedValueTreeReader::maxPropertiesPerNode; ++i)
        manyProperties.getChild (0).setProperty ("extra" + juce::String (i), i, nullptr);

    auto longName = parameters();
    // Each "x" is one byte, so the name is one byte longer than maxNameBytes.
    longName.getChild (0).setProperty (juce::String::repeatedString ("x", BoundedValueTreeReader::maxNameBytes + 1), 1, nullptr);

    // The type "P", then minus 0x80000000 as its property count.
    const unsigned char countOfMinusIntMin[] = { 0x50, 0x00, 0x84, 0x00, 0x00, 0x00, 0x80 };

    const std::pair<const char*, juce::MemoryBlock> states[] = {
        { "more nodes than the reader accepts", streamOf (manyNodes) },
        { "more properties in one node than the reader accepts", streamOf (manyProperties) },
        { "a longer name than the reader accepts", streamOf (longName) },
        { "a count the framework cannot negate", juce::MemoryBlock (countOfMinusIntMin, sizeof (countOfMinusIntMin)) },
    };

    // Each state gets a new processor with drive at 5, so only the state under test can change
    // what it saves.
    for (const auto& [what, state] : states)
    {
        KorvaneAudioProcessor processor;
        setValue (processor, ParameterIds::drive, 5.0f);
        const auto before = saveState (processor);

        restoreState (processor, state);
        // The whole save must match, so a refused state may not apply its drive of 20 or any other
        // part of it.
        EXPECT_EQ (saveState (processor), before) << what;
    }
}

TEST (ProcessorState, AnotherRootTypeReplacesTheState)
{
    KorvaneAudioProcessor processor;
    // A root type other than Parameters, with its own property and a child that is not a
    // parameter.
    juce::ValueTree foreign { "SomethingElse" };
    foreign.setProperty ("version", 3, nullptr);
    foreign.appendChild (paramChild (ParameterIds::mix, 25.0), nullptr);
    foreign.appendChild (juce::ValueTree { "Unrelated" }, nullptr);
    restoreState (processor, streamOf (foreign));

    EXPECT_FLOAT_EQ (valueOf (processor, ParameterIds::mix), 25.0f);
    const auto saved = saveState (processor);
    // The save keeps the foreign root type rather than switching back to Parameters.
    EXPECT_TRUE (saved.toString().startsWith ("SomethingElse"));
    const auto tree = juce::ValueTree::readFromData (saved.getData(), saved.getSize());
    // The two given children, mix and Unrelated, plus the eight parameters the tree lacked, which
    // are appended.
    EXPECT_EQ (tree.getNumChildren(), 2 + 8);
    // Unrelated stays at index 1, so the appended parameters come after the given children.
    EXPECT_TRUE (tree.getChild (1).hasType ("Unrelated"));
}

TEST (ProcessorState, ProgramInterfaceHasOneUnnamedProgram)
{
    KorvaneAudioProcessor processor;
    EXPECT_EQ (processor.getNumPrograms(), 1);
    // The out-of-range index and the rename are both ignored: there is only program 0, and its
    // name is empty for any index asked, even 7.
    processor.setCurrentProgram (5);
    processor.changeProgramName (0, "renamed");
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_TRUE (processor.getProgramName (0).isEmpty());
    EXPECT_TRUE (processor.getProgramName (7).isEmpty());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getName(), "Korvane");
}
