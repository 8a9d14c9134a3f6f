/*
 * Generates the host's fixed demo programme and a separate comparison signal. create lays out
 * three sections back to back on channel 0: a chord, decaying bursts and a logarithmic sweep, with
 * each helper writing only its own range. It then copies channel 0 to every other channel.
 * createTestSignal instead gives each channel its own tone. Both draw noise from the same fixed
 * seed, so a given rate always yields the same samples.
 */
#include "DemoSignal.h"

namespace
{
constexpr double chordSeconds = 1.5;
constexpr double burstSeconds = 1.5;
constexpr double sweepSeconds = 2.0;
constexpr double burstsPerSecond = 4.0;
constexpr double sweepStartHz = 20.0;
constexpr double sweepEndHz = 20000.0;
constexpr float chordLevel = 0.2f;
constexpr float burstLevel = 0.7f;
constexpr float sweepLevel = 0.5f;
constexpr juce::int64 noiseSeed = 0x5EED;

void addChord (juce::AudioBuffer<float>& buffer, double sampleRate, int start, int length)
{
    const double frequencies[] { 110.0, 164.81, 220.0, 277.18, 329.63 };
    // The fade is at most a quarter of the chord and at most 50 ms; at 48 kHz the chord has 72000
    // samples and the fade 2400.
    const auto fade = juce::jmin (length / 4, static_cast<int> (0.05 * sampleRate));

    for (int i = 0; i < length; ++i)
    {
        double value = 0.0;

        for (auto frequency : frequencies)
            value += std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate);

        // This is a linear ramp in from both ends, clamped at 1; with a fade of 2400, sample 1200
        // gets 0.5. The five sines sum to at most 5 in magnitude, so chordLevel keeps the section
        // within ±1.
        const auto envelope = juce::jmin (1.0, juce::jmin (i, length - 1 - i) / static_cast<double> (fade));
        buffer.setSample (0, start + i, chordLevel * static_cast<float> (value * envelope));
    }
}

void addBursts (juce::AudioBuffer<float>& buffer, double sampleRate, int start, int length)
{
    juce::Random random (noiseSeed);
    // At 48 kHz the period is 12000 samples, and sinceHit restarts from zero at every multiple of
    // it.
    const auto period = static_cast<int> (sampleRate / burstsPerSecond);

    for (int i = 0; i < length; ++i)
    {
        const auto sinceHit = (i % period) / sampleRate;
        // A 60 Hz body decays as e^(-18 t), while the noise click dies off faster as e^(-60 t).
        const auto body = std::sin (juce::MathConstants<double>::twoPi * 60.0 * sinceHit) * std::exp (-sinceHit * 18.0);
        const auto click = (random.nextDouble() * 2.0 - 1.0) * std::exp (-sinceHit * 60.0);
        // Body and click each stay within ±1, so the 0.7/0.3 weighting keeps every sample within
        // ±burstLevel.
        buffer.setSample (0, start + i, burstLevel * static_cast<float> (0.7 * body + 0.3 * click));
    }
}

void addSweep (juce::AudioBuffer<float>& buffer, double sampleRate, int start, int length)
{
    // The instantaneous frequency is sweepStartHz × e^(t / duration × ratio), rising from 20 Hz at
    // t = 0 to 20 kHz at t = duration. The phase below is its integral, starting at zero.
    const auto ratio = std::log (sweepEndHz / sweepStartHz);
    const auto duration = length / sampleRate;

    for (int i = 0; i < length; ++i)
    {
        const auto t = i / sampleRate;
        const auto phase = juce::MathConstants<double>::twoPi * sweepStartHz * duration / ratio
                         * (std::exp (t / duration * ratio) - 1.0);
        buffer.setSample (0, start + i, sweepLevel * static_cast<float> (std::sin (phase)));
    }
}

void copyFirstChannelToOthers (juce::AudioBuffer<float>& buffer)
{
    for (int channel = 1; channel < buffer.getNumChannels(); ++channel)
        buffer.copyFrom (channel, 0, buffer, 0, 0, buffer.getNumSamples());
}
} // namespace

juce::AudioBuffer<float> DemoSignal::create (double sampleRate, int numChannels)
{
    // The lengths truncate; at 48 kHz they are 72000, 72000 and 96000, for 240000 samples in all.
    const auto chordLength = static_cast<int> (chordSeconds * sampleRate);
    const auto burstLength = static_cast<int> (burstSeconds * sampleRate);
    const auto sweepLength = static_cast<int> (sweepSeconds * sampleRate);

    juce::AudioBuffer<float> buffer (numChannels, chordLength + burstLength + sweepLength);
    buffer.clear();
    addChord (buffer, sampleRate, 0, chordLength);
    addBursts (buffer, sampleRate, chordLength, burstLength);
    addSweep (buffer, sampleRate, chordLength + burstLength, sweepLength);
    // This runs after all three sections, so every channel gets the full channel 0.
    copyFirstChannelToOthers (buffer);
    return buffer;
}

juce::AudioBuffer<float> DemoSignal::createTestSignal (double sampleRate, int numChannels, int numSamples)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    juce::Random random (noiseSeed);

    for (int channel = 0; channel < numChannels; ++channel)
    {
        // Each channel differs, so a wrapper that swaps or duplicates channels shows.
        const auto frequency = 220.0 * (channel + 1);

        for (int i = 0; i < numSamples; ++i)
        {
            // A 3 Hz swell between 0 and 1 scales the tone, so a sample never exceeds 0.9 + 0.05
            // in magnitude.
            const auto swell = 0.5 + 0.5 * std::sin (juce::MathConstants<double>::twoPi * 3.0 * i / sampleRate);
            const auto tone = std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate);
            // One random sequence runs through the channels in order, so each channel's noise
            // differs as well.
            const auto noise = random.nextDouble() * 2.0 - 1.0;
            buffer.setSample (channel, i, static_cast<float> (0.9 * swell * tone + 0.05 * noise));
        }
    }

    return buffer;
}
