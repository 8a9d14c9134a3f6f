#pragma once

#include <juce_data_structures/juce_data_structures.h>

/**
    Reads one value tree in the framework's stream format, giving the same tree as
    juce::ValueTree::readFromStream for every input that reader copes with, but in time and memory
    bounded by the input's size: saved states and preset files come from outside and may be damaged.

    Counts that promise more than the bytes can hold stop where the bytes end (as the framework's
    reader ends up doing, only without spinning through the missing items); nesting deeper than
    maxDepth, more items than the input can plausibly describe, or a count that overflows the
    framework's reader, refuses the input as a whole.
*/
class BoundedValueTreeReader final
{
public:
    /** Returns the tree, or an invalid tree when the bytes hold none or the input is refused. */
    static juce::ValueTree read (const void* data, size_t numBytes);

    /** Deeper nesting is refused: the framework walks trees recursively, and this depth stays
        well inside a small host thread's stack. */
    static constexpr int maxDepth = 1024;

private:
    BoundedValueTreeReader (const void* data, size_t numBytes);

    juce::ValueTree readTree (int depth);
    juce::var readVar (int depth);
    juce::var readText (int numBytes);
    juce::var readBinary (int numBytes);
    int readCompressedInt();
    bool spendItem();

    juce::MemoryInputStream input;
    juce::int64 itemBudget;
    bool refused = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BoundedValueTreeReader)
};
