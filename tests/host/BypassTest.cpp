#include "HostTestSupport.h"

#include "PluginLoader.h"

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int maximumBlockSize = 256;
constexpr int reportedLatency = 3;

struct Block
{
    int length;
    bool bypassed;
};

// Processed and bypassed stretches of every length up to the maximum, switched at block starts.
const std::vector<Block> switchingBlocks { { 256, false }, { 100, false }, { 256, true }, { 1, true }, { 200, false },
                                          { 5, true }, { 256, false }, { 77, true }, { 2, false }, { 256, true } };

// Under the soft clip's knee, so that the engine's dry path passes it unchanged.
juce::AudioBuffer<float> quietNoise (int numChannels, int numSamples)
{
    juce::Random random (11);
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (ch, i, 0.4f * (2.0f * random.nextFloat() - 1.0f));
    return buffer;
}

// The host switches the wrapper's bypass through its parameter changes, handed over with each block.
void play (juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& signal)
{
    auto* bypass = instance.getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    juce::MidiBuffer midi;

    for (int start = 0, which = 0; start < signal.getNumSamples(); ++which)
    {
        const auto& next = switchingBlocks[static_cast<size_t> (which) % switchingBlocks.size()];
        const auto length = juce::jmin (next.length, signal.getNumSamples() - start);
        bypass->setValue (next.bypassed ? 1.0f : 0.0f);

        juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), signal.getNumChannels(), start, length);
        instance.processBlock (block, midi);
        midi.clear();
        start += length;
    }
}

bool delayedByTheLatency (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output, int ch, int i)
{
    return juce::exactlyEqual (output.getSample (ch, i), i >= reportedLatency ? input.getSample (ch, i - reportedLatency) : 0.0f);
}
} // namespace

// Bypassed, the plug-in's output is its input delayed by the latency it reports, so the host's latency
// compensation keeps the bypassed track in time. At mix 0 the processed output is the engine's dry
// path, and the whole rendering, switches included, must be the input exactly that late; at full mix
// every bypassed stretch must be, from its first sample on.
TEST (HostBypass, BypassedOutputIsTheInputDelayedByTheLatencyAndSwitchesWithoutAJump)
{
    for (const auto numChannels : { 1, 2 })
    {
        for (const auto dryOnly : { true, false })
        {
            SCOPED_TRACE (juce::String (numChannels) + (dryOnly ? " channels, mix 0" : " channels, mix 100"));
            juce::String error;
            auto instance = PluginLoader::load (HostTestSupport::bundle(), sampleRate, maximumBlockSize, error);
            ASSERT_NE (instance, nullptr) << error;
            ASSERT_TRUE (PluginLoader::setChannels (*instance, numChannels));
            instance->prepareToPlay (sampleRate, maximumBlockSize);

            if (dryOnly)
            {
                // The new mix reaches the plug-in with a block; restarting then begins at it, unsmoothed.
                PluginLoader::findParameter (*instance, "Mix")->setValue (0.0f);
                juce::AudioBuffer<float> silence (numChannels, maximumBlockSize);
                silence.clear();
                juce::MidiBuffer midi;
                instance->processBlock (silence, midi);
                instance->releaseResources();
                instance->prepareToPlay (sampleRate, maximumBlockSize);
            }

            ASSERT_EQ (instance->getLatencySamples(), reportedLatency);

            const auto input = quietNoise (numChannels, 4000);
            auto output = input;
            play (*instance, output);
            instance->releaseResources();

            for (int ch = 0; ch < numChannels; ++ch)
            {
                int mismatches = 0;
                for (int start = 0, which = 0; start < output.getNumSamples(); ++which)
                {
                    const auto& block = switchingBlocks[static_cast<size_t> (which) % switchingBlocks.size()];
                    const auto end = juce::jmin (start + block.length, output.getNumSamples());
                    for (int i = start; i < end; ++i)
                        mismatches += (dryOnly || block.bypassed) && ! delayedByTheLatency (input, output, ch, i) ? 1 : 0;
                    start = end;
                }
                EXPECT_EQ (mismatches, 0) << "channel " << ch;
            }
        }
    }
}
