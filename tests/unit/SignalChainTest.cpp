/*
 * Drives the engine through its processing calls and reads its internals through
 * KorvaneProcessorProbe, checking preparation, the dry path's delay, the soft clip, the tone
 * stages, the drive stage, auto gain, the meters and the handling of odd blocks. Most tests build
 * a fresh engine with makeEngine, set parameters, call prepare again where the test needs a steady
 * state from the first sample, then hand process a buffer and a list of block lengths. Expected
 * values are either fixed numbers, values from other engines run side by side, or designs from
 * JUCE's IIR coefficient makers.
 */
#include "EngineTestSupport.h"
#include "KorvaneProcessorProbe.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
// Expected soft-clip ceiling; any output sample whose magnitude exceeds it fails the tests that
// check against it.
constexpr float clipCeiling = 0.912011f;

// Compares sample bits, not values, so 0.0 and -0.0 differ; the length comes from a, so b must
// have at least as many samples.
bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channel)
{
    return std::memcmp (a.getReadPointer (channel), b.getReadPointer (channel),
                        sizeof (float) * static_cast<size_t> (a.getNumSamples())) == 0;
}

// Every channel holds the same value, which gives a steady level once the 3-sample latency and the
// smoothers have passed.
juce::AudioBuffer<float> constant (int numChannels, int numSamples, float value)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), value, numSamples);
    return buffer;
}
} // namespace

//==============================================================================
struct RateCase
{
    // Expected coefficients are checked with a relative tolerance of 1e-4 of each value, so the
    // table must keep about five significant digits.
    double rate;
    float smoothing, attack, release;
};

TEST (EnginePreparation, RateDependentCoefficientsClipLevelsAndLatency)
{
    for (const auto& c : { RateCase { 44100.0, 0.00113314f, 0.00753009f, 0.000283420f },
                           RateCase { 48000.0, 0.00104111f, 0.00692040f, 0.000260353f },
                           RateCase { 96000.0, 0.000520706f, 0.00346619f, 0.000130177f } })
    {
        // Labels failures with the rate, since all three rates share the same assertions.
        SCOPED_TRACE (c.rate);
        auto engine = makeEngine (2, c.rate, 512);
        KorvaneProcessorProbe probe { *engine };

        // The mix and output smoothers are expected to share one coefficient at each rate.
        EXPECT_NEAR (probe.mixSmoothingCoeff(), c.smoothing, c.smoothing * 1e-4f);
        EXPECT_NEAR (probe.outputSmoothingCoeff(), c.smoothing, c.smoothing * 1e-4f);
        EXPECT_NEAR (probe.envelopeAttackCoeff(), c.attack, c.attack * 1e-4f);
        EXPECT_NEAR (probe.envelopeReleaseCoeff(), c.release, c.release * 1e-4f);
        // The clip levels are the same at every rate; only the time-based coefficients depend on
        // it.
        EXPECT_NEAR (probe.clipCeilingLinear(), 0.912011f, 1e-6f);
        EXPECT_NEAR (probe.clipThresholdLinear(), 0.457088f, 1e-6f);
        // The reported latency stays 3 samples at every rate tested here.
        EXPECT_EQ (engine->getLatencySamples(), 3);
    }
}

TEST (EnginePreparation, OversamplerFollowsTheOutputBus)
{
    // The oversampler is expected to get one channel per output bus channel.
    for (const auto channels : { 1, 2 })
    {
        auto engine = makeEngine (channels, 48000.0, 256);
        EXPECT_EQ (KorvaneProcessorProbe { *engine }.oversamplerChannels(), channels);
    }
}

//==============================================================================
// With mix at 0 the output is the trimmed input, three samples late, through the soft clip.
TEST (MixAndSoftClip, DryPathIsDelayedByTheReportedLatency)
{
    // With trim -12 dB the impulse leaves at 0.4 × 0.251189 ≈ 0.1005; both 0.4 and 0.1005 lie
    // under the knee threshold of 0.457088, so the soft clip passes them unchanged.
    for (const auto trimDb : { 0.0f, -12.0f })
    {
        auto engine = makeEngine (1, 48000.0, 64);
        setParameter (*engine, ParameterIds::mix, 0.0f);
        setParameter (*engine, ParameterIds::inputTrim, trimDb);
        prepare (*engine, 48000.0, 64);

        juce::AudioBuffer<float> signal (1, 64);
        signal.clear();
        // A single nonzero sample at index 10 must reappear only at index 13, 3 samples later;
        // every other sample must be exactly zero.
        signal.setSample (0, 10, 0.4f);
        process (*engine, signal, { 64 });

        const auto expected = 0.4f * juce::Decibels::decibelsToGain (trimDb);
        for (int i = 0; i < 64; ++i)
            EXPECT_FLOAT_EQ (signal.getSample (0, i), i == 13 ? expected : 0.0f) << "sample " << i;
    }
}

