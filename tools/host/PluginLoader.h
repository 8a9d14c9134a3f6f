#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Loads a VST3 bundle through the framework's own VST3 hosting, the way a DAW scans and opens it. */
class PluginLoader final
{
public:
    PluginLoader() = delete;

    /** The plug-in's first effect class, created at the given rate and block size; empty, with the
        reason in errorMessage, when the bundle cannot be loaded. */
    static std::unique_ptr<juce::AudioPluginInstance> load (const juce::File& bundle, double sampleRate,
                                                            int blockSize, juce::String& errorMessage);

    /** Switches both main buses to the given channel count; only while the plug-in is inactive. */
    static bool setChannels (juce::AudioPluginInstance& instance, int numChannels);

    /** The parameter the host lists under the given name; null when there is none. */
    static juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& processor, const juce::String& name);
};
