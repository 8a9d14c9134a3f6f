/*
 * Renders the same input through two paths and requires them to match to within a millionth: the
 * built VST3 bundle loaded by the framework's hosting, and a separate reference program that runs
 * the engine in-process and exchanges audio as 32-bit float WAV files. Both paths get the same
 * sample rate, block size, parameter values and bypass flag, and each returns the output together
 * with the latency it reports. A failed rendering comes back empty with latency -1 or an empty
 * buffer, which the tests' assertions on sample counts and latency catch. A last test plays the
 * hosted bundle alone at 192 kHz and checks the output for finite samples and DC.
 */
#include "HostTestSupport.h"

#include "DemoSignal.h"
#include "OfflineRenderer.h"
#include "PluginLoader.h"

#include "WavFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
constexpr double signalSeconds = 0.4;
constexpr float sampleTolerance = 1.0e-6f;
constexpr int referenceTimeoutMs = 60000;
constexpr int floatBitDepth = 32;
// The latency, in whole samples, that the hosted bundle and the reference must both report.
constexpr int oversamplerWholeSampleLatency = 3;

using ParameterValues = std::vector<std::pair<juce::String, float>>;

struct Rendering
{
    juce::AudioBuffer<float> output;
    // -1 stays when a rendering fails before any latency is known, so ASSERT_GE on it stops the
    // test.
    int latency = -1;
};

juce::AudioBuffer<float> readOutput (const juce::File& file)
{
    juce::AudioBuffer<float> buffer;
    double sampleRate = 0.0;
    // The file's sample rate is discarded; a failed read yields an empty buffer, so
    // largestDifference reports a mismatch.
    return WavFile::read (file, buffer, sampleRate) ? buffer : juce::AudioBuffer<float>();
}

// The engine run in-process by a program of its own, which links the plug-in's code directly.
Rendering renderReference (const juce::AudioBuffer<float>& input, double sampleRate, int blockSize,
                           const ParameterValues& values, bool bypass)
{
    const juce::TemporaryFile inputFile (".wav");
    const juce::TemporaryFile outputFile (".wav");

    if (! WavFile::write (inputFile.getFile(), input, sampleRate, floatBitDepth))
        return {};

    // The block size is forwarded so that the reference splits the signal at the same boundaries
    // as the host.
    juce::StringArray command { KORVANE_REFERENCE_PATH, "--in", inputFile.getFile().getFullPathName(),
                                "--out", outputFile.getFile().getFullPathName(), "--block", juce::String (blockSize) };

    for (const auto& [name, value] : values)
        command.addArray ({ "--set", name + "=" + juce::String (value, 9) });

    if (bypass)
        command.add ("--bypass");

    juce::ChildProcess process;

    if (! process.start (command))
        return {};

    // The latency is parsed from the text after the first "latency " in the printed output;
    // without it the parse gives 0, which then fails the comparison with 3.
    const auto printed = process.readAllProcessOutput();

    // A run that takes longer than a minute or exits non-zero counts as a failed rendering.
    if (! process.waitForProcessToFinish (referenceTimeoutMs) || process.getExitCode() != 0)
        return {};

    return { readOutput (outputFile.getFile()), printed.fromFirstOccurrenceOf ("latency ", false, false).getIntValue() };
}

// The built bundle loaded through the framework's VST3 hosting, as a DAW plays it.
Rendering renderHosted (const juce::AudioBuffer<float>& input, double sampleRate, int blockSize,
                        const ParameterValues& values, bool bypass)
{
    juce::String error;
    auto instance = PluginLoader::load (HostTestSupport::bundle(), sampleRate, blockSize, error);

    // Fails when the bundle cannot be loaded or cannot take the input's channel count.
    if (instance == nullptr || ! PluginLoader::setChannels (*instance, input.getNumChannels()))
        return {};

    instance->prepareToPlay (sampleRate, blockSize);

    // Names that PluginLoader cannot find are skipped, leaving that parameter at its default.
    for (const auto& [name, value] : values)
        if (auto* parameter = PluginLoader::findParameter (*instance, name))
            parameter->setValue (value);

    // Bypass is set only when asked for and when the plug-in exposes a bypass parameter.
    if (auto* bypassParameter = instance->getBypassParameter(); bypassParameter != nullptr && bypass)
        bypassParameter->setValue (1.0f);

    Rendering rendering { OfflineRenderer::render (*instance, input, blockSize), instance->getLatencySamples() };
    instance->releaseResources();
    return rendering;
}

// Buffers of different shape give infinity, so any tolerance check fails; otherwise this is the
// largest absolute sample difference over all channels.
float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return std::numeric_limits<float>::infinity();

    float difference = 0.0f;

    for (int channel = 0; channel < a.getNumChannels(); ++channel)
        for (int i = 0; i < a.getNumSamples(); ++i)
            difference = juce::jmax (difference, std::abs (a.getSample (channel, i) - b.getSample (channel, i)));

    return difference;
}

struct PlaybackCase
{
    double sampleRate;
    int numChannels;
    int blockSize;
};

