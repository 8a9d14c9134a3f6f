#include "BoundedValueTreeReader.h"
#include "PluginProcessor.h"
#include "PresetManager.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

// Feeds every input to the two places where outside bytes become parameter state: a state restored
// by the host, and a user preset file loaded from the preset folder. Besides crashes, hangs, memory
// errors and undefined behaviour it stops on a parameter left outside its range, and on a state
// that does not restore to the same values although its saved bytes read back as the same tree.
namespace
{
constexpr const char* presetName = "Fuzzed";

[[noreturn]] void fail (const juce::AudioProcessorParameter& parameter, const char* what, float value, float other)
{
    std::fprintf (stderr, "Parameter \"%s\" %s: %.9g, %.9g\n", parameter.getName (100).toRawUTF8(), what,
                  static_cast<double> (value), static_cast<double> (other));
    std::abort();
}

void checkLegalValues (juce::AudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        const auto value = parameter->getValue();

        if (! (value >= 0.0f && value <= 1.0f))
            fail (*parameter, "outside its range", value, value);
    }
}

void checkSameValues (juce::AudioProcessor& first, juce::AudioProcessor& second)
{
    const auto& parameters = first.getParameters();

    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto value = parameters[i]->getValue();
        const auto restoredValue = second.getParameters()[i]->getValue();

        if (restoredValue != value)
            fail (*parameters[i], "changed by saving and restoring", value, restoredValue);
    }
}

class FuzzFixture final
{
public:
    FuzzFixture()
    {
        // The framework finds the application-data folder as ~/.config: a home folder of our own
        // keeps preset files away from the user's real ones.
        const auto configFolder = homeFolder.getChildFile (".config");
        configFolder.createDirectory();
        setenv ("HOME", homeFolder.getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", configFolder.getFullPathName().toRawUTF8(), 1);

        presetTarget = std::make_unique<KorvaneAudioProcessor>();
        presets = std::make_unique<PresetManager> (presetTarget->apvts, presetTarget->getName());
        presetFile = configFolder.getChildFile ("Quellory").getChildFile (presetTarget->getName())
                         .getChildFile ("Presets").getChildFile (juce::String (presetName) + PresetManager::fileExtension);
    }

    ~FuzzFixture()
    {
        presets.reset();
        presetTarget.reset();
        homeFolder.deleteRecursively();
    }

    static void restoreHostState (const uint8_t* data, size_t size)
    {
        KorvaneAudioProcessor processor;
        processor.setStateInformation (data, static_cast<int> (size));
        checkLegalValues (processor);

        juce::MemoryBlock saved;
        processor.getStateInformation (saved);

        KorvaneAudioProcessor restored;
        restored.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
        checkLegalValues (restored);

        // Damaged text need not survive the framework's string conversion unchanged; where it
        // does, the values must too.
        if (BoundedValueTreeReader::read (saved.getData(), saved.getSize()).isEquivalentTo (processor.apvts.copyState()))
            checkSameValues (processor, restored);
    }

    void loadPresetFile (const uint8_t* data, size_t size)
    {
        {
            juce::FileOutputStream stream (presetFile);

            if (! stream.openedOk())
                std::abort();

            stream.setPosition (0);
            stream.truncate();
            stream.write (data, size);
        }

        presets->loadUserPreset (presetName);
        checkLegalValues (*presetTarget);
        presets->loadFactoryPreset (presets->factoryNames[0]);
    }

private:
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    juce::File homeFolder { juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getChildFile ("korvane-fuzz-" + juce::Uuid().toString()) };
    std::unique_ptr<KorvaneAudioProcessor> presetTarget;
    std::unique_ptr<PresetManager> presets;
    juce::File presetFile;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static FuzzFixture fixture;

    FuzzFixture::restoreHostState (data, size);
    fixture.loadPresetFile (data, size);
    return 0;
}
