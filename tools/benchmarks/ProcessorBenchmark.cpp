// Measures Korvane's processBlock against the floor of its design: the 2x oversampler up and down
// alone plus four single-precision tangents per oversampled sample, taken with the same vector tanh
// the engine uses. Reports ns per sample and channel, the real-time factor of the whole stream and
// the ratio to the floor measured in the same run.

#include "ParameterIds.h"
#include "PluginProcessor.h"
#include "VectorTanh.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace
{
// Each processBlock case cycles through this many distinct blocks of noise, and position wraps
// back to zero after the last one.
constexpr int blocksPerSignal = 64;

// Plain parameter values, not normalised ones; setParameter maps each onto its parameter's own
// range.
struct Setting
{
    const char* name;
    float drive, iron, mix;
};

// The rate of the established cases, which keep their names; other rates add theirs to the name.
constexpr double mainRate = 48000.0;

constexpr Setting defaults { "defaults", 1.0f, 35.0f, 100.0f };
// The name becomes part of the registered benchmark name, so renaming a setting renames every case
// that uses it.
constexpr Setting heavy { "drive24_iron100_mix50", 24.0f, 100.0f, 50.0f };

juce::AudioBuffer<float> makeNoise (int numChannels, int numSamples)
{
    juce::Random random (42);
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (ch, i, 0.5f * (2.0f * random.nextFloat() - 1.0f));
    return buffer;
}

void setParameter (KorvaneAudioProcessor& engine, const char* id, float value)
{
    auto* parameter = engine.apvts.getParameter (id);
    // setValueNotifyingHost takes a normalised value, so the plain value goes through
    // convertTo0to1 first, which respects any skew in the parameter's range.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

std::unique_ptr<KorvaneAudioProcessor> makeEngine (int numChannels, int blockSize, double sampleRate, const Setting& setting)
{
    auto engine = std::make_unique<KorvaneAudioProcessor>();
    const auto set = juce::AudioChannelSet::canonicalChannelSet (numChannels);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    // Input and output get the same canonical set, so the engine runs with equal channel counts on
    // both sides.
    engine->setBusesLayout (layout);

    setParameter (*engine, ParameterIds::drive, setting.drive);
    setParameter (*engine, ParameterIds::iron, setting.iron);
    setParameter (*engine, ParameterIds::mix, setting.mix);

    // Rate and block size are set before prepareToPlay, the order a host uses.
    engine->setRateAndBufferSizeDetails (sampleRate, blockSize);
    engine->prepareToPlay (sampleRate, blockSize);
    return engine;
}

// The work no implementation of this chain can avoid, one block of it.
class Floor
{
public:
    // A factor argument of 1 means one 2x stage. The filters are polyphase IIR half-bands, with
    // maximum quality on and integer latency off.
    Floor (int numChannels, int blockSize)
        : oversampler (static_cast<size_t> (numChannels), 1,
                       juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false)
    {
        // Must run before the first process call, sized for the largest block that will be passed.
        oversampler.initProcessing (static_cast<size_t> (blockSize));
    }

    void process (juce::dsp::AudioBlock<float>& block)
    {
        // up holds twice blockSize samples per channel. The four tanh passes run in place on it,
        // and processSamplesDown then overwrites block, so each call feeds on the previous call's
        // output.
        auto up = oversampler.processSamplesUp (block);
        for (size_t ch = 0; ch < up.getNumChannels(); ++ch)
            for (int pass = 0; pass < 4; ++pass)
                VectorTanh::apply (up.getChannelPointer (ch), static_cast<int> (up.getNumSamples()));
        oversampler.processSamplesDown (block);
    }

private:
    juce::dsp::Oversampling<float> oversampler;
};

// The result divides total wall time by rounds × blockSize × numChannels; for example, 2000 rounds
// of stereo 512 give 2,048,000 sample-channels.
template <typename Step>
double nanosecondsPerSample (int numChannels, int blockSize, Step&& step)
{
    using Clock = std::chrono::steady_clock;
    // The round count is fixed and independent of benchmark::State, so the floor is measured once
    // per processBlock case, outside the library's own timing.
    constexpr int rounds = 2000;
    const auto start = Clock::now();
    for (int n = 0; n < rounds; ++n)
        step (n);
    const std::chrono::duration<double, std::nano> elapsed = Clock::now() - start;
    return elapsed.count() / (static_cast<double> (rounds) * blockSize * numChannels);
}

double floorNanosecondsPerSample (int numChannels, int blockSize)
{
    Floor floor (numChannels, blockSize);
    auto signal = makeNoise (numChannels, blockSize);
    juce::dsp::AudioBlock<float> block (signal);
    // The lambda ignores the round index, and block wraps signal, so every round processes the
    // last round's output.
    return nanosecondsPerSample (numChannels, blockSize, [&] (int) { floor.process (block); });
}

void report (benchmark::State& state, double nsPerSample, double floorNs, int numChannels, double sampleRate)
{
    state.counters["ns_per_sample"] = nsPerSample;
    // This is how many times faster than real time the whole stream runs. For example, 10 ns per
    // sample and channel in stereo at 48 kHz gives 1e9 / (10 × 2 × 48000) ≈ 1041.7.
    state.counters["realtime_x"] = 1.0e9 / (nsPerSample * numChannels * sampleRate);
    state.counters["floor_ns"] = floorNs;
    // A value above 1 means processBlock costs more than the floor.
    state.counters["x_floor"] = nsPerSample / floorNs;
}

void processBlock (benchmark::State& state, int numChannels, int blockSize, double sampleRate, Setting setting)
{
    auto engine = makeEngine (numChannels, blockSize, sampleRate, setting);
    auto source = makeNoise (numChannels, blockSize * blocksPerSignal);
    juce::AudioBuffer<float> block (numChannels, blockSize);
    juce::MidiBuffer midi;
    int position = 0;

    // processBlock works in place, so each call first refills block from the next slice of source.
    const auto processNext = [&]
    {
        for (int ch = 0; ch < numChannels; ++ch)
            block.copyFrom (ch, 0, source, ch, position * blockSize, blockSize);
        engine->processBlock (block, midi);
        position = (position + 1) % blocksPerSignal;
    };

    // Settle the smoothers and the auto gain before measuring.
    for (int n = 0; n < 200; ++n)
        processNext();

    // The floor is taken after the warm-up and before the timed loop, with the same channel count
    // and block size, so both numbers come from one run.
    const auto floorNs = floorNanosecondsPerSample (numChannels, blockSize);

    using Clock = std::chrono::steady_clock;
    // Timing with its own clock puts the counters in the same per-sample unit as the floor; the
    // time also includes the copy from source.
    const auto start = Clock::now();
    std::int64_t blocks = 0;
    for (auto _ : state)
    {
        processNext();
        // Keeps the processed output observable, so the work is not optimised away.
        benchmark::DoNotOptimize (block.getReadPointer (0));
        ++blocks;
    }
    const std::chrono::duration<double, std::nano> elapsed = Clock::now() - start;

    report (state, elapsed.count() / (static_cast<double> (blocks) * blockSize * numChannels), floorNs, numChannels, sampleRate);
}

void floorOnly (benchmark::State& state, int numChannels, int blockSize)
{
    Floor floor (numChannels, blockSize);
    auto signal = makeNoise (numChannels, blockSize);
    juce::dsp::AudioBlock<float> block (signal);

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    std::int64_t blocks = 0;
    for (auto _ : state)
    {
        floor.process (block);
        benchmark::DoNotOptimize (signal.getReadPointer (0));
        ++blocks;
    }
    const std::chrono::duration<double, std::nano> elapsed = Clock::now() - start;
    const auto ns = elapsed.count() / (static_cast<double> (blocks) * blockSize * numChannels);
    // The floor case is compared with itself, so x_floor is 1, and realtime_x is computed at
    // mainRate.
    report (state, ns, ns, numChannels, mainRate);
}

void registerAll()
{
    // Cases are registered with stereo first, then 512 before 64. Each shape gets three rates
    // times two settings, followed by its floor case.
    for (const auto channels : { 2, 1 })
    {
        for (const auto blockSize : { 512, 64 })
        {
            const auto shape = juce::String (channels == 2 ? "stereo" : "mono") + "/" + juce::String (blockSize);

            for (const auto rate : { mainRate, 96000.0, 192000.0 })
            {
                // At mainRate the suffix is empty, so those cases keep their established names;
                // other rates append their value in kHz.
                const auto rateName = juce::exactlyEqual (rate, mainRate) ? juce::String() : "/" + juce::String (rate / 1000.0) + "kHz";

                for (const auto& setting : { defaults, heavy })
                    benchmark::RegisterBenchmark (("processBlock/" + shape + "/" + setting.name + rateName).toRawUTF8(),
                                                  [=] (benchmark::State& state) { processBlock (state, channels, blockSize, rate, setting); });
            }

            benchmark::RegisterBenchmark (("floor/" + shape).toRawUTF8(),
                                          [=] (benchmark::State& state) { floorOnly (state, channels, blockSize); });
        }
    }
}
} // namespace

int main (int argc, char** argv)
{
    // The framework runtime spans registration and every run, since each case constructs a
    // processor.
    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    registerAll();
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
