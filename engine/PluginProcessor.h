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

    /** While the host bypasses the plug-in: the input delayed by the reported latency, through the
        dry path's delay lines, so that the bypassed signal lines up and the switch joins seamlessly. */
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) noexcept override;
    using juce::AudioProcessor::processBlockBypassed;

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
    friend struct KorvaneProcessorProbe;

    using FilterPair = std::array<juce::dsp::IIR::Filter<float>, 2>;
    using WideFilterPair = std::array<juce::dsp::IIR::Filter<double>, 2>;
    using DryDelayLine = juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::None>;
    using Block = juce::dsp::AudioBlock<float>;

    static constexpr int maxDryDelaySamples = 32768;

    /** The meter state of one side, input or output. */
    struct MeterSide
    {
        float& rmsState;
        float& peakHoldVal;
        int& peakHoldCnt;
        std::atomic<float>& rmsLevel;
        std::atomic<float>& peakLevel;
    };

    void removeValuesThatAreNotNumbers (juce::ValueTree& tree);
    void addChildrenForUnnamedParameters (juce::ValueTree& tree);

    float parameterValue (const char* id, float fallback) const noexcept;
    int activeChannelCount (const juce::AudioBuffer<float>& buffer) const noexcept;

    void updateFilters (double sampleRate, float tone, bool toneCustom);
    void updateTransformerFilters (double sampleRate, float iron);

    struct TransformerLaw;

    template <typename LaneType>
    void processChannels (juce::AudioBuffer<float>& buffer, int numSamples, bool autoGainOn, float character);
    void rebuildOversampler (int numChannels, int maxBlockSize);
    void processOversampled (int numChannels, int numSamples, float iron, float drive, float character);
    void processTransformer (Block& block, int numChannels, double oversampledRate, float iron);
    template <typename LaneType>
    void transformLanes (float* const* channels, int numSamples, const TransformerLaw& law);
    template <typename LaneType, typename DcBlockStage, typename HighPassStage>
    void transformStages (float* const* channels, int numSamples, const TransformerLaw& law);
    void processDrive (Block& block, int numChannels, float drive, float character);

    float makeupForBlock (float dryRms, float wetRms, int numSamples, float drive, float iron, bool autoGainOn);
    bool stepMixGains (float mixTarget, float outputTarget, float makeupDb) noexcept;
    void mixIntoBuffer (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples, float makeupDb);

    void updateMeter (MeterSide side, float rms, float peak, int numSamples);
    template <typename LaneType>
    float runEnvelopes (const juce::AudioBuffer<float>& buffer, int numSamples);

    template <typename Sample>
    static void shareCoefficients (std::array<juce::dsp::IIR::Filter<Sample>, 2>& pair,
                                   const typename juce::dsp::IIR::Coefficients<Sample>::Ptr& coefficients);
    static float autoGainTarget (float dryRms, float wetRms, float drive);
    static float stepAutoGain (float delta, float target, int numSamples, float sampleRate);
    static float softClip (float y, float cap, float threshold, float sharpness) noexcept;
    static float largestMagnitude (const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples);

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

    // Double-precision twins of the transformer's high-passes, which run in their place at high host
    // rates, where the single-precision designs' poles crowd z = 1, decided when prepared. Below those
    // rates a twin runs only where its single-precision design is degenerate, which no iron changes:
    // the blockers' design does not depend on it, and the main high-pass stays clear of the edge.
    WideFilterPair ironHighPassWide;
    WideFilterPair ironDcBlockInWide;
    WideFilterPair ironDcBlockOutWide;
    bool ironHighPassesWideForRate = false;
    bool ironHighPassRunsWide = false;
    bool ironDcBlockRunsWide = false;

    float currentDrive = 0.0f;
    std::array<float, 2> ironHysteresis {};
    std::array<float, 2> ironEnvelope {};

    float makeupPerDriveDb = 0.5f;
    float agcDeltaDbZ = 0.0f;

    // Held so that a block never allocates: the two working copies, sized for the prepared block,
    // and the block length the oversampler's buffers were made for.
    juce::AudioBuffer<float> dryCopy;
    juce::AudioBuffer<float> wetCopy;
    int oversamplerBlockSize = 0;

    // The mix's transcendental results for the last input, reused while that input stays the same.
    float lastMixAngle = 0.0f;
    float lastMixSin = 0.0f;
    float lastMixCos = 1.0f;
    float lastMakeupDb = 0.0f;
    float lastMakeupTarget = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KorvaneAudioProcessor)
};
