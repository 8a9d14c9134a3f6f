/*
 * Helpers that build a KorvaneAudioProcessor, set its parameters in plain units, make test
 * signals, feed them through in blocks and check the result. makeEngine sets the bus layout before
 * prepare, so preparation runs with the requested channel count. Tests then call setParameter or
 * setSteadySettings, build a signal with noise or sine, run it with process, and inspect it with
 * allFiniteWithin or rms.
 */
#pragma once

#include "ParameterIds.h"
#include "PluginProcessor.h"

#include <cmath>
#include <memory>
#include <vector>

// Drives the engine the way the plug-in wrapper does: bus layout, rate and block size, then blocks.
inline void setParameter (KorvaneAudioProcessor& engine, const char* id, float value)
{
    // The id must name a parameter of the tree. The value is in the parameter's own units and is
    // mapped to 0..1 before the host-style set, so drive 12 on its 0..24 range is sent as 0.5.
    auto* parameter = engine.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

inline bool setChannels (KorvaneAudioProcessor& engine, int numChannels)
{
    // The same set goes on the single input bus and the single output bus: mono for 1 channel,
    // stereo for 2. The result of setBusesLayout is returned, so a caller can see a refused
    // layout.
    const auto set = juce::AudioChannelSet::canonicalChannelSet (numChannels);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    return engine.setBusesLayout (layout);
}

inline void prepare (KorvaneAudioProcessor& engine, double sampleRate, int blockSize)
{
    // Rate and block size are stored on the processor before prepareToPlay, as a host does, so
    // code that reads getSampleRate during preparation sees the new rate.
    engine.setRateAndBufferSizeDetails (sampleRate, blockSize);
    engine.prepareToPlay (sampleRate, blockSize);
}

inline std::unique_ptr<KorvaneAudioProcessor> makeEngine (int numChannels, double sampleRate, int blockSize)
{
    auto engine = std::make_unique<KorvaneAudioProcessor>();
    // The layout comes before prepare, so that preparation runs with the requested channel count.
    setChannels (*engine, numChannels);
    prepare (*engine, sampleRate, blockSize);
    return engine;
}

// A linear, transparent set-up: the wet path's gain is fixed, so two runs differ only where a test changes them.
inline void setSteadySettings (KorvaneAudioProcessor& engine)
{
    // Auto gain off means no level adjustment from block to block. Drive and iron sit at zero, and
    // tone at the middle of its 0..1 range.
    setParameter (engine, ParameterIds::autoGain, 0.0f);
    setParameter (engine, ParameterIds::tone, 0.5f);
    setParameter (engine, ParameterIds::iron, 0.0f);
    setParameter (engine, ParameterIds::drive, 0.0f);
}

inline juce::AudioBuffer<float> noise (int numChannels, int numSamples, float amplitude, int seed = 1)
{
    // A seeded generator gives the same samples on every run. Channels draw one after another from
    // one stream, so they differ from each other.
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (ch, i, amplitude * (2.0f * random.nextFloat() - 1.0f));
    return buffer;
}

inline juce::AudioBuffer<float> sine (int numChannels, int numSamples, float amplitude, double frequency, double sampleRate)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        // The phase comes from the sample index in double precision, and every channel gets the
        // identical value. At 55 Hz and 48 kHz, one cycle is about 873 samples.
        const auto value = amplitude * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate));
        for (int ch = 0; ch < numChannels; ++ch)
            buffer.setSample (ch, i, value);
    }
    return buffer;
}

// Processes the signal in place, in consecutive blocks of the given lengths (the last length repeats).
inline void process (KorvaneAudioProcessor& engine, juce::AudioBuffer<float>& signal, std::vector<int> blockLengths)
{
    juce::MidiBuffer midi;
    size_t which = 0;

    for (int start = 0; start < signal.getNumSamples();)
    {
        // The last block is cut to what is left. Blocks of 512 over 24000 samples give 46 full
        // blocks and one of 448.
        const auto length = juce::jmin (blockLengths[which], signal.getNumSamples() - start);
        // The index stops at the last entry, so { 64, 512 } gives one 64-sample block and then
        // blocks of 512.
        which = juce::jmin (which + 1, blockLengths.size() - 1);

        // The block points into the signal's own channel memory from start on, so processBlock
        // writes its output back into signal.
        juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), signal.getNumChannels(), start, length);
        engine.processBlock (block, midi);
        start += length;
    }
}

inline bool allFiniteWithin (const juce::AudioBuffer<float>& buffer, float limit)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)) || std::abs (buffer.getSample (ch, i)) > limit)
                return false;
    return true;
}

inline float rms (const juce::AudioBuffer<float>& buffer, int channel, int start, int length)
{
    return buffer.getRMSLevel (channel, start, length);
}
