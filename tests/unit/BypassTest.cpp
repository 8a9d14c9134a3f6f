#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
constexpr int latency = 3;
constexpr int preparedBlockSize = 256;

using Levels = std::array<float, 6>;

Levels levelsOf (const KorvaneAudioProcessor& engine)
{
    return { engine.inputRmsLevel.load(), engine.inputPeakLevel.load(), engine.outputRmsLevel.load(),
             engine.outputPeakLevel.load(), engine.inputEnvelope.load(), engine.outputEnvelope.load() };
}

struct Block
{
    int length;
    bool bypassed;
};

// Plays the signal in place through the given blocks, repeating the last one, as the wrapper does
// with its bypass switch; the level values must stay as they were across every bypassed block.
void play (KorvaneAudioProcessor& engine, juce::AudioBuffer<float>& signal, const std::vector<Block>& blocks)
{
    juce::MidiBuffer midi;
    size_t which = 0;

    for (int start = 0; start < signal.getNumSamples();)
    {
        const auto& next = blocks[which];
        const auto length = juce::jmin (next.length, signal.getNumSamples() - start);
        which = juce::jmin (which + 1, blocks.size() - 1);

        juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), signal.getNumChannels(), start, length);

        if (next.bypassed)
        {
            const auto before = levelsOf (engine);
            engine.processBlockBypassed (block, midi);
            EXPECT_EQ (levelsOf (engine), before) << "bypassed block at " << start;
        }
        else
        {
            engine.processBlock (block, midi);
        }

        start += length;
    }
}

// How many samples of channel ch from start to end differ from the input latency samples earlier.
int samplesNotDelayed (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output, int ch, int start, int end)
{
    int count = 0;
    for (int i = start; i < end; ++i)
        count += juce::exactlyEqual (output.getSample (ch, i), i >= latency ? input.getSample (ch, i - latency) : 0.0f) ? 0 : 1;
    return count;
}
} // namespace

// Whatever the settings, the bypassed output is the input three samples late and nothing else: every
// channel the engine processes goes through its dry delay line, the rest leave silent.
TEST (Bypass, OutputIsTheInputDelayedByTheReportedLatency)
{
    struct Case
    {
        const char* name;
        int busChannels;
        int bufferChannels;
        std::vector<Block> blocks;
    };

    const Case cases[] {
        { "mono", 1, 1, { { preparedBlockSize, true } } },
        { "stereo", 2, 2, { { preparedBlockSize, true } } },
        { "empty, single and oversized blocks", 2, 2, { { 1, true }, { 0, true }, { 7, true }, { 1000, true }, { 0, true }, { 64, true } } },
        { "two-channel buffer on a mono bus", 1, 2, { { preparedBlockSize, true } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto engine = makeEngine (c.busChannels, 48000.0, preparedBlockSize);
        setParameter (*engine, ParameterIds::inputTrim, -12.0f);
        setParameter (*engine, ParameterIds::drive, 24.0f);
        setParameter (*engine, ParameterIds::mix, 50.0f);
        setParameter (*engine, ParameterIds::output, 6.0f);
        ASSERT_EQ (engine->getLatencySamples(), latency);

        const auto input = noise (c.bufferChannels, 3000, 1.5f);
        auto output = input;
        play (*engine, output, c.blocks);

        for (int ch = 0; ch < c.bufferChannels; ++ch)
        {
            if (ch < c.busChannels)
                EXPECT_EQ (samplesNotDelayed (input, output, ch, 0, output.getNumSamples()), 0) << "channel " << ch;
            else
                EXPECT_EQ (output.getMagnitude (ch, 0, output.getNumSamples()), 0.0f) << "channel " << ch;
        }
    }
}

// Bypass carries on the dry path's delay lines: at mix 0, where the processed output is that dry path,
// switching on and off neither jumps nor repeats nor drops a sample, and at full mix every bypassed
// block, its first samples included, is the input three samples late.
TEST (Bypass, SwitchingOnAndOffContinuesTheDryPath)
{
    const std::vector<Block> blocks { { 256, false }, { 100, false }, { 256, true }, { 1, true }, { 300, false },
                                      { 5, true }, { 256, false }, { 77, true }, { 2, false }, { 256, true } };

    for (const auto channels : { 1, 2 })
    {
        for (const auto dryOnly : { true, false })
        {
            SCOPED_TRACE (juce::String (channels) + (dryOnly ? " channels, mix 0" : " channels, mix 100"));
            auto engine = makeEngine (channels, 48000.0, preparedBlockSize);
            setParameter (*engine, ParameterIds::mix, dryOnly ? 0.0f : 100.0f);
            prepare (*engine, 48000.0, preparedBlockSize);

            // Under the soft clip's knee, so that the dry path passes unchanged.
            const auto input = noise (channels, 4000, 0.4f, 5);
            auto output = input;
            play (*engine, output, blocks);

            for (int ch = 0; ch < channels; ++ch)
            {
                if (dryOnly)
                {
                    EXPECT_EQ (samplesNotDelayed (input, output, ch, 0, output.getNumSamples()), 0);
                    continue;
                }

                for (int start = 0, which = 0; start < output.getNumSamples(); ++which)
                {
                    const auto& block = blocks[juce::jmin (static_cast<size_t> (which), blocks.size() - 1)];
                    const auto end = juce::jmin (start + block.length, output.getNumSamples());
                    if (block.bypassed)
                    {
                        EXPECT_EQ (samplesNotDelayed (input, output, ch, start, end), 0) << "block at " << start;
                    }
                    start = end;
                }
            }
        }
    }
}
