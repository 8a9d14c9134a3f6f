/*
 * Takes one channel of a delay line into local members for a fused loop. The constructor copies
 * that channel's sample pointer, the line's size and integer delay, and the channel's write and
 * read positions. store() writes the two positions back so that the line continues from where the
 * kernel stopped.
 */
#include "DelayKernel.h"

namespace
{
using Line = DelayKernel::Line;
using Positions = std::vector<int>;

// Declared ahead so that the friends defined inside LineAccess can be named here, since lookup
// through Line's arguments would not search this unnamed namespace.
juce::AudioBuffer<float>& bufferOf (Line& line) noexcept;
Positions& writePositionsOf (Line& line) noexcept;
Positions& readPositionsOf (Line& line) noexcept;
int delayOf (const Line& line) noexcept;
int sizeOf (const Line& line) noexcept;

// The line offers its buffer and positions to no caller; an explicit instantiation may name private
// members, which is the one standard way to reach them without copying the line's implementation.
template <juce::AudioBuffer<float> Line::*buffer, Positions Line::*write, Positions Line::*read, int Line::*delay, int Line::*size>
struct LineAccess
{
    friend juce::AudioBuffer<float>& bufferOf (Line& line) noexcept { return line.*buffer; }
    friend Positions& writePositionsOf (Line& line) noexcept { return line.*write; }
    friend Positions& readPositionsOf (Line& line) noexcept { return line.*read; }
    friend int delayOf (const Line& line) noexcept { return line.*delay; }
    friend int sizeOf (const Line& line) noexcept { return line.*size; }
};

template struct LineAccess<&Line::bufferData, &Line::writePos, &Line::readPos, &Line::delayInt, &Line::totalSize>;
} // namespace

// The channel must be below the line's channel count, because the position vectors are indexed
// without a check.
DelayKernel::DelayKernel (Line& lineToUse, int channelToUse) noexcept
    : line (lineToUse),
      channel (channelToUse),
      samples (bufferOf (line).getWritePointer (channel)),
      size (sizeOf (line)),
      delay (delayOf (line)),
      writePosition (writePositionsOf (line)[static_cast<size_t> (channel)]),
      readPosition (readPositionsOf (line)[static_cast<size_t> (channel)])
{
}

// Only the positions go back: samples points into the line's own buffer, so anything written
// through it is already there.
void DelayKernel::store() const noexcept
{
    writePositionsOf (line)[static_cast<size_t> (channel)] = writePosition;
    readPositionsOf (line)[static_cast<size_t> (channel)] = readPosition;
}
