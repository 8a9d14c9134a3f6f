#include "BoundedValueTreeReader.h"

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

// Items read past the end of a cut-off array come for free in the format (each is an empty var),
// so room beyond one item per byte keeps such arrays whole, while memory stays bounded.
constexpr juce::int64 itemsBeyondInputSize = 1 << 20;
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
    : input (data, numBytes, false),
      itemBudget (static_cast<juce::int64> (numBytes) + itemsBeyondInputSize)
{
}

bool BoundedValueTreeReader::spendItem()
{
    refused = refused || --itemBudget < 0;
    return ! refused;
}

juce::ValueTree BoundedValueTreeReader::readTree (int depth)
{
    refused = refused || depth > maxDepth;

    if (refused)
        return {};

    const auto type = input.readString();

    if (type.isEmpty())
        return {};

    if (! spendItem())
        return {};

    juce::ValueTree tree { juce::Identifier (type) };

    const auto numProperties = input.readCompressedInt();

    if (numProperties < 0)
        return tree;

    // Past the end every further property reads as an empty name, which the format skips.
    for (int i = 0; i < numProperties && ! input.isExhausted(); ++i)
    {
        const auto name = input.readString();

        if (name.isNotEmpty())
        {
            if (! spendItem())
                return {};

            tree.setProperty (juce::Identifier (name), readVar (depth + 1), nullptr);
        }
    }

    const auto numChildren = input.readCompressedInt();

    for (int i = 0; i < numChildren; ++i)
    {
        auto child = readTree (depth + 1);

        if (! child.isValid())
            break;

        tree.appendChild (child, nullptr);
    }

    return tree;
}

juce::var BoundedValueTreeReader::readVar (int depth)
{
    refused = refused || depth > maxDepth;

    if (refused)
        return {};

    const auto numBytes = input.readCompressedInt();

    if (numBytes <= 0)
        return {};

    switch (input.readByte())
    {
        case markerInt:       return input.readInt();
        case markerInt64:     return input.readInt64();
        case markerBoolTrue:  return true;
        case markerBoolFalse: return false;
        case markerDouble:    return input.readDouble();

        case markerString:
        {
            juce::MemoryOutputStream text;
            text.writeFromInputStream (input, numBytes - 1);
            return text.toUTF8();
        }

        case markerBinary:
        {
            const auto wanted = juce::jmin (static_cast<juce::int64> (numBytes - 1), input.getNumBytesRemaining());
            juce::MemoryBlock block (static_cast<size_t> (juce::jmax<juce::int64> (0, wanted)));

            if (! block.isEmpty())
                block.setSize (static_cast<size_t> (input.read (block.getData(), static_cast<int> (block.getSize()))));

            return block;
        }

        case markerArray:
        {
            juce::Array<juce::var> elements;

            for (auto i = input.readCompressedInt(); --i >= 0;)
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
