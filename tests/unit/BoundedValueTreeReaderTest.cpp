/*
 * Checks BoundedValueTreeReader against the framework's own ValueTree::readFromData. On whole and
 * cut-off streams, on crafted counts and on trees at each of the reader's bounds, it must build an
 * equivalent tree. Past a bound, or on counts that overflow the framework's reader, it must give
 * an invalid tree. Small helpers write the binary form by hand with a memory output stream, so a
 * test can state a count with no bytes behind it. Further tests restore the deepest accepted tree
 * on a thread with a small stack, feed random bytes, and check that a refused state leaves the
 * processor's saved state unchanged.
 */
#include "BoundedValueTreeReader.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <tuple>
#include <vector>

namespace
{
// Serialises with the framework's writer, giving the reference bytes that both readers then get.
juce::MemoryBlock streamOf (const juce::ValueTree& tree)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream stream (block, false);
    tree.writeToStream (stream);
    return block;
}

// Holds one property of each value kind the writer emits: a UTF-8 string with a two-byte
// character, an int, a 64-bit int, both booleans, a double, binary data and a nested array. It
// also has three children that each hold a leaf, so the tree reaches two levels below the root.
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

// Reads only the first size bytes, so a prefix of a block stands for a stream cut off at that
// point.
juce::ValueTree frameworkRead (const juce::MemoryBlock& block, size_t size)
{
    return juce::ValueTree::readFromData (block.getData(), size);
}

// Each level is a node of type "A" with no properties and a count of one child, and the next level
// is that child; the innermost node's promised child has no bytes at all.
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

// A node whose one property holds arrays nested in one another; the innermost holds one empty value.
juce::MemoryBlock nestedArrays (int numArrays)
{
    juce::MemoryOutputStream stream;
    stream.writeString ("A");
    stream.writeCompressedInt (1);
    stream.writeString ("a");
    // Each array here is a size count, the array marker and an element count of one, and its one
    // element is the next array. No bytes follow the innermost count, so its element and the
    // node's child count both fall where the stream has ended.
    for (int i = 0; i < numArrays; ++i)
    {
        stream.writeCompressedInt (2);
        stream.writeByte (7);
        stream.writeCompressedInt (1);
    }
    return stream.getMemoryBlock();
}

// The property's value is one level below the node, and the empty value one below the innermost array.
constexpr int deepestAcceptedArrays = BoundedValueTreeReader::maxDepth - 1;

using Bytes = std::vector<unsigned char>;

// Joins the parts byte for byte, so a test can put a hand-written count between a fixed head and
// tail.
juce::MemoryBlock blockOf (std::initializer_list<Bytes> parts)
{
    juce::MemoryOutputStream stream;
    for (const auto& part : parts)
        stream.write (part.data(), part.size());
    return stream.getMemoryBlock();
}

// The bytes that open node "A" with one property "a" holding an array, up to its element count.
const Bytes arrayPropertyHead { 'A', 0, 0x01, 0x01, 'a', 0, 0x01, 0x01, 7 };

// A node of the given type whose properties, all empty values, take the given names.
void writeNode (juce::MemoryOutputStream& stream, const juce::String& type, int numProperties,
                const std::function<juce::String (int)>& nameOf, int numChildren)
{
    // Writes the type, the property count, each name with an empty value (a size count of zero)
    // and then the child count; the caller writes any children after it.
    stream.writeString (type);
    stream.writeCompressedInt (numProperties);
    for (int i = 0; i < numProperties; ++i)
    {
        stream.writeString (nameOf (i));
        stream.writeCompressedInt (0);
    }
    stream.writeCompressedInt (numChildren);
}

// Distinct names, each new one sorting before the ones already pooled.
juce::String descendingName (int index)
{
    // Index 0 gives "n99999999" and index 1 gives "n99999998". While the index stays below
    // 90,000,000 every number has eight digits, so string order is the reverse of index order.
    return "n" + juce::String (99999999 - index);
}

