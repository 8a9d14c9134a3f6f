#include "PluginProcessor.h"

#include "BoundedValueTreeReader.h"
#include "ParameterIds.h"
#include "PluginEditor.h"

namespace
{
const juce::Identifier parametersTreeType { "Parameters" };
const juce::Identifier paramType { "PARAM" };
const juce::Identifier paramIdProperty { "id" };
const juce::Identifier paramValueProperty { "value" };

juce::String threeDecimals (float value, int)
{
    return juce::String (value, 3);
}

std::unique_ptr<juce::AudioParameterFloat> makeFloat (const char* id, const char* name,
                                                      float min, float max, float interval, float defaultValue,
                                                      int versionHint = 0,
                                                      juce::AudioParameterFloatAttributes attributes = {})
{
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, versionHint }, name,
                                                        juce::NormalisableRange<float> { min, max, interval },
                                                        defaultValue, attributes);
}

std::unique_ptr<juce::AudioParameterBool> makeBool (const char* id, const char* name, bool defaultValue)
{
    return std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 0 }, name, defaultValue);
}
} // namespace

KorvaneAudioProcessor::KorvaneAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, parametersTreeType, createParameterLayout())
{
}

KorvaneAudioProcessor::~KorvaneAudioProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout KorvaneAudioProcessor::createParameterLayout()
{
    const auto threeDecimalText = juce::AudioParameterFloatAttributes().withStringFromValueFunction (threeDecimals);

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (makeFloat (ParameterIds::inputTrim, "Input Trim", -12.0f, 12.0f, 0.01f, 0.0f),
                makeFloat (ParameterIds::drive, "Drive", 0.0f, 24.0f, 0.01f, 1.0f),
                makeBool (ParameterIds::autoGain, "Auto Gain", true),
                makeFloat (ParameterIds::output, "Output", -24.0f, 12.0f, 0.01f, 0.0f),
                makeFloat (ParameterIds::mix, "Mix", 0.0f, 100.0f, 0.01f, 100.0f),
                makeBool (ParameterIds::toneCustom, "Tone Custom", true),
                makeFloat (ParameterIds::tone, "Tone", 0.0f, 1.0f, 0.0001f, 0.487f, 1, threeDecimalText),
                makeFloat (ParameterIds::character, "Character", 0.0f, 1.0f, 0.0001f, 0.49f, 1, threeDecimalText),
                makeFloat (ParameterIds::iron, "Iron", 0.0f, 100.0f, 0.01f, 35.0f));
    return layout;
}

const juce::String KorvaneAudioProcessor::getName() const
{
    return JucePlugin_Name;
}

void KorvaneAudioProcessor::prepareToPlay (double, int)
{
}

void KorvaneAudioProcessor::releaseResources()
{
}

void KorvaneAudioProcessor::processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&)
{
}

double KorvaneAudioProcessor::getTailLengthSeconds() const
{
    return 0.0;
}

bool KorvaneAudioProcessor::acceptsMidi() const
{
    return false;
}

bool KorvaneAudioProcessor::producesMidi() const
{
    return false;
}

juce::AudioProcessorEditor* KorvaneAudioProcessor::createEditor()
{
    return new KorvaneAudioProcessorEditor (*this);
}

bool KorvaneAudioProcessor::hasEditor() const
{
    return true;
}

int KorvaneAudioProcessor::getNumPrograms()
{
    return 1;
}

int KorvaneAudioProcessor::getCurrentProgram()
{
    return 0;
}

void KorvaneAudioProcessor::setCurrentProgram (int)
{
}

const juce::String KorvaneAudioProcessor::getProgramName (int)
{
    return {};
}

void KorvaneAudioProcessor::changeProgramName (int, const juce::String&)
{
}

void KorvaneAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::MemoryOutputStream stream (destData, true);
    apvts.copyState().writeToStream (stream);
}

void KorvaneAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto tree = BoundedValueTreeReader::read (data, static_cast<size_t> (juce::jmax (0, sizeInBytes)));

    if (! tree.isValid())
        return;

    addChildrenForUnnamedParameters (tree);
    apvts.replaceState (tree);
}

void KorvaneAudioProcessor::addChildrenForUnnamedParameters (juce::ValueTree& tree)
{
    // The framework resets a parameter that the restored tree does not name to its default; a
    // partial state must leave such parameters as they are, so each gets a child with its value.
    juce::StringArray ids;
    for (auto* parameter : getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            ids.add (withId->paramID);

    std::sort (ids.begin(), ids.end());

    for (const auto& id : ids)
    {
        if (tree.getChildWithProperty (paramIdProperty, id).isValid())
            continue;

        juce::ValueTree child { paramType };
        child.setProperty (paramIdProperty, id, nullptr);
        child.setProperty (paramValueProperty, static_cast<double> (apvts.getRawParameterValue (id)->load()), nullptr);
        tree.appendChild (child, nullptr);
    }
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new KorvaneAudioProcessor();
}
