#include "EngineTestSupport.h"
#include "KorvaneProcessorProbe.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <utility>

// Long runs at every common rate from 44.1 to 384 kHz. The transformer's high-passes run at twice the
// host rate with poles close to z = 1, where a filter that is only just stable lets DC and round-off
// build up over seconds: short runs do not show it.
namespace
{
constexpr double runSeconds = 30.0;
constexpr float clipCeiling = 0.912012f;
constexpr float sineLevel = 0.25f; // -12 dBFS
constexpr double sineFrequency = 1000.0;
constexpr float noiseLevel = 0.5f;
constexpr float inputOffset = 0.3f;
constexpr double dcTolerance = 0.002;
constexpr float levelToleranceDb = 0.1f;

struct StabilityCase
{
    double rate;
    int channels;
    bool hot;
};

std::ostream& operator<< (std::ostream& stream, const StabilityCase& c)
{
    return stream << c.rate << " Hz, " << c.channels << " channels, " << (c.hot ? "drive 24 / iron 100" : "defaults");
}

// Noise that repeats every second with its sign flipped every half second. The chain is odd, so once
// settled its output has the same symmetry and its mean over the last second is exactly the DC that
// the chain lets through or makes, not a random mean of the noise.
juce::AudioBuffer<float> alternatingNoise (int channels, double rate, float offset)
{
    const auto period = static_cast<int> (rate);
    const auto half = period / 2;
    const auto length = static_cast<int> (runSeconds * rate);
    const auto halfPeriod = noise (channels, half, noiseLevel, 3);

    juce::AudioBuffer<float> buffer (channels, length);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
        {
            const auto phase = i % period;
            const auto value = halfPeriod.getSample (ch, phase % half);
            buffer.setSample (ch, i, (phase < half ? value : -value) + offset);
        }
    return buffer;
}

juce::AudioBuffer<float> render (const StabilityCase& c, double rate, juce::AudioBuffer<float> signal)
{
    auto engine = makeEngine (c.channels, rate, 512);
    if (c.hot)
    {
        setParameter (*engine, ParameterIds::drive, 24.0f);
        setParameter (*engine, ParameterIds::iron, 100.0f);
        prepare (*engine, rate, 512);
    }

    process (*engine, signal, { 512 });
    return signal;
}

juce::AudioBuffer<float> sineRun (const StabilityCase& c, double rate)
{
    return render (c, rate, sine (c.channels, static_cast<int> (runSeconds * rate), sineLevel, sineFrequency, rate));
}

double lastSecondMean (const juce::AudioBuffer<float>& buffer, int channel, double rate)
{
    const auto length = static_cast<int> (rate);
    const auto* samples = buffer.getReadPointer (channel, buffer.getNumSamples() - length);
    double sum = 0.0;
    for (int i = 0; i < length; ++i)
        sum += samples[i];
    return sum / length;
}

float lastSecondLevelDb (const juce::AudioBuffer<float>& buffer, int channel, double rate)
{
    const auto length = static_cast<int> (rate);
    return juce::Decibels::gainToDecibels (rms (buffer, channel, buffer.getNumSamples() - length, length));
}

class RateStability : public ::testing::TestWithParam<StabilityCase>
{
};
} // namespace

TEST_P (RateStability, LongRunsStayFiniteWithoutDcAndKeepTheLevel)
{
    const auto& c = GetParam();
    const auto sineOutput = sineRun (c, c.rate);
    const auto sineAt48k = juce::exactlyEqual (c.rate, 48000.0) ? sineOutput : sineRun (c, 48000.0);

    struct Run { const char* name; juce::AudioBuffer<float> output; };
    const Run runs[] { { "sine", sineOutput },
                       { "noise", render (c, c.rate, alternatingNoise (c.channels, c.rate, 0.0f)) },
                       { "noise with DC", render (c, c.rate, alternatingNoise (c.channels, c.rate, inputOffset)) } };

    for (const auto& run : runs)
    {
        SCOPED_TRACE (run.name);
        ASSERT_TRUE (allFiniteWithin (run.output, clipCeiling));

        for (int ch = 0; ch < c.channels; ++ch)
            EXPECT_NEAR (lastSecondMean (run.output, ch, c.rate), 0.0, dcTolerance) << "channel " << ch;
    }

    for (int ch = 0; ch < c.channels; ++ch)
        EXPECT_NEAR (lastSecondLevelDb (sineOutput, ch, c.rate), lastSecondLevelDb (sineAt48k, ch, 48000.0), levelToleranceDb)
            << "channel " << ch;
}

INSTANTIATE_TEST_SUITE_P (CommonRates, RateStability, ::testing::ValuesIn ([]
{
    std::vector<StabilityCase> cases;
    for (const auto rate : { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 352800.0, 384000.0 })
        for (const auto channels : { 1, 2 })
            for (const auto hot : { false, true })
                cases.push_back ({ rate, channels, hot });
    return cases;
}()));

