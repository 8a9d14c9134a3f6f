#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Plays a buffer through a prepared plug-in block by block, as a host's audio thread would. */
class OfflineRenderer final
{
public:
    OfflineRenderer() = delete;

    /** The plug-in's output for the whole input, processed in blocks of at most blockSize samples. */
    static juce::AudioBuffer<float> render (juce::AudioProcessor& processor, const juce::AudioBuffer<float>& input,
                                            int blockSize);

    struct Levels
    {
        float peakDb = -100.0f;
        float rmsDb = -100.0f;
    };

    /** The loudest sample and the RMS over all channels, in dBFS. */
    static Levels measure (const juce::AudioBuffer<float>& buffer);
};
