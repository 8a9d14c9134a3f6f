#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <initializer_list>
#include <utility>
#include <vector>

/**
    The preset library: the factory presets built into the plug-in and the user presets stored as
    files, one per preset, directly in the per-user preset folder.

    Every operation runs on the message thread. A user preset name always names exactly one file
    directly in the preset folder: names that could lead anywhere else are refused. Saving also
    refuses names that are unsafe or unportable as file names, while loading and deleting accept
    every name the listing can produce.
*/
class PresetManager final
{
public:
    PresetManager (juce::AudioProcessorValueTreeState& parameterTree, const juce::String& productName);

    /** Appends a factory preset: its name and a value, in the parameter's own units, per parameter ID. */
    void addFactory (const juce::String& name, std::initializer_list<std::pair<const char*, float>> values);

    /** Re-reads the preset folder into userNames. */
    void refreshUserList();

    /** Applies a factory preset parameter by parameter, each as one complete host gesture. */
    void loadFactoryPreset (const juce::String& name);

    /** Replaces the parameter state with the content of a user preset file. */
    void loadUserPreset (const juce::String& name);

    /** Writes the current parameter state as a user preset; true when the file could be opened. */
    bool saveUserPreset (const juce::String& name);

    /** Deletes a user preset file, or the symbolic link listed as one; true when it was deleted. */
    bool deleteUserPreset (const juce::String& name);

    /** Preset files larger than this are read only up to here: a real preset is a few hundred bytes. */
    static constexpr int maxPresetFileBytes = 1 << 20;

    static constexpr const char* fileExtension = ".korvane";

private:
    juce::AudioProcessorValueTreeState& apvts;
    juce::File presetFolder;

public:
    juce::StringArray factoryNames;
    juce::StringArray userNames;

private:
    std::vector<juce::NamedValueSet> factoryValues;

    static bool isSafeNewPresetName (const juce::String& name);
    juce::File fileInFolder (const juce::String& name) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};
