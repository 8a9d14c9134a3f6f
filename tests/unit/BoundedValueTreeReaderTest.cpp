#include "BoundedValueTreeReader.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
juce::MemoryBlock streamOf (const juce::ValueTree& tree)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream stream (block, false);
    tree.writeToStream (stream);
    return block;
}

juce::ValueTree richTree()
{
    juce::ValueTree root { "Root" };
    root.setProperty ("text", "h\xc3\xa9llo", nullptr);
    root.setProperty ("int", 42, nullptr);
    root.setProperty ("big", (juce::int64) 1 << 40, nullptr);
    root.setProperty ("yes", true, nullptr);
    root.setProperty ("no", false, nullptr);
    root.setProperty ("double", 0.4869999885559082, nullptr);
    root.setProperty ("blob", juce::MemoryBlock ("\x01\x02\x03", 3), nullptr);
    juce::Array<juce::var> list { 1, "two", juce::Array<juce::var> { 3.0 } };
    root.setProperty ("list", list, nullptr);

    for (int i = 0; i < 3; ++i)
    {
        juce::ValueTree child { "PARAM" };
        child.setProperty ("id", "p" + juce::String (i), nullptr);
        child.setProperty ("value", i * 1.5, nullptr);
        child.appendChild (juce::ValueTree { "Leaf" }, nullptr);
        root.appendChild (child, nullptr);
    }
    return root;
}

juce::ValueTree frameworkRead (const juce::MemoryBlock& block, size_t size)
{
    return juce::ValueTree::readFromData (block.getData(), size);
}

juce::MemoryBlock nestedNodes (int depth)
{
    juce::MemoryOutputStream stream;
    for (int i = 0; i < depth; ++i)
    {
        stream.writeString ("A");
        stream.writeCompressedInt (0);
        stream.writeCompressedInt (1);
    }
    return stream.getMemoryBlock();
}
} // namespace

TEST (BoundedValueTreeReader, MatchesTheFrameworkOnWholeAndCutOffStreams)
{
    const auto whole = streamOf (richTree());
    KorvaneAudioProcessor processor;
    juce::MemoryBlock state;
    processor.getStateInformation (state);

    for (const auto* block : std::array<const juce::MemoryBlock*, 2> { &whole, &state })
    {
        for (size_t size = 1; size <= block->getSize(); ++size)
        {
            const auto expected = frameworkRead (*block, size);
            const auto actual = BoundedValueTreeReader::read (block->getData(), size);
            ASSERT_EQ (actual.isValid(), expected.isValid()) << "prefix " << size;
            if (expected.isValid())
            {
                ASSERT_TRUE (actual.isEquivalentTo (expected)) << "prefix " << size;
            }
        }
    }
}

TEST (BoundedValueTreeReader, NoBytesOrEmptyTypeGiveNoTree)
{
    const char zero[] = { 0, 5, 6 };
    EXPECT_FALSE (BoundedValueTreeReader::read (nullptr, 0).isValid());
    EXPECT_FALSE (BoundedValueTreeReader::read (zero, 0).isValid());
    EXPECT_FALSE (BoundedValueTreeReader::read (zero, sizeof (zero)).isValid());
}

TEST (BoundedValueTreeReader, HugeCountsStopWhereTheBytesEnd)
{
    // Type "A", then a property count of 0x7FFFFFFF and nothing more: the framework's reader spins
    // through two billion empty names before giving the bare node.
    const unsigned char hugeProperties[] = { 'A', 0, 0x04, 0xFF, 0xFF, 0xFF, 0x7F, 0 };
    const auto tree = BoundedValueTreeReader::read (hugeProperties, sizeof (hugeProperties));
    ASSERT_TRUE (tree.isValid());
    EXPECT_EQ (tree.getType().toString(), "A");
    EXPECT_EQ (tree.getNumProperties(), 0);
    EXPECT_EQ (tree.getNumChildren(), 0);

    const unsigned char hugeChildren[] = { 'A', 0, 0, 0x04, 0xFF, 0xFF, 0xFF, 0x7F, 'B', 0, 0, 0 };
    const auto withChild = BoundedValueTreeReader::read (hugeChildren, sizeof (hugeChildren));
    ASSERT_EQ (withChild.getNumChildren(), 1);
    EXPECT_EQ (withChild.getChild (0).getType().toString(), "B");
}