TEST (MixAndSoftClip, KneeCurveAndCeiling)
{
    struct Case { float in, out, tolerance; };
    // Inputs up to the threshold 0.457 pass as they are; above it the curve bends towards the
    // ceiling, reaching 0.906 at 1.0 and the ceiling itself at 100. The curve is odd, so -1.0
    // gives -0.906.
    for (const auto& c : { Case { 0.3f, 0.3f, 1e-6f }, Case { 0.457f, 0.457f, 1e-6f },
                           Case { 0.5f, 0.589f, 1e-3f }, Case { 0.55f, 0.696f, 1e-3f }, Case { 0.7f, 0.847f, 1e-3f },
                           Case { 1.0f, 0.906f, 1e-3f }, Case { 2.0f, 0.912f, 1e-3f }, Case { -1.0f, -0.906f, 1e-3f },
                           Case { 100.0f, clipCeiling, 1e-6f } })
    {
        SCOPED_TRACE (c.in);
        auto engine = makeEngine (1, 48000.0, 32);
        setParameter (*engine, ParameterIds::mix, 0.0f);
        prepare (*engine, 48000.0, 32);

        auto signal = constant (1, 32, c.in);
        process (*engine, signal, { 32 });

        // The last of 32 constant samples is read, well past the 3-sample delay, so it shows the
        // settled curve value.
        EXPECT_NEAR (signal.getSample (0, 31), c.out, c.tolerance);
        EXPECT_LE (std::abs (signal.getSample (0, 31)), clipCeiling);
    }
}

TEST (MixAndSoftClip, OutputGainScalesTheDryPath)
{
    auto engine = makeEngine (1, 48000.0, 64);
    setParameter (*engine, ParameterIds::mix, 0.0f);
    setParameter (*engine, ParameterIds::output, -24.0f);
    prepare (*engine, 48000.0, 64);

    auto signal = constant (1, 64, 0.4f);
    process (*engine, signal, { 64 });
    // -24 dB is a gain of 0.0630957, so the settled dry sample is 0.4 × 0.0630957 ≈ 0.0252.
    EXPECT_NEAR (signal.getSample (0, 63), 0.4f * 0.0630957f, 1e-6f);
}

//==============================================================================
// The tone stages' response, measured as the change of a small sine's level against tone 0.5, which
// must be flat; everything else in the chain is the same in both runs.
namespace
{
// Returns the level change in dB that a tone setting causes against tone 0.5, at one frequency and
// rate. Both runs use one second of a 0.001-amplitude sine with otherwise identical settings, so
// dividing the two RMS values cancels everything outside the tone stages.
float toneGainDb (float tone, bool custom, double frequency, double rate = 48000.0)
{
    const auto length = static_cast<int> (rate);
    const auto measure = [&] (float toneValue)
    {
        auto engine = makeEngine (1, rate, 512);
        setSteadySettings (*engine);
        setParameter (*engine, ParameterIds::tone, toneValue);
        setParameter (*engine, ParameterIds::toneCustom, custom ? 1.0f : 0.0f);
        prepare (*engine, rate, 512);

        auto signal = sine (1, length, 0.001f, frequency, rate);
        process (*engine, signal, { 512 });
        return rms (signal, 0, length / 2, length / 2);
    };

    // The ratio of the two levels, in dB; 0 means the tone setting leaves that frequency as it is.
    return juce::Decibels::gainToDecibels (measure (tone) / measure (0.5f));
}

float cookbookGainDb (double frequency, float lowDb, float presenceDb, float highDb)
{
    using C = juce::dsp::IIR::Coefficients<float>;
    constexpr double rate = 48000.0;
    const auto gain = C::makeLowShelf (rate, 120.0f, 0.707f, juce::Decibels::decibelsToGain (lowDb))->getMagnitudeForFrequency (frequency, rate)
                    * C::makePeakFilter (rate, 3500.0f, 0.8f, juce::Decibels::decibelsToGain (presenceDb))->getMagnitudeForFrequency (frequency, rate)
                    * C::makeHighShelf (rate, 8000.0f, 0.707f, juce::Decibels::decibelsToGain (highDb))->getMagnitudeForFrequency (frequency, rate);
    return static_cast<float> (juce::Decibels::gainToDecibels (gain));
}
} // namespace

