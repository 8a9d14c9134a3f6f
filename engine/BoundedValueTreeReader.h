#pragma once

#include <juce_data_structures/juce_data_structures.h>

/**
    Reads one value tree in the framework's stream format, giving the same tree as
    juce::ValueTree::readFromStream for every input that reader copes with and that stays within
    the bounds below, in time and memory bounded whatever the input: saved states and preset files
    come from outside and may be damaged.

    Counts that promise more than the bytes can hold stop where the bytes end (as the framework's
    reader ends up doing, only without spinning through the missing items). Input beyond one of the
    bounds below, or a count that overflows the framework's reader, refuses the input as a whole.
    The bounds leave ample room over a Korvane tree: a root and nine children of two short-named
    properties each, 28 items in all.
*/
class BoundedValueTreeReader final
{
public:
    /** Returns the tree, or an invalid tree when the bytes hold none or the input is refused. */
    static juce::ValueTree read (const void* data, size_t numBytes);

    /** Deeper nesting is refused: the framework walks trees recursively, and this depth stays
        well inside a small host thread's stack. */
    static constexpr int maxDepth = 1024;

    /** More property records in one node are refused: each new name is looked for among the
        node's others. */
    static constexpr int maxPropertiesPerNode = 4096;

    /** More nodes, property records and array elements in all are refused: every node and
        element costs memory, and every distinct name takes a place in the framework's shared,
        sorted pool of names, which costs more the more it holds. */
    static constexpr int maxItems = 1 << 14;

    /** Longer node types and property names are refused: each new name is compared, byte by
        byte, with the names already pooled. */
    static constexpr int maxNameBytes = 128;

private:
    BoundedValueTreeReader (const void* data, size_t numBytes);

    juce::ValueTree readTree (int depth);
    bool readProperties (juce::ValueTree& tree, int depth);
    juce::var readVar (int depth);
    juce::var readText (int numBytes);
    juce::var readBinary (int numBytes);
    juce::String readName();
    int readCompressedInt();
    bool spendItem();

    juce::MemoryInputStream input;
    int itemsLeft = maxItems;
    bool refused = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BoundedValueTreeReader)
};
