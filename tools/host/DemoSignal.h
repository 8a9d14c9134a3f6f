#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The generated programme the host plays through the plug-in: a sustained chord, drum-like
    bursts and a logarithmic sine sweep, the same on every channel and identical on every run. */
class DemoSignal final
{
public:
    DemoSignal() = delete;

    static juce::AudioBuffer<float> create (double sampleRate, int numChannels);

    /** A short mix of sines and noise for comparing two renderings sample by sample. */
    static juce::AudioBuffer<float> createTestSignal (double sampleRate, int numChannels, int numSamples);
};