TEST (ToneFilters, HalfwayIsFlatOnEitherCurve)
{
    // Halfway must be flat on both the plain curve (0) and the custom curve (1).
    for (const auto custom : { 0.0f, 1.0f })
    {
        auto engine = makeEngine (2, 48000.0, 256);
        setParameter (*engine, ParameterIds::tone, 0.5f);
        setParameter (*engine, ParameterIds::toneCustom, custom);
        prepare (*engine, 48000.0, 256);

        KorvaneProcessorProbe probe { *engine };
        for (int stage = 0; stage < 3; ++stage)
        {
            // JUCE keeps a biquad normalised as b0, b1, b2, a1, a2, so b0 = 1, b1 = a1 and b2 = a2
            // make the transfer function exactly 1.
            const auto* c = probe.toneCoefficients (stage).getRawCoefficients();
            EXPECT_NEAR (c[0], 1.0f, 1e-6f);
            EXPECT_NEAR (c[1], c[3], 1e-6f);
            EXPECT_NEAR (c[2], c[4], 1e-6f);
        }
    }
}

TEST (ToneFilters, EndsOfTheRangeOnBothCurves)
{
    struct Case { float tone; bool custom; float lowDb, presenceDb, highDb; };
    // The custom curve's ends are ±6, ∓4 and ∓12 dB for low, presence and high; the plain curve's
    // are half of these. Tone 0 lifts the lows and cuts the top, and tone 1 does the opposite.
    for (const auto& c : { Case { 0.0f, true, 6.0f, -4.0f, -12.0f }, Case { 1.0f, true, -6.0f, 4.0f, 12.0f },
                           Case { 0.0f, false, 3.0f, -2.0f, -6.0f }, Case { 1.0f, false, -3.0f, 2.0f, 6.0f } })
    {
        for (const auto frequency : { 40.0, 3500.0, 16000.0 })
        {
            SCOPED_TRACE (juce::String (c.tone) + (c.custom ? " custom " : " plain ") + juce::String (frequency));
            // Measured gain must match the cookbook sum within 0.05 dB at a low, a middle and a
            // high frequency.
            EXPECT_NEAR (toneGainDb (c.tone, c.custom, frequency),
                         cookbookGainDb (frequency, c.lowDb, c.presenceDb, c.highDb), 0.05f);
        }
    }
}

// A stage keeps its own frequency at every rate where its design holds up: only where the high shelf's
// 8 kHz reaches the Nyquist frequency, at rates up to 16 kHz, does it move below it, also where its
// design there would pass the stability test, as at 7 kHz.
TEST (ToneFilters, FrequenciesMoveOnlyWhereTheirDesignBreaksDown)
{
    struct Case { double rate; float highShelfFrequency; };
    // Where the frequency moves, it lands at 0.45 of the rate, for example 0.45 × 11025 = 4961.25.
    // At 16500 the Nyquist frequency is 8250, still above 8 kHz, so the shelf keeps 8000 even
    // though 0.45 × 16500 would be only 7425.
    for (const auto& c : { Case { 7000.0, 3150.0f }, Case { 8000.0, 3600.0f }, Case { 11025.0, 4961.25f },
                           Case { 16000.0, 7200.0f }, Case { 16500.0, 8000.0f }, Case { 17000.0, 8000.0f },
                           Case { 17640.0, 8000.0f }, Case { 22050.0, 8000.0f } })
    {
        SCOPED_TRACE (c.rate);
        auto engine = makeEngine (1, c.rate, 256);
        setParameter (*engine, ParameterIds::tone, 0.0f);
        prepare (*engine, c.rate, 256);

        using C = juce::dsp::IIR::Coefficients<float>;
        // Tone 0 with the curve left at its default is expected to give a -12 dB high shelf.
        const auto expected = C::makeHighShelf (c.rate, c.highShelfFrequency, 0.707f, juce::Decibels::decibelsToGain (-12.0f));
        // Stage 2 is the high shelf; all five normalised coefficients must agree within 1e-5.
        const auto* actual = KorvaneProcessorProbe { *engine }.toneCoefficients (2).getRawCoefficients();
        for (int k = 0; k < 5; ++k)
            EXPECT_NEAR (actual[k], expected->getRawCoefficients()[k], 1e-5f) << "coefficient " << k;
    }
}