juce::MemoryBlock nodeOfProperties (int numProperties)
{
    juce::MemoryOutputStream stream;
    // One node "A" with numProperties distinct names and no children, to test the bound on
    // properties per node.
    writeNode (stream, "A", numProperties, descendingName, 0);
    return stream.getMemoryBlock();
}

// A root and children of up to the given number of distinct properties each, numItems items in all.
juce::MemoryBlock childrenOfProperties (int numItems, int propertiesPerChild)
{
    // The root counts as one item, and each child as one plus its properties. For numItems 10 and
    // three properties per child, itemsPerChild is 4 and numChildren is (9 + 3) / 4 = 3. The
    // children get 3, 3 and 0 properties, making 1 + 3 + 6 = 10 items. With zero properties per
    // child, numItems - 1 bare children are written.
    const auto itemsPerChild = propertiesPerChild + 1;
    const auto numChildren = (numItems - 1 + itemsPerChild - 1) / itemsPerChild;
    juce::MemoryOutputStream stream;
    writeNode (stream, "A", 0, descendingName, numChildren);

    for (int child = 0, itemsLeft = numItems - 1; child < numChildren; ++child, itemsLeft -= itemsPerChild)
    {
        // Offsetting by the child's index times propertiesPerChild keeps every name distinct
        // across all the children.
        const auto offset = child * propertiesPerChild;
        writeNode (stream, "C", juce::jmin (propertiesPerChild, itemsLeft - 1),
                   [offset] (int i) { return descendingName (offset + i); }, 0);
    }

    return stream.getMemoryBlock();
}

juce::MemoryBlock arrayOfEmptyValues (int numItems)
{
    juce::MemoryOutputStream stream;
    // The node and its array property count as two of the numItems, so the array claims numItems -
    // 2 elements, each an empty value. The last zero is the node's child count.
    stream.write (arrayPropertyHead.data(), arrayPropertyHead.size());
    stream.writeCompressedInt (numItems - 2);
    for (int i = 2; i < numItems; ++i)
        stream.writeCompressedInt (0);
    stream.writeCompressedInt (0);
    return stream.getMemoryBlock();
}

juce::MemoryBlock typeOfLength (int numBytes)
{
    juce::MemoryOutputStream stream;
    // A type of repeated 't' is ASCII, so numBytes characters take exactly numBytes bytes before
    // the terminator.
    writeNode (stream, juce::String::repeatedString ("t", numBytes), 0, descendingName, 0);
    return stream.getMemoryBlock();
}

juce::MemoryBlock propertyNameOfLength (int numBytes)
{
    juce::MemoryOutputStream stream;
    writeNode (stream, "A", 1, [numBytes] (int) { return juce::String::repeatedString ("p", numBytes); }, 0);
    return stream.getMemoryBlock();
}
} // namespace

