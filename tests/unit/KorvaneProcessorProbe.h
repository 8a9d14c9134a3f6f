#pragma once

#include "PluginProcessor.h"

#include <utility>

// Reaches the engine state that no output shows directly: rate-dependent coefficients, the clip
// levels, the oversampler's channel count, the auto gain, the transformer high-passes' precision and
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

    // Whether the transformer's main high-pass and its DC blockers, designed for this iron at the
    // prepared rate, run in double precision.
    std::pair<bool, bool> ironHighPassesRunWide (float iron)
    {
        const auto factor = static_cast<double> (engine.oversampler->getOversamplingFactor());
        engine.updateTransformerFilters (engine.getSampleRate() * factor, iron);
        return { engine.ironHighPassRunsWide, engine.ironDcBlockRunsWide };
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