// At 7 kHz the presence and high-shelf stages' own frequencies lie at or above the Nyquist frequency.
// Moved below it they keep their shapes: the middle of the band stays as it is and only its top moves,
// the way the tone turns it.
TEST (ToneFilters, StagesAboveTheNyquistFrequencyMoveOnlyTheTopOfTheBand)
{
    // At 7 kHz the Nyquist frequency is 3500 Hz, so 3400 Hz is the highest band tested, close to
    // where the moved stages act.
    constexpr double rate = 7000.0;
    constexpr double top = 3400.0;
    constexpr float middleToleranceDb = 0.5f;
    constexpr float leastTopChangeDb = 5.0f;

    // The sign of direction turns the top check into a boost test for tone 1 and a cut test for
    // tone 0.
    struct Case { float tone; bool custom; float direction; };
    for (const auto& c : { Case { 0.0f, true, -1.0f }, Case { 1.0f, true, 1.0f },
                           Case { 0.0f, false, -1.0f }, Case { 1.0f, false, 1.0f } })
    {
        SCOPED_TRACE (juce::String (c.tone) + (c.custom ? " custom" : " plain"));

        // The band's middle at 1 and 1.5 kHz must stay within 0.5 dB of flat.
        for (const auto frequency : { 1000.0, 1500.0 })
            EXPECT_NEAR (toneGainDb (c.tone, c.custom, frequency, rate), 0.0f, middleToleranceDb) << frequency << " Hz";

        // The top must move by more than 5 dB in the tone's direction.
        EXPECT_GT (c.direction * toneGainDb (c.tone, c.custom, top, rate), leastTopChangeDb);
    }
}

//==============================================================================
TEST (Saturation, SilenceAfterLoudSignalComesOutExactlyZero)
{
    auto engine = makeEngine (2, 48000.0, 512);
    setParameter (*engine, ParameterIds::iron, 100.0f);
    setParameter (*engine, ParameterIds::drive, 24.0f);

    // One second of full-scale noise at maximum iron and drive, to set the transformer's bias
    // moving.
    auto loud = noise (2, 48000, 1.0f);
    process (*engine, loud, { 512 });

    // The transformer's bias keeps moving after the signal stops; with no input it must add nothing.
    juce::AudioBuffer<float> silence (2, 3 * 48000);
    silence.clear();
    // Three seconds of silence; only the last second is checked, which leaves two seconds for the
    // chain to settle.
    process (*engine, silence, { 512 });

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 2 * 48000; i < 3 * 48000; ++i)
            ASSERT_EQ (silence.getSample (ch, i), 0.0f) << "channel " << ch << " sample " << i;
}

TEST (Saturation, DriveStageGainAndCeiling)
{
    struct Case { float drive, character, smallSignalDb, ceiling; };
    // The small-signal gains follow from the slopes: 20·log10(5) ≈ 13.979 dB and 20·log10(1.2) ≈
    // 1.5836 dB. Each ceiling is the gain of minus the pre-gain, for example -3 dB = 0.707946.
    for (const auto& c : { Case { 24.0f, 1.0f, 13.979f, 0.0630957f },  // pre-gain 24 dB, slope 5
                           Case { 0.0f, 0.0f, 1.5836f, 0.707946f },    // pre-gain 3 dB, slope 1.2
                           Case { 0.0f, 1.0f, 1.5836f, 0.354813f } })  // pre-gain 9 dB
    {
        SCOPED_TRACE (juce::String (c.drive) + " " + juce::String (c.character));
        auto engine = makeEngine (1, 48000.0, 64);
        KorvaneProcessorProbe probe { *engine };

        juce::AudioBuffer<float> samples (1, 5);
        // The probe samples are zero, a tiny value for the linear slope, ±1000 for the ceiling and
        // 0.7 for an in-between level.
        for (auto [i, value] : { std::pair { 0, 0.0f }, { 1, 1.0e-5f }, { 2, 1000.0f }, { 3, -1000.0f }, { 4, 0.7f } })
            samples.setSample (0, i, value);
        probe.driveStage (samples, c.drive, c.character);

        // Zero must map to exactly zero.
        EXPECT_EQ (samples.getSample (0, 0), 0.0f);
        EXPECT_NEAR (juce::Decibels::gainToDecibels (samples.getSample (0, 1) / 1.0e-5f), c.smallSignalDb, 1e-3f);
        EXPECT_NEAR (samples.getSample (0, 2), c.ceiling, 1e-6f);
        EXPECT_NEAR (samples.getSample (0, 3), -c.ceiling, 1e-6f);
        // Any level may reach the ceiling but must not pass it, allowing only one part in a
        // million of rounding.
        EXPECT_LE (std::abs (samples.getSample (0, 4)), c.ceiling * (1.0f + 1e-6f));
    }
}