// Block sizes of 77 and 1000 are not powers of two, so block boundaries fall at uneven places in
// the signal.
constexpr PlaybackCase playbackCases[] {
    { 44100.0, 1, 128 },
    { 44100.0, 2, 77 },
    { 48000.0, 1, 1000 },
    { 48000.0, 2, 512 },
};

// The same numbers go to setValue in the host and to --set in the reference.
const ParameterValues heavySetting { { "Drive", 0.75f }, { "Iron", 1.0f }, { "Character", 0.8f }, { "Mix", 0.6f },
                                     { "Output", 0.5f }, { "Tone Custom", 0.0f } };
} // namespace

TEST (HostEndToEnd, HostedPlugInSoundsExactlyLikeTheEngineInProcess)
{
    // The empty setting renders both paths at their defaults.
    const std::vector<ParameterValues> settings { {}, heavySetting };

    for (const auto& playback : playbackCases)
    {
        for (const auto& values : settings)
        {
            SCOPED_TRACE (juce::String (playback.sampleRate) + " Hz, " + juce::String (playback.numChannels)
                          + " channels, blocks of " + juce::String (playback.blockSize) + ", "
                          + (values.empty() ? "defaults" : "heavy setting"));

            const auto input = DemoSignal::createTestSignal (playback.sampleRate, playback.numChannels,
                                                             static_cast<int> (signalSeconds * playback.sampleRate));
            const auto reference = renderReference (input, playback.sampleRate, playback.blockSize, values, false);
            const auto hosted = renderHosted (input, playback.sampleRate, playback.blockSize, values, false);

            ASSERT_GT (reference.output.getNumSamples(), 0);
            ASSERT_GE (reference.latency, 0);
            EXPECT_EQ (hosted.latency, reference.latency);
            // Beyond agreeing with each other, both must report exactly the oversampler's
            // whole-sample latency.
            EXPECT_EQ (hosted.latency, oversamplerWholeSampleLatency);
            EXPECT_LE (largestDifference (hosted.output, reference.output), sampleTolerance);
        }
    }
}

TEST (HostEndToEnd, BypassParameterSwitchesToTheBypassedSignal)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256;
    const auto input = DemoSignal::createTestSignal (sampleRate, 2, static_cast<int> (signalSeconds * sampleRate));

    // The host switches bypass through its parameter, the reference through --bypass; the outputs
    // must still agree.
    const auto reference = renderReference (input, sampleRate, blockSize, heavySetting, true);
    const auto hosted = renderHosted (input, sampleRate, blockSize, heavySetting, true);

    ASSERT_GT (reference.output.getNumSamples(), 0);
    EXPECT_LE (largestDifference (hosted.output, reference.output), sampleTolerance);
}

// At 192 kHz the transformer runs at 384 kHz, where its high-passes' poles lie next to z = 1; ten
// seconds through the hosted bundle must stay finite and let no DC through: mono at the defaults as a
// new user first plays it, and stereo with a DC offset at the input at full drive and iron (the mix
// at 100 %, so that no dry DC reaches the output).
TEST (HostEndToEnd, HighRateOutputStaysFiniteWithoutDc)
{
    constexpr double sampleRate = 192000.0;
    constexpr int blockSize = 512;
    constexpr double seconds = 10.0;
    // The largest mean over the last second that still counts as no DC.
    constexpr double dcTolerance = 0.002;

    struct HighRateCase
    {
        int numChannels;
        float inputOffset;
        ParameterValues values;
    };

    const ParameterValues fullDriveAndIron { { "Drive", 1.0f }, { "Iron", 1.0f } };

    for (const auto& c : { HighRateCase { 1, 0.0f, {} }, HighRateCase { 2, 0.3f, fullDriveAndIron } })
    {
        SCOPED_TRACE (juce::String (c.numChannels) + " channels, input offset " + juce::String (c.inputOffset));

        // A 1 kHz sine at -12 dBFS: the last second holds whole periods, so its mean is the output's DC.
        juce::AudioBuffer<float> input (c.numChannels, static_cast<int> (seconds * sampleRate));
        for (int channel = 0; channel < input.getNumChannels(); ++channel)
            for (int i = 0; i < input.getNumSamples(); ++i)
                input.setSample (channel, i, c.inputOffset + 0.25f * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / sampleRate)));

        const auto output = renderHosted (input, sampleRate, blockSize, c.values, false).output;
        // Also stops on an empty output left by a failed load.
        ASSERT_EQ (output.getNumSamples(), input.getNumSamples());

        // One second at 192 kHz is 192000 samples, which hold 1000 periods of 192 samples each.
        const auto lastSecond = static_cast<int> (sampleRate);
        for (int channel = 0; channel < output.getNumChannels(); ++channel)
        {
            const auto* samples = output.getReadPointer (channel);
            double sum = 0.0;

            // Every sample of the ten seconds is checked, and the first non-finite one ends the
            // test.
            for (int i = 0; i < output.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (samples[i])) << "channel " << channel << ", sample " << i;

            for (int i = output.getNumSamples() - lastSecond; i < output.getNumSamples(); ++i)
                sum += samples[i];

            EXPECT_NEAR (sum / lastSecond, 0.0, dcTolerance) << "channel " << channel;
        }
    }
}