// Automating iron block by block at a high rate must sound like holding it: the filters' running
// state carries on, and no filter changes precision under the signal. 31.04 and 31.05 lie either
// side of where the main high-pass's single-precision design stops passing the coefficient test.
TEST (RateStability, AutomatingIronCarriesTheFilterStateOver)
{
    constexpr double rate = 192000.0;
    constexpr int blockSize = 64;
    constexpr std::array<float, 2> ironValues { 31.04f, 31.05f };

    const auto render = [&] (bool alternate)
    {
        auto engine = makeEngine (1, rate, blockSize);
        setParameter (*engine, ParameterIds::iron, ironValues[0]);
        prepare (*engine, rate, blockSize);

        auto signal = sine (1, static_cast<int> (rate), sineLevel, sineFrequency, rate);
        juce::MidiBuffer midi;
        for (int start = 0, n = 0; start < signal.getNumSamples(); start += blockSize, ++n)
        {
            setParameter (*engine, ParameterIds::iron, ironValues[alternate ? static_cast<size_t> (n % 2) : 0]);
            juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), 1, start, blockSize);
            engine->processBlock (block, midi);
        }
        return signal;
    };

    // A lost or stale state shows as a step in the output: a spike in its second difference, which the
    // settled sine's is free of.
    const auto largestBend = [] (const juce::AudioBuffer<float>& buffer)
    {
        const auto* y = buffer.getReadPointer (0);
        auto largest = 0.0f;
        for (int i = buffer.getNumSamples() / 2; i < buffer.getNumSamples(); ++i)
            largest = juce::jmax (largest, std::abs (y[i] - 2.0f * y[i - 1] + y[i - 2]));
        return largest;
    };

    const auto held = largestBend (render (false));
    const auto switched = largestBend (render (true));
    EXPECT_LT (switched, 1.5f * held);
}

// The transformer's high-passes take their precision from the host rate alone: single up to 48 kHz,
// double above it, whatever the iron, so that moving iron never flips it and the low end with it.
TEST (RateStability, TransformerPrecisionFollowsTheHostRateAlone)
{
    for (const auto rate : { 8000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 384000.0 })
    {
        SCOPED_TRACE (rate);
        auto engine = makeEngine (1, rate, 512);
        KorvaneProcessorProbe probe { *engine };
        const auto wide = rate > 48000.0;
        int mismatches = 0;

        for (int hundredths = 0; hundredths <= 10000; ++hundredths)
            mismatches += probe.ironHighPassesRunWide (static_cast<float> (hundredths) * 0.01f) == std::pair { wide, wide } ? 0 : 1;

        EXPECT_EQ (mismatches, 0);
    }
}

// A quiet low sine, where the transformer's high-passes shape the sound, through an otherwise linear
// and flat chain. The last half second holds whole cycles of 20 and 30 Hz.
namespace
{
constexpr float lowSineLevel = 0.05f;
constexpr std::array<double, 2> lowFrequencies { 20.0, 30.0 };
constexpr std::array<double, 5> highRates { 88200.0, 96000.0, 176400.0, 192000.0, 384000.0 };

float lowSineLevelDb (double rate, float iron, double frequency)
{
    auto engine = makeEngine (1, rate, 512);
    setSteadySettings (*engine);
    setParameter (*engine, ParameterIds::iron, iron);
    prepare (*engine, rate, 512);

    const auto length = static_cast<int> (rate);
    auto signal = sine (1, length, lowSineLevel, frequency, rate);
    process (*engine, signal, { 512 });
    return juce::Decibels::gainToDecibels (rms (signal, 0, length / 2, length / 2));
}
} // namespace

TEST (RateStability, LowEndAtHighRatesMatchesFortyEightKilohertz)
{
    // 48 kHz runs the single-precision designs, whose 7 Hz blockers alone take about a quarter of a
    // decibel more off 20 Hz than their exact design does.
    constexpr float toleranceDb = 0.3f;

    for (const auto iron : { 2.79f, 13.87f, 31.0f, 31.05f, 36.74f })
    {
        for (const auto frequency : lowFrequencies)
        {
            const auto at48k = lowSineLevelDb (48000.0, iron, frequency);

            for (const auto rate : highRates)
                EXPECT_NEAR (lowSineLevelDb (rate, iron, frequency), at48k, toleranceDb)
                    << rate << " Hz, iron " << iron << ", " << frequency << " Hz sine";
        }
    }
}

TEST (RateStability, NeighbouringIronValuesShapeTheLowEndAlike)
{
    // A hundredth of iron moves the main high-pass's corner by a thousandth of a hertz.
    constexpr float toleranceDb = 0.02f;

    for (const auto iron : { 2.79f, 13.87f, 31.05f, 36.74f })
        for (const auto frequency : lowFrequencies)
            for (const auto rate : highRates)
                EXPECT_NEAR (lowSineLevelDb (rate, iron, frequency), lowSineLevelDb (rate, iron - 0.01f, frequency), toleranceDb)
                    << rate << " Hz, iron " << iron << ", " << frequency << " Hz sine";
}
