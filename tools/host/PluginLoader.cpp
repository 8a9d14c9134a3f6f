/*
 * Thin helpers over the framework's VST3 hosting: open a bundle as a plug-in instance, give it one
 * main input and one main output bus of a chosen width, and look up a parameter by its displayed
 * name.
 */
#include "PluginLoader.h"

std::unique_ptr<juce::AudioPluginInstance> PluginLoader::load (const juce::File& bundle, double sampleRate,
                                                               int blockSize, juce::String& errorMessage)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> descriptions;
    format.findAllTypesForFile (descriptions, bundle.getFullPathName());

    if (descriptions.isEmpty())
    {
        errorMessage = "no VST3 plug-in found in " + bundle.getFullPathName();
        return {};
    }

    // Only the first type that the scan finds is created; on failure the framework fills
    // errorMessage and returns an empty pointer.
    return format.createInstanceFromDescription (*descriptions.getFirst(), sampleRate, blockSize, errorMessage);
}

bool PluginLoader::setChannels (juce::AudioPluginInstance& instance, int numChannels)
{
    // One count gives the same set for both buses, for example 2 gives stereo; the result is false
    // when the plug-in rejects the layout.
    const auto channelSet = juce::AudioChannelSet::canonicalChannelSet (numChannels);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (channelSet);
    layout.outputBuses.add (channelSet);
    return instance.setBusesLayout (layout);
}

juce::AudioProcessorParameter* PluginLoader::findParameter (juce::AudioProcessor& processor, const juce::String& name)
{
    for (auto* parameter : processor.getParameters())
        if (parameter->getName (128) == name)
            return parameter;

    return nullptr;
}