TEST (Saturation, EveryParameterExtremeGivesFiniteOutputUnderTheCeiling)
{
    const std::array<const char*, 9> ids { ParameterIds::inputTrim, ParameterIds::drive, ParameterIds::autoGain,
                                           ParameterIds::output, ParameterIds::mix, ParameterIds::toneCustom,
                                           ParameterIds::tone, ParameterIds::character, ParameterIds::iron };
    auto engine = makeEngine (2, 48000.0, 256);

    // 2^9 = 512 combinations; bit p of combination picks parameter p's range end or start. For
    // example, 5 sets inputTrim and autoGain to their ends and all others to their starts.
    for (int combination = 0; combination < (1 << ids.size()); ++combination)
    {
        for (size_t p = 0; p < ids.size(); ++p)
        {
            const auto& range = engine->apvts.getParameterRange (ids[p]);
            setParameter (*engine, ids[p], (combination >> p) & 1 ? range.end : range.start);
        }

        // Noise at amplitude 2 is seeded by the combination number. The engine is reused, so state
        // carries from one combination to the next, and 768 samples make three 256-sample blocks.
        auto signal = noise (2, 768, 2.0f, combination);
        process (*engine, signal, { 256 });
        ASSERT_TRUE (allFiniteWithin (signal, clipCeiling)) << "combination " << combination;
    }
}

//==============================================================================
TEST (AutoGain, TargetFollowsTheDriveTable)
{
    struct Case { float dryRms, wetRms, drive, target; };
    // The target is the dry-over-wet level difference in dB times a ratio, then capped. Dry 1
    // against wet 0.5 is 6.0206 dB, times 0.85 ≈ 5.12 at drive 12. The ratio and the cap both grow
    // with drive, and a wet signal louder than the dry one gives 0.
    for (const auto& c : { Case { 1.0f, 0.1f, 0.0f, 8.0f },            // 20 dB x 0.85, capped at 8
                           Case { 1.0f, 0.5f, 12.0f, 6.0206f * 0.85f }, // below the cap
                           Case { 1.0f, 0.1f, 14.0f, 10.0f },           // ratio 0.925, cap 10
                           Case { 1.0f, 0.5f, 14.0f, 6.0206f * 0.925f },
                           Case { 1.0f, 0.5f, 24.0f, 6.0206f * 1.05f }, // ratio 1.05, cap 14
                           Case { 1.0f, 0.01f, 24.0f, 14.0f },
                           Case { 0.1f, 1.0f, 24.0f, 0.0f },            // louder when processed
                           Case { 0.0f, 0.0f, 5.0f, 0.0f } })           // silence: -60 against -60
    {
        SCOPED_TRACE (c.drive);
        EXPECT_NEAR (KorvaneProcessorProbe::autoGainTarget (c.dryRms, c.wetRms, c.drive), c.target, 1e-4f);
    }
}

TEST (AutoGain, MovesAtMostSevenDbPerSecond)
{
    // The bound is 7 dB per second, spread over 48000 samples.
    const auto perSample = 7.0f / 48000.0f;
    EXPECT_NEAR (KorvaneProcessorProbe::stepAutoGain (0.0f, 14.0f, 1, 48000.0f), perSample, 1e-9f);
    EXPECT_NEAR (KorvaneProcessorProbe::stepAutoGain (10.0f, 0.0f, 1, 48000.0f), 10.0f - perSample, 1e-6f);

    // For blocks of 512 the one-sample coefficient rules, not the bound.
    const auto rise = 1.0f - std::exp (-1.0f / (0.3f * 48000.0f));
    // A 512-sample step takes one coefficient step, 1 − exp(−1/14400) ≈ 6.94e-5, so 14 dB moves by
    // about 9.7e-4 dB, far below the bound of 512 × 7/48000 ≈ 0.075 dB.
    EXPECT_NEAR (KorvaneProcessorProbe::stepAutoGain (0.0f, 14.0f, 512, 48000.0f), 14.0f * rise, 1e-7f);
}

