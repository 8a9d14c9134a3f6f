#pragma once

#include <juce_dsp/juce_dsp.h>

/**
    One channel of a juce::dsp::DelayLine<float, None> taken into local variables for a loop.

    The line's own pushSample and popSample are calls that step their positions with a remainder,
    a division per step, on every sample. Held here, the positions step down with a comparison and
    the line's buffer is read and written directly, with the same indices in the same order, and
    store() writes the positions back, so the line goes on as if it had taken the samples itself.
*/
class DelayKernel
{
public:
    using Line = juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::None>;

    DelayKernel (Line& line, int channel) noexcept;

    void store() const noexcept;

    /** Pushes one sample and pops the one the line's delay makes due, as pushSample then popSample. */
    float processSample (float input) noexcept
    {
        samples[writePosition] = input;
        writePosition = stepDown (writePosition);

        auto index = readPosition + delay;
        if (index >= size)
            index -= size;

        const auto output = samples[index];
        readPosition = stepDown (readPosition);
        return output;
    }

private:
    int stepDown (int position) const noexcept { return position == 0 ? size - 1 : position - 1; }

    Line& line;
    int channel;
    float* samples;
    int size, delay, writePosition, readPosition;
};
