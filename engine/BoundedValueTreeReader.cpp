#include "BoundedValueTreeReader.h"

#include <cstring>
#include <limits>

namespace
{
// The framework's var stream markers.
enum VarMarker
{
    markerInt = 1,
    markerBoolTrue = 2,
    markerBoolFalse = 3,
    markerDouble = 4,
    markerString = 5,
    markerInt64 = 6,
    markerArray = 7,
    markerBinary = 8
};

// A compressed integer's head byte: the number of magnitude bytes, and the sign.
constexpr int compressedSizeMask = 0x7f;
constexpr int compressedNegativeBit = 0x80;
constexpr int maxCompressedBytes = 4;
} // namespace

juce::ValueTree BoundedValueTreeReader::read (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0)
        return {};

    BoundedValueTreeReader reader (data, numBytes);
    auto tree = reader.readTree (0);
    return reader.refused ? juce::ValueTree() : tree;
}

BoundedValueTreeReader::BoundedValueTreeReader (const void* data, size_t numBytes)
    : input (data, numBytes, false)
{
}

bool BoundedValueTreeReader::spendItem()
{
    refused = refused || --itemsLeft < 0;
    return ! refused;
}

juce::ValueTree BoundedValueTreeReader::readTree (int depth)
{
    refused = refused || depth > maxDepth;

    if (refused)
        return {};

    const auto type = readName();

    if (type.isEmpty() || ! spendItem())
        return {};

    juce::ValueTree tree { juce::Identifier (type) };

    // The children are read here rather than in a function of their own: one frame per level keeps
    // the deepest accepted nesting within a small host thread's stack.
    if (readProperties (tree, depth))
    {
        const auto numChildren = readCompressedInt();

        for (int i = 0; i < numChildren; ++i)
        {
            auto child = readTree (depth + 1);

            if (! child.isValid())
                break;

            tree.appendChild (child, nullptr);
        }
    }

    return refused ? juce::ValueTree() : tree;
}

bool BoundedValueTreeReader::readProperties (juce::ValueTree& tree, int depth)
{
    const auto numProperties = readCompressedInt();

    // As in the framework's reader, a negative count ends the node before its children.
    if (numProperties < 0)
        return false;

    // Past the end every further property reads as an empty name, which the format skips.
    for (int i = 0; i < numProperties && ! input.isExhausted(); ++i)
    {
        // Every record counts, also one with an empty name: each takes its time to read.
        refused = refused || i == maxPropertiesPerNode;

        if (! spendItem())
            return false;

        if (const auto name = readName(); name.isNotEmpty())
            tree.setProperty (juce::Identifier (name), readVar (depth + 1), nullptr);
    }

    return true;
}

juce::var BoundedValueTreeReader::readVar (int depth)
{
    refused = refused || depth > maxDepth;

    if (refused)
        return {};

    const auto numBytes = readCompressedInt();

    if (numBytes <= 0)
        return {};

    switch (input.readByte())
    {
        case markerInt:       return input.readInt();
        case markerInt64:     return input.readInt64();
        case markerBoolTrue:  return true;
        case markerBoolFalse: return false;
        case markerDouble:    return input.readDouble();

        case markerString:    return readText (numBytes - 1);
        case markerBinary:    return readBinary (numBytes - 1);

        // Read here, as a tree's children are, for one frame per level of nesting.
        case markerArray:
        {
            // The framework counts the elements down past their number, which overflows for the
            // least int.
            const auto numElements = readCompressedInt();
            refused = refused || numElements == std::numeric_limits<int>::min();

            // Elements read past the end of a cut-off array come for free in the format (each is an
            // empty var), so only the item bound keeps such an array small.
            juce::Array<juce::var> elements;

            for (int i = 0; i < numElements; ++i)
            {
                if (! spendItem())
                    return {};

                elements.add (readVar (depth + 1));
            }

            return elements;
        }

        default:
            input.skipNextBytes (numBytes - 1);
            return {};
    }
}

// Text and binary values are read apart from readVar, whose frame repeats at every level of nested
// arrays: their buffers would make that frame larger.
juce::var BoundedValueTreeReader::readText (int numBytes)
{
    juce::MemoryOutputStream text;
    text.writeFromInputStream (input, numBytes);
    return text.toUTF8();
}

juce::var BoundedValueTreeReader::readBinary (int numBytes)
{
    const auto wanted = juce::jmin (static_cast<juce::int64> (numBytes), input.getNumBytesRemaining());
    juce::MemoryBlock block (static_cast<size_t> (juce::jmax<juce::int64> (0, wanted)));

    if (! block.isEmpty())
        block.setSize (static_cast<size_t> (input.read (block.getData(), static_cast<int> (block.getSize()))));

    return block;
}

juce::String BoundedValueTreeReader::readName()
{
    // Measured in place, so that an overlong name is refused before it is copied anywhere.
    const auto* next = static_cast<const char*> (input.getData()) + input.getPosition();
    const auto remaining = static_cast<size_t> (input.getNumBytesRemaining());
    const auto* end = static_cast<const char*> (std::memchr (next, 0, remaining));
    const auto length = end != nullptr ? static_cast<size_t> (end - next) : remaining;

    refused = refused || length > static_cast<size_t> (maxNameBytes);
    return refused ? juce::String() : input.readString();
}

int BoundedValueTreeReader::readCompressedInt()
{
    // Byte for byte as the framework reads it, but computed wide: the framework takes the magnitude
    // as an int and then negates it, which overflows for 0x80000000, so that value refuses the input.
    const auto sizeByte = static_cast<juce::uint8> (input.readByte());
    const auto numBytes = sizeByte & compressedSizeMask;

    if (sizeByte == 0 || numBytes > maxCompressedBytes)
        return 0;

    char bytes[maxCompressedBytes] = {};

    if (input.read (bytes, numBytes) != numBytes)
        return 0;

    constexpr auto intMax = static_cast<juce::int64> (std::numeric_limits<int>::max());
    auto value = static_cast<juce::int64> (juce::ByteOrder::littleEndianInt (bytes));

    if (value > intMax)
        value -= juce::int64 { 1 } << 32;

    if ((sizeByte & compressedNegativeBit) != 0)
        value = -value;

    refused = refused || value > intMax;
    return refused ? 0 : static_cast<int> (value);
}