TEST (AutoGain, HeavyDriveLowersTheMakeupOnlyWhenSwitchedOn)
{
    // Runs two seconds of noise through drive 24 in 16-sample blocks, stores the measured delta in
    // dB, and returns the output RMS over one second.
    const auto outputLevel = [] (bool autoGainOn, float& delta)
    {
        auto engine = makeEngine (1, 48000.0, 16);
        setSteadySettings (*engine);
        setParameter (*engine, ParameterIds::drive, 24.0f);
        setParameter (*engine, ParameterIds::autoGain, autoGainOn ? 1.0f : 0.0f);
        prepare (*engine, 48000.0, 16);

        auto signal = noise (1, 96000, 0.5f);
        process (*engine, signal, { 16 });
        delta = KorvaneProcessorProbe { *engine }.agcDeltaDbZ();
        return rms (signal, 0, 48000, 48000);
    };

    float deltaOn = 0.0f, deltaOff = 0.0f;
    const auto on = outputLevel (true, deltaOn);
    const auto off = outputLevel (false, deltaOff);

    // The level difference is measured either way; only the switch applies it.
    EXPECT_GT (deltaOn, 0.5f);
    // The switch must not change the measurement, only whether it is applied.
    EXPECT_FLOAT_EQ (deltaOn, deltaOff);
    // With auto gain on, the output ends up quieter than with it off.
    EXPECT_LT (on, off);
}

//==============================================================================
TEST (Metering, FullScaleSineOnOneChannel)
{
    auto engine = makeEngine (2, 48000.0, 512);

    // A quarter-rate sine: samples 0, 1, 0, -1, so its peak is exactly 1 and its RMS 1/sqrt(2).
    juce::AudioBuffer<float> signal (2, 512);
    signal.clear();
    for (int i = 0; i < 512; ++i)
        signal.setSample (0, i, static_cast<float> ((i % 4 == 1) - (i % 4 == 3)));

    auto block = signal;
    process (*engine, block, { 512 });
    // The peak meter takes the block's maximum at once, with no smoothing.
    EXPECT_FLOAT_EQ (engine->inputPeakLevel.load(), 1.0f);
    // After one 512-sample block the RMS meter has moved only one smoothing step of 0.0041580
    // towards its settled value.
    EXPECT_NEAR (engine->inputRmsLevel.load(), 0.0041580f * 0.94983f, 1e-6f); // one step per block

    // 4000 blocks, about 42 seconds, let the RMS meter and envelope settle.
    for (int n = 0; n < 4000; ++n)
    {
        block = signal;
        process (*engine, block, { 512 });
    }

    EXPECT_NEAR (engine->inputRmsLevel.load(), 0.94983f, 1e-4f);
    // Rising on every peak sample and falling on every zero, the envelope settles where both steps meet.
    EXPECT_NEAR (engine->inputEnvelope.load(), 0.0069204f / (0.0069204f + 0.00026035f), 1e-3f);
    EXPECT_GT (engine->outputRmsLevel.load(), 0.5f);
}

