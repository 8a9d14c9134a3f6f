#pragma once

#include "PluginProcessor.h"

// Reaches the engine state that no output shows directly: rate-dependent coefficients, the clip
// levels, the oversampler's channel count, the auto gain, the transformer high-pass's precision and
// the drive stage on its own.
struct KorvaneProcessorProbe
{
    KorvaneAudioProcessor& engine;

    float mixSmoothingCoeff() const { return engine.mixSmoothingCoeff; }
    float outputSmoothingCoeff() const { return engine.outputSmoothingCoeff; }
    float envelopeAttackCoeff() const { return engine.envelopeAttackCoeff; }
    float envelopeReleaseCoeff() const { return engine.envelopeReleaseCoeff; }
    float clipCeilingLinear() const { return engine.clipCeilingLinear; }
    float clipThresholdLinear() const { return engine.clipThresholdLinear; }
    int oversamplerChannels() const { return engine.oversamplerChannels; }
    float agcDeltaDbZ() const { return engine.agcDeltaDbZ; }

    const juce::dsp::IIR::Coefficients<float>& toneCoefficients (int stage) const
    {
        const std::array<const KorvaneAudioProcessor::FilterPair*, 3> stages { &engine.toneLowShelf, &engine.tonePresence, &engine.toneHighShelf };
        return *(*stages[static_cast<size_t> (stage)])[0].coefficients;
    }

    // Whether the transformer's main high-pass, designed for this rate and iron, runs in double precision.
    bool ironHighPassRunsWide (double oversampledRate, float iron)
    {
        engine.updateTransformerFilters (oversampledRate, iron);
        return engine.ironHighPassRunsWide;
    }

    void driveStage (juce::AudioBuffer<float>& buffer, float drive, float character)
    {
        juce::dsp::AudioBlock<float> block (buffer);
        engine.processDrive (block, buffer.getNumChannels(), drive, character);
    }

    static float autoGainTarget (float dryRms, float wetRms, float drive)
    {
        return KorvaneAudioProcessor::autoGainTarget (dryRms, wetRms, drive);
    }

    static float stepAutoGain (float delta, float target, int numSamples, float sampleRate)
    {
        return KorvaneAudioProcessor::stepAutoGain (delta, target, numSamples, sampleRate);
    }
};
