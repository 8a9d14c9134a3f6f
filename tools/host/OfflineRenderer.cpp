/*
 * Feeds an input through an already prepared processor block by block, by way of a scratch buffer,
 * and gathers the processed samples into an output shaped like the input; separately, it measures
 * a buffer's peak and RMS in decibels.
 */
#include "OfflineRenderer.h"

namespace
{
constexpr float silenceDb = -100.0f;
}

juce::AudioBuffer<float> OfflineRenderer::render (juce::AudioProcessor& processor, const juce::AudioBuffer<float>& input,
                                                  int blockSize)
{
    const auto numChannels = input.getNumChannels();
    // The scratch block is as wide as the widest of the input and the processor's buses, so the
    // processor finds every channel it expects; channels beyond the input's are cleared each
    // block.
    const auto bufferChannels = juce::jmax (numChannels, processor.getTotalNumInputChannels(),
                                            processor.getTotalNumOutputChannels());
    juce::AudioBuffer<float> output (numChannels, input.getNumSamples());
    juce::AudioBuffer<float> block (bufferChannels, blockSize);
    juce::MidiBuffer midi;

    // blockSize must be positive because it is the loop's step; 1000 samples at 256 give blocks of
    // 256, 256, 256 and 232.
    for (int start = 0; start < input.getNumSamples(); start += blockSize)
    {
        const auto length = juce::jmin (blockSize, input.getNumSamples() - start);
        // Shrinking for the last, shorter block keeps the allocation, and the clear removes the
        // previous block's output from every channel.
        block.setSize (bufferChannels, length, false, false, true);
        block.clear();

        for (int channel = 0; channel < numChannels; ++channel)
            block.copyFrom (channel, 0, input, channel, start, length);

        processor.processBlock (block, midi);
        midi.clear();

        for (int channel = 0; channel < numChannels; ++channel)
            output.copyFrom (channel, start, block, channel, 0, length);
    }

    return output;
}

OfflineRenderer::Levels OfflineRenderer::measure (const juce::AudioBuffer<float>& buffer)
{
    double sumOfSquares = 0.0;
    float peak = 0.0f;

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        peak = juce::jmax (peak, buffer.getMagnitude (channel, 0, buffer.getNumSamples()));

        for (auto sample : juce::Span (buffer.getReadPointer (channel), static_cast<size_t> (buffer.getNumSamples())))
            sumOfSquares += static_cast<double> (sample) * sample;
    }

    // At least one, so an empty buffer divides zero by one and both levels report the -100 dB
    // floor.
    const auto count = juce::jmax (1, buffer.getNumChannels() * buffer.getNumSamples());
    const auto rms = static_cast<float> (std::sqrt (sumOfSquares / count));
    return { juce::Decibels::gainToDecibels (peak, silenceDb), juce::Decibels::gainToDecibels (rms, silenceDb) };
}