TEST (BoundedValueTreeReader, HostileValuesAreBounded)
{
    // A binary value claiming 2 GB, and an array claiming two billion elements.
    const unsigned char hugeBinary[] = { 'A', 0, 1, 1, 'b', 0, 0x04, 0xFF, 0xFF, 0xFF, 0x7F, 8, 1, 2, 3 };
    const auto binaryTree = BoundedValueTreeReader::read (hugeBinary, sizeof (hugeBinary));
    ASSERT_TRUE (binaryTree.isValid());
    ASSERT_NE (binaryTree["b"].getBinaryData(), nullptr);
    EXPECT_EQ (binaryTree["b"].getBinaryData()->getSize(), 3u);

    const unsigned char hugeArray[] = { 'A', 0, 1, 1, 'a', 0, 0x01, 0x10, 7, 0x04, 0xFF, 0xFF, 0xFF, 0x7F };
    EXPECT_FALSE (BoundedValueTreeReader::read (hugeArray, sizeof (hugeArray)).isValid());

    // A cut-off array that promises 20,000 items reads as that many empty values, as the framework has it.
    const unsigned char cutArray[] = { 'A', 0, 0x01, 0x01, 'a', 0, 0x01, 0x04, 7, 0x02, 0x20, 0x4E };
    const juce::MemoryBlock cutBlock (cutArray, sizeof (cutArray));
    const auto expected = frameworkRead (cutBlock, cutBlock.getSize());
    const auto actual = BoundedValueTreeReader::read (cutArray, sizeof (cutArray));
    ASSERT_TRUE (actual.isValid());
    ASSERT_NE (actual["a"].getArray(), nullptr);
    EXPECT_EQ (actual["a"].getArray()->size(), 20000);
    EXPECT_TRUE (actual.isEquivalentTo (expected));
}

TEST (BoundedValueTreeReader, DeepNestingIsRefusedAndShallowNestingKept)
{
    const auto deep = nestedNodes (50000);
    EXPECT_FALSE (BoundedValueTreeReader::read (deep.getData(), deep.getSize()).isValid());

    const auto shallow = nestedNodes (BoundedValueTreeReader::maxDepth);
    const auto tree = BoundedValueTreeReader::read (shallow.getData(), shallow.getSize());
    ASSERT_TRUE (tree.isValid());
    EXPECT_TRUE (tree.isEquivalentTo (frameworkRead (shallow, shallow.getSize())));

    juce::MemoryOutputStream nestedArrays;
    nestedArrays.writeString ("A");
    nestedArrays.writeCompressedInt (1);
    nestedArrays.writeString ("a");
    for (int i = 0; i < 50000; ++i)
    {
        nestedArrays.writeCompressedInt (2);
        nestedArrays.writeByte (7);
        nestedArrays.writeCompressedInt (1);
    }
    EXPECT_FALSE (BoundedValueTreeReader::read (nestedArrays.getData(), nestedArrays.getDataSize()).isValid());
}

// Hosts may restore a state on a thread with a small stack; the deepest tree the reader accepts
// must still read, restore and save there.
TEST (BoundedValueTreeReader, DeepestAcceptedTreeIsSafeOnASmallThreadStack)
{
    struct Restorer final : juce::Thread
    {
        Restorer() : juce::Thread ("restore", 512 * 1024) {}

        void run() override
        {
            const auto deepest = nestedNodes (BoundedValueTreeReader::maxDepth);
            const auto tooDeep = nestedNodes (BoundedValueTreeReader::maxDepth + 2);
            KorvaneAudioProcessor processor;
            processor.setStateInformation (tooDeep.getData(), static_cast<int> (tooDeep.getSize()));
            refusedTooDeep = processor.apvts.copyState().hasType ("Parameters");
            processor.setStateInformation (deepest.getData(), static_cast<int> (deepest.getSize()));
            juce::MemoryBlock saved;
            processor.getStateInformation (saved);
            savedDeepest = saved.getSize() > deepest.getSize();
        }

        bool refusedTooDeep = false;
        bool savedDeepest = false;
    };

    Restorer restorer;
    ASSERT_TRUE (restorer.startThread());
    ASSERT_TRUE (restorer.waitForThreadToExit (60000));
    EXPECT_TRUE (restorer.refusedTooDeep);
    EXPECT_TRUE (restorer.savedDeepest);
}

TEST (BoundedValueTreeReader, RandomBytesNeverCrash)
{
    juce::Random random (1234);
    for (int round = 0; round < 2000; ++round)
    {
        juce::MemoryBlock block (static_cast<size_t> (random.nextInt (512) + 1));
        random.fillBitsRandomly (block.getData(), block.getSize());
        static_cast<char*> (block.getData())[0] = 'A';
        BoundedValueTreeReader::read (block.getData(), block.getSize());
    }
    SUCCEED();
}

TEST (BoundedValueTreeReader, RefusedStateChangesNoParameter)
{
    KorvaneAudioProcessor processor;
    juce::MemoryBlock before;
    processor.getStateInformation (before);

    const auto deep = nestedNodes (50000);
    processor.setStateInformation (deep.getData(), static_cast<int> (deep.getSize()));

    juce::MemoryBlock after;
    processor.getStateInformation (after);
    EXPECT_EQ (after, before);
}