TEST (Metering, SilentChannelDoesNotDiluteTheLevels)
{
    const auto levels = [] (bool bothChannels)
    {
        auto engine = makeEngine (2, 48000.0, 512);
        // Mono noise widened to two channels; the second channel is either a copy of the first or
        // silence.
        auto signal = noise (1, 4096, 0.5f);
        signal.setSize (2, 4096, true);
        if (bothChannels)
            signal.copyFrom (1, 0, signal, 0, 0, 4096);
        else
            signal.clear (1, 0, 4096);

        process (*engine, signal, { 512 });

        if (! bothChannels)
        {
            // A silent input channel must leave the output channel exactly silent.
            EXPECT_EQ (signal.getMagnitude (1, 0, 4096), 0.0f);
        }

        return std::array<float, 4> { engine->inputRmsLevel.load(), engine->inputPeakLevel.load(),
                                      engine->inputEnvelope.load(), engine->outputEnvelope.load() };
    };

    const auto oneLoud = levels (false);
    const auto bothLoud = levels (true);
    // Indices 0 to 2 are the input RMS, peak and envelope, which must match bit for bit; index 3,
    // the output envelope, is checked separately below.
    for (size_t k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ (oneLoud[k], bothLoud[k]) << "level " << k;

    // The second channel's smoothers start where the first left them, so its output differs a little.
    EXPECT_NEAR (oneLoud[3], bothLoud[3], 2e-3f);
}

TEST (Metering, PeakHoldsTwelveThousandSamplesThenFalls)
{
    auto engine = makeEngine (1, 48000.0, 512);

    auto loud = constant (1, 512, 1.0f);
    process (*engine, loud, { 512 });
    ASSERT_FLOAT_EQ (engine->inputPeakLevel.load(), 1.0f);

    // After the 1.0 block, the peak must hold through 24 quiet blocks (12288 samples) and must
    // have fallen after the 25th (12800 samples).
    for (int n = 1; n <= 25; ++n)
    {
        auto quiet = constant (1, 512, 0.1f);
        process (*engine, quiet, { 512 });
        if (n <= 24)
            EXPECT_FLOAT_EQ (engine->inputPeakLevel.load(), 1.0f) << "block " << n;
        else
            EXPECT_LT (engine->inputPeakLevel.load(), 1.0f) << "block " << n;
    }
}

//==============================================================================
TEST (BlockRoad, BlockLengthsDoNotChangeTheSound)
{
    // Once the smoothers have settled and with the auto gain off, nothing in the chain depends on where
    // blocks start: odd lengths, single samples and blocks longer than prepared give the very same
    // samples as regular blocks.
    const auto render = [] (std::vector<int> lengths)
    {
        // Two seconds of seeded noise settle the smoothers before the measured part; auto gain
        // stays off for the reason given above.
        auto engine = makeEngine (2, 44100.0, 512);
        setParameter (*engine, ParameterIds::autoGain, 0.0f);
        auto settle = noise (2, 88200, 0.8f, 7);
        process (*engine, settle, { 512 });

        auto signal = noise (2, 20000, 0.8f);
        process (*engine, signal, std::move (lengths));
        return signal;
    };

    const auto regular = render ({ 512 });
    // These lengths mix single samples, odd sizes and blocks of 2048, 3000 and 5000, all longer
    // than the prepared 512.
    for (const auto& lengths : { std::vector<int> { 1, 1, 7, 333, 2048, 1 }, std::vector<int> { 3000, 17 }, std::vector<int> { 5000 } })
    {
        const auto other = render (lengths);
        // Compared by bits, so even a last-bit rounding difference fails.
        EXPECT_TRUE (identical (regular, other, 0));
        EXPECT_TRUE (identical (regular, other, 1));
    }
}

TEST (BlockRoad, TwoChannelBufferOnMonoBusProcessesChannelZeroOnly)
{
    auto mono = makeEngine (1, 48000.0, 256);
    // Both engines have a mono bus; one gets a mono buffer, the other a stereo one.
    auto wide = makeEngine (1, 48000.0, 256);

    auto reference = noise (1, 2048, 0.7f);
    auto twoChannels = noise (2, 2048, 0.7f);
    process (*mono, reference, { 256 });
    process (*wide, twoChannels, { 256 });

    // Channel 0 must match the mono engine exactly, and the extra channel must come out silent.
    EXPECT_TRUE (identical (reference, twoChannels, 0));
    EXPECT_EQ (twoChannels.getMagnitude (1, 0, 2048), 0.0f);
}

TEST (BlockRoad, ChannelCountChangeRebuildsTheOversampler)
{
    auto engine = makeEngine (2, 48000.0, 256);
    // Mix 0 leaves only the delayed dry path; 0.25 is under the knee threshold, so it passes
    // unchanged.
    setParameter (*engine, ParameterIds::mix, 0.0f);
    prepare (*engine, 48000.0, 256);
    KorvaneProcessorProbe probe { *engine };

    auto stereo = constant (2, 256, 0.25f);
    process (*engine, stereo, { 256 });

    juce::AudioBuffer<float> mono (1, 256);
    for (int n = 0; n < 2; ++n)
    {
        juce::FloatVectorOperations::fill (mono.getWritePointer (0), 0.25f, 256);
        process (*engine, mono, { 256 });
        // A mono buffer on the stereo-prepared engine rebuilds the oversampler for one channel,
        // and the latency stays 3.
        EXPECT_EQ (probe.oversamplerChannels(), 1);
        EXPECT_EQ (engine->getLatencySamples(), 3);
        // Only the rebuild empties the dry path.
        EXPECT_FLOAT_EQ (mono.getSample (0, 2), n == 0 ? 0.0f : 0.25f);
        EXPECT_FLOAT_EQ (mono.getSample (0, 3), 0.25f);
    }

    // Going back to stereo rebuilds the oversampler for two channels.
    process (*engine, stereo, { 256 });
    EXPECT_EQ (probe.oversamplerChannels(), 2);
}

TEST (BlockRoad, EmptyBlockChangesNothing)
{
    // Two engines fed the same noise; only the first also gets a zero-length block in between.
    auto withEmpty = makeEngine (2, 48000.0, 256);
    auto without = makeEngine (2, 48000.0, 256);

    auto first = noise (2, 256, 0.5f, 3);
    auto firstCopy = first;
    process (*withEmpty, first, { 256 });
    process (*without, firstCopy, { 256 });

    const auto peakBefore = withEmpty->inputPeakLevel.load();
    const auto envelopeBefore = withEmpty->outputEnvelope.load();
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    // A zero-sample block must leave the meters exactly as they were.
    withEmpty->processBlock (empty, midi);
    EXPECT_EQ (withEmpty->inputPeakLevel.load(), peakBefore);
    EXPECT_EQ (withEmpty->outputEnvelope.load(), envelopeBefore);

    auto second = noise (2, 1024, 0.5f, 4);
    auto secondCopy = second;
    process (*withEmpty, second, { 256 });
    process (*without, secondCopy, { 256 });
    // Later output must match the other engine bit for bit, so the empty block left no trace in
    // the state.
    EXPECT_TRUE (identical (second, secondCopy, 0));
    EXPECT_TRUE (identical (second, secondCopy, 1));
}

TEST (BlockRoad, MidiBufferIsLeftUntouched)
{
    auto engine = makeEngine (2, 48000.0, 256);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 3);
    midi.addEvent (juce::MidiMessage::controllerEvent (2, 7, 100), 100);
    // A copy to compare against: the count, the positions and each message's description must all
    // come back unchanged.
    const auto before = midi;

    auto signal = noise (2, 256, 0.5f);
    engine->processBlock (signal, midi);

    ASSERT_EQ (midi.getNumEvents(), before.getNumEvents());
    auto expected = before.begin();
    for (const auto metadata : midi)
    {
        EXPECT_EQ (metadata.samplePosition, (*expected).samplePosition);
        EXPECT_EQ (metadata.getMessage().getDescription(), (*expected).getMessage().getDescription());
        ++expected;
    }
}

