#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <memory>

class KorvaneAudioProcessor final : public juce::AudioProcessor
{
public:
    KorvaneAudioProcessor();
    ~KorvaneAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    juce::AudioProcessorValueTreeState apvts;

    std::atomic<float> inputRmsLevel { 0.0f };
    std::atomic<float> inputPeakLevel { 0.0f };
    std::atomic<float> outputRmsLevel { 0.0f };
    std::atomic<float> outputPeakLevel { 0.0f };
    std::atomic<float> inputEnvelope { 0.0f };
    std::atomic<float> outputEnvelope { 0.0f };

private:
    using FilterPair = std::array<juce::dsp::IIR::Filter<float>, 2>;
    using DryDelayLine = juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::None>;

    static constexpr int maxDryDelaySamples = 32768;

    void addChildrenForUnnamedParameters (juce::ValueTree& tree);

    float inputEnvelopeState = 0.0f;
    float outputEnvelopeState = 0.0f;
    float envelopeAttackCoeff = 0.0f;
    float envelopeReleaseCoeff = 0.0f;

    float inputRmsState = 0.0f;
    float inPeakHoldVal = 0.0f;
    int inPeakHoldCnt = 0;
    float outputRmsState = 0.0f;
    float outPeakHoldVal = 0.0f;
    int outPeakHoldCnt = 0;

    float clipCeilingDb = -0.8f;
    float clipCeilingLinear = 1.0f;
    float clipKneeDb = -6.0f;
    float clipThresholdLinear = 1.0f;
    float clipKneeSharpness = 8.0f;

    FilterPair toneLowShelf;
    FilterPair toneHighShelf;
    FilterPair tonePresence;

    std::unique_ptr<juce::dsp::Oversampling<float>> oversampler;
    int oversamplerChannels = 0;
    int oversamplerLatency = 0;

    float makeupGainSmoothed = 1.0f;
    float mixSmoothed = 1.0f;
    float outputGainSmoothed = 1.0f;
    float mixSmoothingCoeff = 0.0f;
    float outputSmoothingCoeff = 0.0f;

    std::array<DryDelayLine, 2> dryDelay { DryDelayLine (maxDryDelaySamples), DryDelayLine (maxDryDelaySamples) };

    FilterPair ironHighPass;
    FilterPair ironHighShelf;
    FilterPair ironDcBlockIn;
    FilterPair ironDcBlockOut;

    float currentDrive = 0.0f;
    std::array<float, 2> ironHysteresis {};
    std::array<float, 2> ironEnvelope {};

    float makeupPerDriveDb = 0.5f;
    float agcDeltaDbZ = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KorvaneAudioProcessor)
};
