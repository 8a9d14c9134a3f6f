#pragma once

#include "Vst3Module.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** Describes a loaded plug-in as a host sees it, as text for the console. */
class HostReport final
{
public:
    HostReport() = delete;

    /** The factory information and every class entry, with its class ID byte by byte. */
    static juce::String describeFactory (const Vst3Module& module);

    /** The parameters with their VST3 IDs, defaults and texts, and the audio buses. */
    static juce::String describeInstance (juce::AudioPluginInstance& instance);

    /** A class ID as its 16 bytes in hexadecimal, in memory order. */
    static juce::String formatClassId (const Steinberg::TUID classId);
};