TEST (BlockRoad, EveryRateFromEightToThreeEightyFourKilohertz)
{
    // Up to 16 kHz the tone stages' fixed frequencies would reach the Nyquist frequency, where a shelf
    // turns unstable; every rate must keep the output finite and under the ceiling.
    for (const auto rate : { 8000.0, 11025.0, 12000.0, 16000.0, 17000.0, 22050.0, 44100.0, 88200.0, 176400.0, 192000.0, 384000.0 })
    {
        for (const auto tone : { 0.0f, 0.487f, 1.0f })
        {
            SCOPED_TRACE (juce::String (rate) + " tone " + juce::String (tone));
            auto engine = makeEngine (2, rate, 480);
            setParameter (*engine, ParameterIds::drive, 24.0f);
            setParameter (*engine, ParameterIds::iron, 100.0f);
            setParameter (*engine, ParameterIds::tone, tone);
            EXPECT_EQ (engine->getLatencySamples(), 3);

            // One second of noise at amplitude 1.5, so the clip is driven hard.
            auto signal = noise (2, static_cast<int> (rate), 1.5f);
            process (*engine, signal, { 480, 1, 1000, 77 });
            EXPECT_TRUE (allFiniteWithin (signal, clipCeiling));
            // The second half must still carry signal, with RMS above 0.01, so an output muted to
            // silence fails here.
            EXPECT_GT (signal.getRMSLevel (0, signal.getNumSamples() / 2, signal.getNumSamples() / 2), 0.01f);
        }
    }
}
