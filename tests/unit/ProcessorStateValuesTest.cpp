/*
 * Checks that restoring a drive value which is not a finite number still leaves drive at a legal
 * value, and that a child which is not a parameter passes through a save untouched. stateWithDrive
 * builds a Parameters tree with one PARAM child for drive holding any var; the first test restores
 * it over a drive of 7 and checks both the live value and a fresh save.
 */
#include "ParameterIds.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
juce::MemoryBlock stateWithDrive (const juce::var& value)
{
    juce::ValueTree child { "PARAM" };
    child.setProperty ("id", ParameterIds::drive, nullptr);
    child.setProperty ("value", value, nullptr);

    juce::ValueTree tree { "Parameters" };
    tree.appendChild (child, nullptr);

    juce::MemoryBlock block;
    juce::MemoryOutputStream stream (block, false);
    tree.writeToStream (stream);
    return block;
}

// A damaged state must never leave a parameter without a legal value: the signal chain reads it.
TEST (ProcessorStateValues, ValuesThatAreNotNumbersSetTheDefaultAndInfinitiesTheNearestEnd)
{
    // NaN of either sign and the string "nan" restore the default 1; positive infinity goes to the
    // top of the 0..24 range and negative infinity to its bottom.
    const struct
    {
        juce::var stored;
        float expectedDrive;
    } cases[] = {
        { std::numeric_limits<double>::quiet_NaN(), 1.0f },
        { -std::numeric_limits<double>::quiet_NaN(), 1.0f },
        { "nan", 1.0f },
        { std::numeric_limits<double>::infinity(), 24.0f },
        { -std::numeric_limits<double>::infinity(), 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored.toString());
        KorvaneAudioProcessor processor;
        auto* drive = processor.apvts.getParameter (ParameterIds::drive);
        // 7 matches no expected result, so a restore that skipped the value fails.
        drive->setValueNotifyingHost (drive->convertTo0to1 (7.0f));

        const auto state = stateWithDrive (c.stored);
        processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));

        EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue (ParameterIds::drive)->load(), c.expectedDrive);

        juce::MemoryBlock saved;
        processor.getStateInformation (saved);
        const auto savedTree = juce::ValueTree::readFromData (saved.getData(), saved.getSize());
        // The save must hold the same legal value, so the NaN or infinity does not reappear in the
        // saved state.
        EXPECT_FLOAT_EQ (static_cast<float> (savedTree.getChildWithProperty ("id", ParameterIds::drive)["value"]), c.expectedDrive);
    }
}

TEST (ProcessorStateValues, ForeignChildKeepsAValueThatIsNotANumber)
{
    juce::ValueTree foreign { "Extra" };
    foreign.setProperty ("id", "notAParameter", nullptr);
    foreign.setProperty ("value", std::numeric_limits<double>::quiet_NaN(), nullptr);
    juce::ValueTree tree { "Parameters" };
    tree.appendChild (foreign, nullptr);

    juce::MemoryBlock state;
    {
        // The inner scope ends the stream before state is passed on, so the block holds everything
        // it wrote.
        juce::MemoryOutputStream stream (state, false);
        tree.writeToStream (stream);
    }

    KorvaneAudioProcessor processor;
    processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    const auto savedTree = juce::ValueTree::readFromData (saved.getData(), saved.getSize());
    // The child has id notAParameter, so restore leaves its value alone and the NaN comes back out
    // of the save.
    EXPECT_TRUE (std::isnan (static_cast<double> (savedTree.getChildWithName ("Extra")["value"])));
}
} // namespace