TEST (BoundedValueTreeReader, MatchesTheFrameworkOnWholeAndCutOffStreams)
{
    // The processor's own saved state is read as well, so the prefixes also cover the shape of
    // state that hosts hand back.
    const auto whole = streamOf (richTree());
    KorvaneAudioProcessor processor;
    juce::MemoryBlock state;
    processor.getStateInformation (state);

    for (const auto* block : std::array<const juce::MemoryBlock*, 2> { &whole, &state })
    {
        // Tries every prefix from one byte to the whole block. Validity must match the
        // framework's, and a valid tree must be equivalent, so the reader stops where the
        // framework does.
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
    // A null pointer and a zero size both give no tree. A leading zero byte is an empty type,
    // which gives no tree even with bytes after it.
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

    // Here the child count is huge but only child "B" follows, so reading stops at the end of the
    // bytes with one child.
    const unsigned char hugeChildren[] = { 'A', 0, 0, 0x04, 0xFF, 0xFF, 0xFF, 0x7F, 'B', 0, 0, 0 };
    const auto withChild = BoundedValueTreeReader::read (hugeChildren, sizeof (hugeChildren));
    ASSERT_EQ (withChild.getNumChildren(), 1);
    EXPECT_EQ (withChild.getChild (0).getType().toString(), "B");
}

TEST (BoundedValueTreeReader, HostileValuesAreBounded)
{
    // A binary value claiming 2 GB, and an array claiming two billion elements.
    const unsigned char hugeBinary[] = { 'A', 0, 1, 1, 'b', 0, 0x04, 0xFF, 0xFF, 0xFF, 0x7F, 8, 1, 2, 3 };
    // The binary value keeps just the three bytes that are present, not the size it claims.
    const auto binaryTree = BoundedValueTreeReader::read (hugeBinary, sizeof (hugeBinary));
    ASSERT_TRUE (binaryTree.isValid());
    ASSERT_NE (binaryTree["b"].getBinaryData(), nullptr);
    EXPECT_EQ (binaryTree["b"].getBinaryData()->getSize(), 3u);

    const unsigned char hugeArray[] = { 'A', 0, 1, 1, 'a', 0, 0x01, 0x10, 7, 0x04, 0xFF, 0xFF, 0xFF, 0x7F };
    // With no element bytes at all, this array is refused as a whole tree, unlike the
    // 10,000-element array below.
    EXPECT_FALSE (BoundedValueTreeReader::read (hugeArray, sizeof (hugeArray)).isValid());

    // A cut-off array that promises 10,000 items reads as that many empty values, as the framework has it.
    const unsigned char cutArray[] = { 'A', 0, 0x01, 0x01, 'a', 0, 0x01, 0x04, 7, 0x02, 0x10, 0x27 };
    const juce::MemoryBlock cutBlock (cutArray, sizeof (cutArray));
    const auto expected = frameworkRead (cutBlock, cutBlock.getSize());
    const auto actual = BoundedValueTreeReader::read (cutArray, sizeof (cutArray));
    ASSERT_TRUE (actual.isValid());
    ASSERT_NE (actual["a"].getArray(), nullptr);
    EXPECT_EQ (actual["a"].getArray()->size(), 10000);
    EXPECT_TRUE (actual.isEquivalentTo (expected));
}

TEST (BoundedValueTreeReader, TreesUpToEachBoundReadAsTheFrameworkReadsThemAndLargerOnesAreRefused)
{
    // Each case gives a builder, the reader's bound for the builder's count and a much larger
    // count. The count's unit is the builder's own: properties, items in the tree, or bytes of a
    // name.
    struct Case
    {
        const char* what;
        std::function<juce::MemoryBlock (int)> build;
        int bound;
        int large;
    };

    // The large inputs stay small enough for a reader without these bounds to get through in seconds.
    const Case cases[] = {
        { "properties in one node", nodeOfProperties, BoundedValueTreeReader::maxPropertiesPerNode, 100000 },
        { "bare children", [] (int n) { return childrenOfProperties (n, 0); }, BoundedValueTreeReader::maxItems, 1000000 },
        { "children of many properties", [] (int n) { return childrenOfProperties (n, 1000); },
          BoundedValueTreeReader::maxItems, 100000 },
        { "array elements", arrayOfEmptyValues, BoundedValueTreeReader::maxItems, 1000000 },
        { "bytes of a type", typeOfLength, BoundedValueTreeReader::maxNameBytes, 1 << 20 },
        { "bytes of a property name", propertyNameOfLength, BoundedValueTreeReader::maxNameBytes, 1 << 20 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // At the bound the tree must read and match the framework. One past the bound and at the
        // large count, it must be refused.
        const auto atBound = c.build (c.bound);
        const auto tree = BoundedValueTreeReader::read (atBound.getData(), atBound.getSize());
        ASSERT_TRUE (tree.isValid());
        EXPECT_TRUE (tree.isEquivalentTo (frameworkRead (atBound, atBound.getSize())));

        for (const auto count : { c.bound + 1, c.large })
        {
            const auto beyond = c.build (count);
            EXPECT_FALSE (BoundedValueTreeReader::read (beyond.getData(), beyond.getSize()).isValid()) << count;
        }
    }
}

TEST (BoundedValueTreeReader, CountsReadAsTheFrameworkReadsThem)
{
    // Each case gives a count's bytes, whether the stream ends with them, and how many elements an
    // array takes when that count is its element count.
    struct Case
    {
        Bytes count;
        bool cutOff;
        int asArrayElements;
    };

    const Case cases[] = {
        { { 0x00 }, false, 0 },
        { { 0x01, 0x03 }, false, 3 },
        { { 0x02, 0x10, 0x27 }, false, 10000 },
        { { 0x81, 0x03 }, false, 0 },
        { { 0x80 }, false, 0 },
        { { 0x85 }, false, 0 },
        { { 0xFF }, false, 0 },
        { { 0x04, 0xFF, 0xFF, 0xFF, 0xFF }, false, 0 },
        { { 0x84, 0xFF, 0xFF, 0xFF, 0xFF }, false, 1 },
        { { 0x84, 0x10, 0x27, 0x00, 0x00 }, false, 0 },
        { { 0x04, 0x10, 0x27, 0x00 }, true, 0 },
    };

    // Where a count stands; the one in the first of two children decides where its sibling begins.
    const Bytes places[] = { { 'A', 0 }, { 'R', 0, 0, 0x01, 0x02, 'A', 0 }, { 'A', 0, 0 }, arrayPropertyHead };

    // Read as whatever the count leaves unread: a child count of one and a bare child "B".
    const Bytes tail { 0x01, 0x01, 'B', 0, 0, 0 };

    // Each count goes into each place. Unless the case is cut off, the tail follows, so a count
    // the two readers take differently would shift where the tail is read and show up as an
    // unequal tree.
    for (const auto& c : cases)
    {
        for (const auto& place : places)
        {
            const auto block = blockOf ({ place, c.count, c.cutOff ? Bytes() : tail });
            SCOPED_TRACE (juce::String::toHexString (block.getData(), (int) block.getSize()));
            const auto tree = BoundedValueTreeReader::read (block.getData(), block.getSize());
            ASSERT_TRUE (tree.isValid());
            EXPECT_TRUE (tree.isEquivalentTo (frameworkRead (block, block.getSize())));

            // The fourth place is arrayPropertyHead, where the count is an array's element count,
            // checked against asArrayElements.
            if (&place == &places[3])
            {
                ASSERT_NE (tree["a"].getArray(), nullptr);
                EXPECT_EQ (tree["a"].getArray()->size(), c.asArrayElements);
            }
        }
    }
}

TEST (BoundedValueTreeReader, CountsThatOverflowTheFrameworksReaderRefuseTheInput)
{
    // Minus 0x80000000 wherever a count stands, which the framework's reader negates as an int; and
    // an array of INT_MIN elements, which it counts down past the least int.
    const Bytes minusIntMin { 0x84, 0x00, 0x00, 0x00, 0x80 };
    const Bytes intMin { 0x04, 0x00, 0x00, 0x00, 0x80 };

    const std::tuple<const char*, Bytes, Bytes> cases[] = {
        { "property count", { 'A', 0 }, minusIntMin },
        { "child count", { 'A', 0, 0 }, minusIntMin },
        { "value size", { 'A', 0, 0x01, 0x01, 'a', 0 }, minusIntMin },
        { "array element count", arrayPropertyHead, minusIntMin },
        { "array of INT_MIN elements", arrayPropertyHead, intMin },
    };

    for (const auto& [what, before, count] : cases)
    {
        SCOPED_TRACE (what);
        // Each count is followed by nothing, one byte and two zero bytes, so the refusal cannot
        // depend on what comes after it.
        for (const auto& after : { Bytes(), Bytes { 0x07 }, Bytes { 0x00, 0x00 } })
        {
            const auto block = blockOf ({ before, count, after });
            EXPECT_FALSE (BoundedValueTreeReader::read (block.getData(), block.getSize()).isValid()) << after.size();
        }
    }
}

TEST (BoundedValueTreeReader, DeepNestingIsRefusedAndShallowNestingKept)
{
    // Fifty thousand levels, far beyond maxDepth, must be refused; exactly maxDepth levels must
    // read as the framework reads them.
    const auto deep = nestedNodes (50000);
    EXPECT_FALSE (BoundedValueTreeReader::read (deep.getData(), deep.getSize()).isValid());

    const auto shallow = nestedNodes (BoundedValueTreeReader::maxDepth);
    const auto tree = BoundedValueTreeReader::read (shallow.getData(), shallow.getSize());
    ASSERT_TRUE (tree.isValid());
    EXPECT_TRUE (tree.isEquivalentTo (frameworkRead (shallow, shallow.getSize())));

    const auto deepArrays = nestedArrays (50000);
    EXPECT_FALSE (BoundedValueTreeReader::read (deepArrays.getData(), deepArrays.getSize()).isValid());

    // With deepestAcceptedArrays arrays, the innermost empty value lies maxDepth levels below the
    // node.
    const auto shallowArrays = nestedArrays (deepestAcceptedArrays);
    const auto withArrays = BoundedValueTreeReader::read (shallowArrays.getData(), shallowArrays.getSize());
    ASSERT_TRUE (withArrays.isValid());
    EXPECT_TRUE (withArrays.isEquivalentTo (frameworkRead (shallowArrays, shallowArrays.getSize())));
}

// Hosts may restore a state on a thread with a small stack; the deepest tree the reader accepts
// must still read, restore and save there.
TEST (BoundedValueTreeReader, DeepestAcceptedTreeIsSafeOnASmallThreadStack)
{
    struct Restorer final : juce::Thread
    {
        // Gives the restoring thread a 512 KB stack.
        Restorer() : juce::Thread ("restore", 512 * 1024) {}

        void run() override
        {
            const auto deepest = nestedNodes (BoundedValueTreeReader::maxDepth);
            const auto tooDeep = nestedNodes (BoundedValueTreeReader::maxDepth + 2);
            KorvaneAudioProcessor processor;
            // The restore of a tree two levels past maxDepth counts as refused when the
            // processor's state still has type "Parameters" afterwards.
            processor.setStateInformation (tooDeep.getData(), static_cast<int> (tooDeep.getSize()));
            refusedTooDeep = processor.apvts.copyState().hasType ("Parameters");
            savedDeepest = restoresAndSavesWhole (deepest);
            savedDeepestArrays = restoresAndSavesWhole (nestedArrays (deepestAcceptedArrays));
        }

        // A fresh instance saves less than either state, and keeps that when the state is refused.
        static bool restoresAndSavesWhole (const juce::MemoryBlock& state)
        {
            KorvaneAudioProcessor processor;
            processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
            juce::MemoryBlock saved;
            processor.getStateInformation (saved);
            return saved.getSize() > state.getSize();
        }

        bool refusedTooDeep = false;
        bool savedDeepest = false;
        bool savedDeepestArrays = false;
    };

    Restorer restorer;
    ASSERT_TRUE (restorer.startThread());
    // Waits up to a minute; the flags are read only after the thread has exited.
    ASSERT_TRUE (restorer.waitForThreadToExit (60000));
    EXPECT_TRUE (restorer.refusedTooDeep);
    EXPECT_TRUE (restorer.savedDeepest);
    EXPECT_TRUE (restorer.savedDeepestArrays);
}

TEST (BoundedValueTreeReader, RandomBytesNeverCrash)
{
    juce::Random random (1234);
    for (int round = 0; round < 2000; ++round)
    {
        // Blocks of 1 to 512 random bytes, since nextInt (512) gives 0 to 511.
        juce::MemoryBlock block (static_cast<size_t> (random.nextInt (512) + 1));
        random.fillBitsRandomly (block.getData(), block.getSize());
        // A first byte of 'A' keeps the type non-empty, so the reader goes on into the random
        // counts and values instead of stopping at the type.
        static_cast<char*> (block.getData())[0] = 'A';
        // The tree is thrown away; a round passes as long as the read returns.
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
    // The fifty thousand nested levels are refused, and the state saved afterwards must be the
    // same bytes as before.
    processor.setStateInformation (deep.getData(), static_cast<int> (deep.getSize()));

    juce::MemoryBlock after;
    processor.getStateInformation (after);
    EXPECT_EQ (after, before);
}
