/*
 * Runs the plugin's audio for one stereo pair or a mono channel. The input is trimmed and copied
 * into a dry copy and a wet copy; the wet copy passes a low shelf, a 2x oversampled transformer
 * and drive stage, then a presence filter and a high shelf, and is mixed with the latency-delayed
 * dry signal under smoothed equal-power mix, makeup and output gains and a soft clip. Each filter
 * pair's two filters share one coefficient object that is redesigned in place every block, and the
 * sample loops copy filter state into local kernels and write it back afterwards. Stereo runs in
 * the first two lanes of a vector and mono in scalars, through the same templates parameterised by
 * a lane type. prepareToPlay must run before processBlock: it sizes the copies, builds the
 * oversampler (which sets the reported latency and the dry delay), and seeds the smoothers,
 * envelopes and filter states.
 */
#include "PluginProcessor.h"

#include "BiquadKernel.h"
#include "BoundedValueTreeReader.h"
#include "DelayKernel.h"
#include "LevelScale.h"
#include "ParameterIds.h"
#include "PluginEditor.h"
#include "VectorTanh.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace
{
// Root type of the parameter tree that getStateInformation saves and setStateInformation reads
// back.
const juce::Identifier parametersTreeType { "Parameters" };
// The child type and the id and value properties the parameter tree gives each parameter; the
// state repair below reads and writes children in this same shape.
const juce::Identifier paramType { "PARAM" };
const juce::Identifier paramIdProperty { "id" };
const juce::Identifier paramValueProperty { "value" };

// Text for tone and character: the value with three decimals, ignoring the maximum length the host
// passes, so 0.4871 shows as 0.487.
juce::String threeDecimals (float value, int)
{
    return juce::String (value, 3);
}

// Builds a float parameter with a linear range stepped by interval; versionHint goes into the
// ParameterID, and attributes carry an optional text conversion.
std::unique_ptr<juce::AudioParameterFloat> makeFloat (const char* id, const char* name,
                                                      float min, float max, float interval, float defaultValue,
                                                      int versionHint = 0,
                                                      juce::AudioParameterFloatAttributes attributes = {})
{
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, versionHint }, name,
                                                        juce::NormalisableRange<float> { min, max, interval },
                                                        defaultValue, attributes);
}

// Builds a bool parameter; its ParameterID always has version hint 0.
std::unique_ptr<juce::AudioParameterBool> makeBool (const char* id, const char* name, bool defaultValue)
{
    return std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 0 }, name, defaultValue);
}

using Coefficients = juce::dsp::IIR::Coefficients<float>;
using Cookbook = juce::dsp::IIR::ArrayCoefficients<float>;
using WideCoefficients = juce::dsp::IIR::Coefficients<double>;
using WideCookbook = juce::dsp::IIR::ArrayCoefficients<double>;

// Time constants in seconds for the one-pole smoothers and followers below; each becomes a
// per-sample coefficient through onePoleCoefficient at the running rate. The peak hold is counted
// in samples instead, and the auto gain's limit is in dB per second.
constexpr float smoothingSeconds = 0.02f;
constexpr float envelopeAttackSeconds = 0.003f;
constexpr float envelopeReleaseSeconds = 0.08f;
constexpr float meterRmsRiseSeconds = 0.005f;
constexpr float meterRmsFallSeconds = 0.12f;
constexpr float meterPeakFallSeconds = 0.05f;
constexpr double meterPeakHoldSeconds = 0.25;
constexpr float autoGainRiseSeconds = 0.3f;
constexpr float autoGainFallSeconds = 0.12f;
constexpr float autoGainMaxDbPerSecond = 7.0f;
// Maps a mix of 0..1 to an angle of 0..pi/2, whose cosine and sine are the equal-power dry and wet
// gains.
constexpr float halfPi = 1.57079637f;

// Gain in dB of a tone stage: offsetDb + slopeDb * tone, one law per curve (plain, custom).
struct ToneLaw
{
    float offsetDb;
    float slopeDb;

    // Example: the plain high shelf at tone 0.5 gives -6 + 12 * 0.5 = 0 dB, a gain of 1; at tone 0
    // it is -6 dB, about 0.501.
    float gainFactor (float tone) const { return juce::Decibels::decibelsToGain (offsetDb + slopeDb * tone); }
};

// A fixed tone filter: its design frequency and Q, with a gain law for each setting of the custom
// switch.
struct ToneStage
{
    float frequency;
    float q;
    ToneLaw plain;
    ToneLaw custom;
};

// Each custom law has twice its plain law's offset and slope, so every stage's range in dB doubles
// with the switch on; the low shelf falls as tone rises while presence and high shelf rise.
constexpr ToneStage lowShelfStage { 120.0f, 0.707f, { 3.0f, -6.0f }, { 6.0f, -12.0f } };
constexpr ToneStage presenceStage { 3500.0f, 0.8f, { -2.0f, 4.0f }, { -4.0f, 8.0f } };
constexpr ToneStage highShelfStage { 8000.0f, 0.707f, { -6.0f, 12.0f }, { -12.0f, 24.0f } };

// Coefficients b0 = 1 and a0 = 1 with all others zero, a filter that passes its input unchanged;
// every filter starts with these until its first design.
template <typename Sample>
const std::array<Sample, 6> secondOrderPassThrough { 1, 0, 0, 1, 0, 0 };

// Per-sample coefficient of a one-pole smoother that covers 1 - 1/e of a step in the given time;
// for example 0.02 s at 48 kHz gives 1 - exp(-1/960), about 0.00104.
float onePoleCoefficient (float seconds, float rate)
{
    return 1.0f - std::exp (-1.0f / (seconds * rate));
}

// Keeps the rate at 1 or more, so the divisions by seconds * rate and by rate never see zero.
float flooredRate (double sampleRate)
{
    return juce::jmax (static_cast<float> (sampleRate), 1.0f);
}

// Filters are kept below this share of their rate: a cookbook shelf above the Nyquist frequency is unstable.
float frequencyCeiling (double sampleRate)
{
    // Example: 48 kHz gives 0.9 * 24000 = 21600 Hz, and the oversampled 96 kHz gives 43200 Hz.
    return (0.5f * static_cast<float> (sampleRate)) * 0.9f;
}

// The highest host rate at which the transformer's high-passes run in single precision. Above it they
// run in double precision for every iron, rather than wherever a single-precision design fails the
// test below: at the doubled rate of a high host rate a design that passes can still miss its corner
// by tens of percent, and a choice made design by design flips precision, and the low end with it,
// as iron moves. Up to this rate the designs stay within a few percent of their corner.
constexpr double highestSinglePrecisionTransformerRate = 48000.0;

// Whether a second-order design holds up in single precision: 1 + a1 + a2 and 1 - a1 + a2 (its
// denominator at z = 1 and z = -1) and 1 - |a2| all more than a float's epsilon above zero, so that
// both poles lie clearly inside the unit circle. Closer to those edges a float's steps are too coarse
// for the poles' places: a high-pass's corner moves by tens of percent, and at no step at all its
// pole sits on z = 1 and the filter integrates what it should block.
bool isSoundInSinglePrecision (const Coefficients& coefficients)
{
    // The stored coefficients are b0, b1, b2, a1, a2 normalised so that a0 is 1, so indices 3 and
    // 4 are a1 and a2; they are tested in double so the sums near zero are not rounded away.
    const auto* c = coefficients.getRawCoefficients();
    const auto a1 = static_cast<double> (c[3]);
    const auto a2 = static_cast<double> (c[4]);
    constexpr auto margin = static_cast<double> (std::numeric_limits<float>::epsilon());

    return 1.0 + a1 + a2 > margin && 1.0 - a1 + a2 > margin && 1.0 - std::abs (a2) > margin;
}

// Bitwise identity, so that a cached result is reused only where recomputing it would give the same bits.
bool sameBits (float a, float b)
{
    // memcmp rather than ==, so that -0 and +0 count as different and a NaN matches itself, which
    // == never reports.
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

using FilterPair = std::array<juce::dsp::IIR::Filter<float>, 2>;
using WideFilterPair = std::array<juce::dsp::IIR::Filter<double>, 2>;

// A filter pair and its double-precision twin. Designing a pair's first filter designs the pair: its
// filters share one coefficient object, as do the two DC blockers' pairs of each precision.
struct PrecisionTwins
{
    // References to the processor's own arrays; the struct only bundles a pair with its twin for
    // one call.
    FilterPair& narrow;
    WideFilterPair& wide;
};

// Designs a high-pass into the twins and returns whether its double-precision twin runs: always where
// the host rate asks for it, otherwise only where the single-precision design is degenerate.
bool designHighPass (const PrecisionTwins& twins, bool wideForRate, double sampleRate, float frequency, float q)
{
    // Where the rate asks for double precision the single-precision pair keeps its last design and
    // is not redesigned, as it will not run.
    auto runsWide = wideForRate;

    if (! runsWide)
    {
        *twins.narrow[0].coefficients = Cookbook::makeHighPass (sampleRate, frequency, q);
        // A degenerate float design is still written into the coefficients; only the returned flag
        // keeps it from running.
        runsWide = ! isSoundInSinglePrecision (*twins.narrow[0].coefficients);
    }

    // Only the first wide filter's coefficients are assigned: the wide pair shares that object.
    if (runsWide)
        *twins.wide[0].coefficients = WideCookbook::makeHighPass (sampleRate, frequency, q);

    return runsWide;
}

// One channel in plain scalars.
struct MonoLanes
{
    using Float = float;
    using Double = double;
    // One lane: arrays of values hold one value per sample, and gather and scatter touch only
    // channel 0.
    static constexpr size_t count = 1;

    static Float splat (float value) noexcept { return value; }
    static Double splat (double value) noexcept { return value; }
    static Float gather (float* const* channels, int i) noexcept { return channels[0][i]; }
    static void scatter (float* const* channels, int i, Float value) noexcept { channels[0][i] = value; }
    static void write (float* values, int i, Float value) noexcept { values[i] = value; }
    static Float read (const float* values, int i) noexcept { return values[i]; }
    static Float magnitude (Float value) noexcept { return std::abs (value); }
    static Double widen (Float value) noexcept { return static_cast<double> (value); }
    static Float narrow (Double value) noexcept { return static_cast<float> (value); }
    // Picks ifGreater where a > b, so the transformer's envelope attacks on a rising magnitude and
    // releases otherwise.
    static Double choose (Float a, Float b, Double ifGreater, Double otherwise) noexcept { return a > b ? ifGreater : otherwise; }
    static Float limit (Float value) noexcept { return juce::jlimit (-1.0f, 1.0f, value); }
};

// A stereo pair in the first two lanes of a vector; arrays of values hold the pair interleaved.
struct StereoLanes
{
    using Float = Lanes::Float4;
    using Double = Lanes::Double2;
    using Bits = std::uint32_t __attribute__ ((vector_size (16)));
    // Two lanes carry data; lanes 2 and 3 are loaded as zero and never written back.
    static constexpr size_t count = 2;
    // Clears the sign bit of a 32-bit float, giving each lane's absolute value without a branch.
    static constexpr std::uint32_t magnitudeMask = 0x7fffffffu;

    static Float splat (float value) noexcept { return Float { value, value, value, value }; }
    static Double splat (double value) noexcept { return Double { value, value }; }
    static Float gather (float* const* channels, int i) noexcept { return Float { channels[0][i], channels[1][i], 0.0f, 0.0f }; }

    static void scatter (float* const* channels, int i, Float value) noexcept
    {
        channels[0][i] = value[0];
        channels[1][i] = value[1];
    }

    // Copies only the first two lanes, to values[2i] and values[2i+1]; the Stretch arrays are
    // sized stretch * count for this.
    static void write (float* values, int i, Float value) noexcept { std::memcpy (values + 2 * i, &value, 2 * sizeof (float)); }

    static Float read (const float* values, int i) noexcept { return Float { values[2 * i], values[2 * i + 1], 0.0f, 0.0f }; }

    static Float magnitude (Float value) noexcept
    {
        Bits bits;
        std::memcpy (&bits, &value, sizeof (value));
        bits &= magnitudeMask;
        std::memcpy (&value, &bits, sizeof (value));
        return value;
    }

    static Double widen (Float value) noexcept { return Double { static_cast<double> (value[0]), static_cast<double> (value[1]) }; }

   #if defined(__SSE2__)
    // Single instructions where the compiler would otherwise convert and compare lane by lane, on the
    // transformer's envelope recurrence; the conversion rounds as a scalar cast does.
    static Float narrow (Double value) noexcept { return _mm_cvtpd_ps (value); }

    static Double choose (Float a, Float b, Double ifGreater, Double otherwise) noexcept
    {
        // cmpgt gives an all-ones or all-zeros 32-bit mask per float lane; unpacklo repeats the
        // masks of lanes 0 and 1 in pairs, so each 64-bit double lane gets a full mask, and and,
        // andnot and or then blend ifGreater and otherwise without a branch.
        const auto greaterSingle = _mm_cmpgt_ps (a, b);
        const auto greater = _mm_castps_pd (_mm_unpacklo_ps (greaterSingle, greaterSingle));
        return _mm_or_pd (_mm_and_pd (greater, ifGreater), _mm_andnot_pd (greater, otherwise));
    }
   #else
    static Float narrow (Double value) noexcept { return Float { static_cast<float> (value[0]), static_cast<float> (value[1]), 0.0f, 0.0f }; }

    static Double choose (Float a, Float b, Double ifGreater, Double otherwise) noexcept
    {
        // The lane-by-lane form without SSE2, giving the same choice per lane.
        return Double { a[0] > b[0] ? ifGreater[0] : otherwise[0], a[1] > b[1] ? ifGreater[1] : otherwise[1] };
    }
   #endif

    static Float limit (Float value) noexcept
    {
        const Float lower { -1.0f, -1.0f, -1.0f, -1.0f };
        const Float upper { 1.0f, 1.0f, 1.0f, 1.0f };
        // Lane-wise select of the vector extension: lanes below -1 become -1 and lanes above 1
        // become 1.
        return value < lower ? lower : (upper < value ? upper : value);
    }
};

// Copies numStages filter pairs' states into lane kernels on construction and back in store(); the
// filters are not touched in between, so store() must run after the loop or the block's state is
// lost, and the pairs must not be run directly while a bank holds them.
template <typename LaneType, size_t numStages>
struct KernelBank
{
    using Kernel = BiquadKernel<typename LaneType::Float>;

    explicit KernelBank (const std::array<FilterPair*, numStages>& pairs) noexcept : stages (pairs)
    {
        for (size_t s = 0; s < numStages; ++s)
            for (size_t lane = 0; lane < LaneType::count; ++lane)
                kernels[s].load ((*stages[s])[lane], lane);
    }

    void store() const noexcept
    {
        for (size_t s = 0; s < numStages; ++s)
            for (size_t lane = 0; lane < LaneType::count; ++lane)
                kernels[s].store ((*stages[s])[lane], lane);
    }

    typename LaneType::Float processSample (typename LaneType::Float value) noexcept
    {
        // Stages run in array order, each fed the previous stage's output.
        for (auto& kernel : kernels)
            value = kernel.processSample (value);
        return value;
    }

    std::array<FilterPair*, numStages> stages;
    std::array<Kernel, numStages> kernels;
};

// One filter pair of a fused loop, in single precision, in the lanes themselves.
template <typename LaneType>
struct NarrowStage : KernelBank<LaneType, 1>
{
    // The second constructor takes and ignores the wide twin, so NarrowStage and WideStage
    // construct alike as template arguments of transformStages.
    explicit NarrowStage (FilterPair& narrow) noexcept : KernelBank<LaneType, 1> ({ &narrow }) {}
    NarrowStage (FilterPair& narrow, WideFilterPair&) noexcept : NarrowStage (narrow) {}
};

// The double-precision twin of a filter pair in a fused loop: the lanes widen on the way in and are
// rounded on the way out.
template <typename LaneType>
struct WideStage
{
    // The single-precision pair is ignored; only the wide pair's state is loaded, one lane per
    // channel.
    WideStage (FilterPair&, WideFilterPair& wide) noexcept : filters (wide)
    {
        for (size_t lane = 0; lane < LaneType::count; ++lane)
            kernel.load (filters[lane], lane);
    }

    void store() const noexcept
    {
        for (size_t lane = 0; lane < LaneType::count; ++lane)
            kernel.store (filters[lane], lane);
    }

    typename LaneType::Float processSample (typename LaneType::Float value) noexcept
    {
        return LaneType::narrow (kernel.processSample (LaneType::widen (value)));
    }

    WideFilterPair& filters;
    BiquadKernel<typename LaneType::Double> kernel;
};

// Runs cascaded filter pairs over all channels in one pass, so the filters' recurrences overlap;
// tap sees each sample's input and output there, so that measurements need no pass of their own.
template <typename LaneType, size_t numStages, typename Tap>
void runCascade (const std::array<FilterPair*, numStages>& stages, float* const* channels, int numSamples, Tap&& tap) noexcept
{
    // Constructing the bank reads every filter's state; nothing else may run these filters until
    // store() below.
    KernelBank<LaneType, numStages> bank (stages);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto input = LaneType::gather (channels, i);
        const auto output = bank.processSample (input);
        LaneType::scatter (channels, i, output);
        // The tap runs after scatter but receives values, not the buffer, so it still sees each
        // input although the buffer now holds the output.
        tap (input, output);
    }

    bank.store();
}

// Per-channel sums of squares as AudioBuffer::getRMSLevel takes them: float squares added in double.
template <typename LaneType>
struct SquareSums
{
    // Squares in float, widened and added in double per lane, matching the float square and double
    // sum of the framework's RMS.
    void add (typename LaneType::Float value) noexcept { sums += LaneType::widen (value * value); }

    // numSamples must be above zero; processBlock returns before this on an empty block. The
    // result is the louder channel's RMS, not the channels' mean.
    float largestRms (int numSamples) const noexcept
    {
        auto largest = 0.0f;
        for (size_t lane = 0; lane < LaneType::count; ++lane)
            largest = juce::jmax (largest, static_cast<float> (std::sqrt (Lanes::get (sums, lane) / numSamples)));
        return largest;
    }

    typename LaneType::Double sums {};
};
} // namespace

// The transformer's per-block constants, set by processTransformer from iron and the oversampled
// rate and read by transformStages; the envelope coefficients are double because the envelope step
// runs in double.
struct KorvaneAudioProcessor::TransformerLaw
{
    float slope, plainShare, biasedShare, hysteresisDepth, hysteresisCoeff, hysteresisInput;
    double envelopeAttack, envelopeRelease;
};

// Fixed stereo input and output buses; the parameter tree has no undo manager.
KorvaneAudioProcessor::KorvaneAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, parametersTreeType, createParameterLayout())
{
    // Each stage's two filters share one second-order coefficient object that every block
    // overwrites in place, so no block creates or frees coefficients.
    for (auto* pair : { &toneLowShelf, &toneHighShelf, &tonePresence, &ironHighPass, &ironHighShelf })
        shareCoefficients (*pair, Coefficients::Ptr (new Coefficients (secondOrderPassThrough<float>)));

    // One coefficient object for both DC blockers, so designing ironDcBlockIn designs
    // ironDcBlockOut too, while each keeps its own state.
    const Coefficients::Ptr dcBlock { new Coefficients (secondOrderPassThrough<float>) };
    shareCoefficients (ironDcBlockIn, dcBlock);
    shareCoefficients (ironDcBlockOut, dcBlock);

    // The high shelf has no wide twin: only the high-pass and the DC blockers can run in double.
    shareCoefficients (ironHighPassWide, WideCoefficients::Ptr (new WideCoefficients (secondOrderPassThrough<double>)));

    const WideCoefficients::Ptr wideDcBlock { new WideCoefficients (secondOrderPassThrough<double>) };
    shareCoefficients (ironDcBlockInWide, wideDcBlock);
    shareCoefficients (ironDcBlockOutWide, wideDcBlock);
}

KorvaneAudioProcessor::~KorvaneAudioProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout KorvaneAudioProcessor::createParameterLayout()
{
    // Tone and character run 0..1 in steps of 0.0001 and show three decimals; the other floats use
    // the framework's default text. Drive defaults to 1 of 24, both switches to on, mix to 100 and
    // iron to 35.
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

void KorvaneAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    // A host that reports no block size still gets buffers of one sample, the least that prepare
    // and setSize receive here.
    const auto preparedBlockSize = juce::jmax (1, samplesPerBlock);

    // One channel per delay line: each channel has its own line, so DelayKernel always reads
    // channel 0 of it.
    const juce::dsp::ProcessSpec delaySpec { sampleRate, static_cast<juce::uint32> (preparedBlockSize), 1 };
    for (auto& line : dryDelay)
        line.prepare (delaySpec);

    // The tone filters' states are cleared before their design; the design writes coefficients
    // only, so the cleared state survives it.
    for (size_t ch = 0; ch < 2; ++ch)
    {
        toneLowShelf[ch].reset();
        toneHighShelf[ch].reset();
        tonePresence[ch].reset();
    }

    // Designs the tone filters at the new rate now, so the first block does not start from the
    // pass-through coefficients.
    updateFilters (sampleRate,
                   parameterValue (ParameterIds::tone, 0.5f),
                   parameterValue (ParameterIds::toneCustom, 0.0f) > 0.5f);

    // Builds the oversampler for the bus's channel count; this also sets the reported latency and
    // the dry lines' delay, and clears the lines.
    rebuildOversampler (getMainBusNumOutputChannels() <= 1 ? 1 : 2, preparedBlockSize);

    const auto rate = flooredRate (sampleRate);
    // Both smoothers use 20 ms; stepMixGains also smooths the makeup gain with
    // outputSmoothingCoeff.
    mixSmoothingCoeff = onePoleCoefficient (smoothingSeconds, rate);
    outputSmoothingCoeff = onePoleCoefficient (smoothingSeconds, rate);

    // Decided once from the host rate, not the oversampled one; designHighPass reads it every
    // block.
    ironHighPassesWideForRate = sampleRate > highestSinglePrecisionTransformerRate;

    // The smoothers start at their targets, so playback begins without a ramp from stale values;
    // mix 100 becomes 1.
    mixSmoothed = 0.01f * parameterValue (ParameterIds::mix, 100.0f);
    outputGainSmoothed = juce::Decibels::decibelsToGain (parameterValue (ParameterIds::output, 0.0f));

    // Clears the transformer's filters in both precisions and its envelope and hysteresis, so a
    // restart carries no state from before.
    for (size_t ch = 0; ch < 2; ++ch)
    {
        ironHighPass[ch].reset();
        ironHighShelf[ch].reset();
        ironDcBlockIn[ch].reset();
        ironDcBlockOut[ch].reset();
        ironHighPassWide[ch].reset();
        ironDcBlockInWide[ch].reset();
        ironDcBlockOutWide[ch].reset();
        ironHysteresis[ch] = 0.0f;
        ironEnvelope[ch] = 0.0f;
    }

    inputEnvelopeState = 0.0f;
    outputEnvelopeState = 0.0f;
    envelopeAttackCoeff = onePoleCoefficient (envelopeAttackSeconds, rate);
    envelopeReleaseCoeff = onePoleCoefficient (envelopeReleaseSeconds, rate);
    inputEnvelope.store (0.0f);
    outputEnvelope.store (0.0f);

    // The knee threshold is the ceiling scaled by clipKneeDb; samples whose magnitude passes it
    // take softClip's bend, up to the ceiling.
    clipCeilingLinear = juce::Decibels::decibelsToGain (clipCeilingDb);
    clipThresholdLinear = clipCeilingLinear * juce::Decibels::decibelsToGain (clipKneeDb);
    clipKneeSharpness = 8.0f;

    // Preallocates both copies at the prepared size, so the per-block setSize reuses this memory
    // for blocks up to that size.
    dryCopy.setSize (2, preparedBlockSize);
    wetCopy.setSize (2, preparedBlockSize);
}

void KorvaneAudioProcessor::releaseResources()
{
}

void KorvaneAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Denormals are flushed for the whole block, which keeps decaying filter and envelope tails
    // from slowing the loops.
    const juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();
    // Taken before the channel check below; on a buffer with no channels it still gives 1, which
    // is why that check must come before any channel is touched.
    const auto numChannels = activeChannelCount (buffer);

    if (numSamples == 0)
    {
        buffer.clear();
        return;
    }

    // A block without channels has nothing to process.
    if (buffer.getNumChannels() == 0)
        return;

    // Parameters are read once per block, except mix, which mixIntoBuffer reads per sample so
    // automation moves within a block.
    const auto trimGain = juce::Decibels::decibelsToGain (parameterValue (ParameterIds::inputTrim, 0.0f));
    // Kept in the processor because updateTransformerFilters and makeupForBlock read it later in
    // this block.
    currentDrive = parameterValue (ParameterIds::drive, 0.0f);
    const auto autoGainOn = parameterValue (ParameterIds::autoGain, 0.0f) > 0.5f;
    const auto character = parameterValue (ParameterIds::character, 0.5f);

    updateFilters (getSampleRate(),
                   parameterValue (ParameterIds::tone, 0.5f),
                   parameterValue (ParameterIds::toneCustom, 0.0f) > 0.5f);

    // The trim is applied in place, so both copies below, and with them the dry meter and the
    // input envelope, see the trimmed input.
    for (int ch = 0; ch < numChannels; ++ch)
        juce::FloatVectorOperations::multiply (buffer.getWritePointer (ch), trimGain, numSamples);

    // keepExistingContent false, clearExtraSpace false, avoidReallocating true: the copy then
    // overwrites every sample of each active channel.
    dryCopy.setSize (numChannels, numSamples, false, false, true);
    for (int ch = 0; ch < numChannels; ++ch)
        dryCopy.copyFrom (ch, 0, buffer, ch, 0, numSamples);

    wetCopy.setSize (numChannels, numSamples, false, false, true);
    for (int ch = 0; ch < numChannels; ++ch)
        wetCopy.copyFrom (ch, 0, buffer, ch, 0, numSamples);

    if (numChannels == 2)
        processChannels<StereoLanes> (buffer, numSamples, autoGainOn, character);
    else
        processChannels<MonoLanes> (buffer, numSamples, autoGainOn, character);

    // Channels beyond the one or two processed are silenced, so a wider buffer never passes
    // unprocessed input.
    for (int ch = numChannels; ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, numSamples);
}

// Nothing else runs: the level values stay as the last processed block left them, as they do whenever
// the host stops processing, and the few samples in flight at a switch leave as the dry path holds them.
void KorvaneAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) noexcept
{
    const auto numSamples = buffer.getNumSamples();

    if (numSamples == 0 || buffer.getNumChannels() == 0)
        return;

    const auto numChannels = activeChannelCount (buffer);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* samples = buffer.getWritePointer (ch);
        // The same lines and positions as mixIntoBuffer's dry path, so the dry signal runs on
        // continuously across a bypass switch.
        DelayKernel delay (dryDelay[static_cast<size_t> (ch)], 0);

        for (int i = 0; i < numSamples; ++i)
            samples[i] = delay.processSample (samples[i]);

        // Writes the positions back so the next block, bypassed or not, continues this delay.
        delay.store();
    }

    for (int ch = numChannels; ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, numSamples);
}

template <typename LaneType>
void KorvaneAudioProcessor::processChannels (juce::AudioBuffer<float>& buffer, int numSamples, bool autoGainOn, float character)
{
    constexpr auto numChannels = static_cast<int> (LaneType::count);
    auto* const* wet = wetCopy.getArrayOfWritePointers();

    SquareSums<LaneType> drySums;
    // The low shelf runs at the host rate, and its tap collects its input, the trimmed dry signal,
    // for the input RMS.
    runCascade<LaneType> (std::array<FilterPair*, 1> { &toneLowShelf }, wet, numSamples,
                          [&drySums] (auto input, auto) { drySums.add (input); });

    const auto dryRms = drySums.largestRms (numSamples);
    // Input meter: RMS of the trimmed signal and peak of dryCopy, which holds the same trimmed
    // signal.
    updateMeter ({ inputRmsState, inPeakHoldVal, inPeakHoldCnt, inputRmsLevel, inputPeakLevel },
                 dryRms, largestMagnitude (dryCopy, numChannels, numSamples), numSamples);

    // Rebuilding changes the latency and clears the dry lines; it happens here only when no
    // oversampler exists or its channel count differs from the active one.
    if (oversampler == nullptr || oversamplerChannels != numChannels)
        rebuildOversampler (numChannels, juce::jmax (numSamples, getBlockSize()));

    const auto iron = parameterValue (ParameterIds::iron, 0.0f);
    processOversampled (numChannels, numSamples, iron, currentDrive, character);

    SquareSums<LaneType> wetSums;
    // Presence then high shelf on the downsampled wet signal; the tap collects the final wet
    // output for the auto gain.
    runCascade<LaneType> (std::array<FilterPair*, 2> { &tonePresence, &toneHighShelf }, wet, numSamples,
                          [&wetSums] (auto, auto output) { wetSums.add (output); });

    // This block's dry and wet RMS steer the auto gain, which therefore moves once per block.
    const auto makeupDb = makeupForBlock (dryRms, wetSums.largestRms (numSamples), numSamples, currentDrive, iron, autoGainOn);

    mixIntoBuffer (buffer, numChannels, numSamples, makeupDb);

    // The output RMS comes from runEnvelopes' pass over the mixed buffer, so the output meter and
    // the envelopes share one loop.
    const auto outputRms = runEnvelopes<LaneType> (buffer, numSamples);
    updateMeter ({ outputRmsState, outPeakHoldVal, outPeakHoldCnt, outputRmsLevel, outputPeakLevel },
                 outputRms, largestMagnitude (buffer, numChannels, numSamples), numSamples);
}

// A null raw value means the id names no parameter and the fallback is returned; every id this
// file passes is in the layout.
float KorvaneAudioProcessor::parameterValue (const char* id, float fallback) const noexcept
{
    if (auto* value = apvts.getRawParameterValue (id))
        return value->load();

    return fallback;
}

// Example: a mono output bus with a stereo buffer gives 1, a stereo bus with a stereo buffer gives
// 2; never more than 2, so only one- and two-lane paths exist.
int KorvaneAudioProcessor::activeChannelCount (const juce::AudioBuffer<float>& buffer) const noexcept
{
    return juce::jmin (getMainBusNumOutputChannels(), buffer.getNumChannels()) >= 2 ? 2 : 1;
}

template <typename Sample>
void KorvaneAudioProcessor::shareCoefficients (std::array<juce::dsp::IIR::Filter<Sample>, 2>& pair,
                                               const typename juce::dsp::IIR::Coefficients<Sample>::Ptr& coefficients)
{
    // Resetting each filter clears its state, so the pair starts silent with the new coefficients.
    for (auto& filter : pair)
    {
        filter.coefficients = coefficients;
        filter.reset();
    }
}

void KorvaneAudioProcessor::updateFilters (double sampleRate, float tone, bool toneCustom)
{
    // A stage keeps its own frequency where that lies below the Nyquist frequency and its design holds
    // up there; otherwise, at rates up to 16 kHz, it moves to the ceiling. A design at or above the
    // Nyquist frequency can pass the stability test and still act across the whole band.
    const auto design = [sampleRate, tone, toneCustom] (Coefficients& target, const ToneStage& stage, auto make)
    {
        // Example: tone 0.487 with custom on gives the high shelf -12 + 24 * 0.487 = -0.312 dB.
        const auto gain = (toneCustom ? stage.custom : stage.plain).gainFactor (tone);
        const auto belowNyquist = static_cast<double> (stage.frequency) < 0.5 * sampleRate;

        // Example: at 16 kHz the 8 kHz high shelf is not below the Nyquist frequency of 8000, so
        // it is designed only at 0.9 * 8000 = 7200 Hz.
        if (belowNyquist)
            target = make (sampleRate, stage.frequency, stage.q, gain);

        if (! belowNyquist || ! isSoundInSinglePrecision (target))
            target = make (sampleRate, juce::jmin (stage.frequency, frequencyCeiling (sampleRate)), stage.q, gain);
    };

    // Writing into the first filter's coefficients redesigns both filters of the pair, which share
    // the object.
    design (*toneLowShelf[0].coefficients, lowShelfStage, Cookbook::makeLowShelf);
    design (*toneHighShelf[0].coefficients, highShelfStage, Cookbook::makeHighShelf);
    design (*tonePresence[0].coefficients, presenceStage, Cookbook::makePeakFilter);
}

void KorvaneAudioProcessor::updateTransformerFilters (double sampleRate, float iron)
{
    // Iron 0..100 and drive 0..24 both map to 0..1; example iron 35 and drive 12 give 0.35 and
    // 0.5.
    const auto ironN = juce::jlimit (0.0f, 1.0f, iron * 0.01f);
    const auto driveN = juce::jlimit (0.0f, 1.0f, currentDrive / 24.0f);
    const auto maxFrequency = frequencyCeiling (sampleRate);
    const auto clampFrequency = [maxFrequency] (float frequency)
    {
        // 5 Hz is the floor so a design never nears 0 Hz; above, the ceiling of the given rate
        // applies.
        return frequency < 5.0f ? 5.0f : juce::jmin (frequency, maxFrequency);
    };

    // Example: ironN 0.35 and driveN 0.5 give -(0.1 + 0.385 + 0.25) = -0.735 dB at the high shelf.
    const auto shelfDb = -((0.1f + 1.1f * ironN) + 0.5f * driveN);

    // At iron 35 the corner is 18 + 3.5 = 21.5 Hz with Q 0.7765, designed at the oversampled rate;
    // the returned flag picks the precision transformLanes runs.
    ironHighPassRunsWide = designHighPass ({ ironHighPass, ironHighPassWide }, ironHighPassesWideForRate, sampleRate,
                                           clampFrequency (18.0f + 10.0f * ironN), 0.71f + 0.19f * ironN);
    *ironHighShelf[0].coefficients = Cookbook::makeHighShelf (sampleRate, clampFrequency (18000.0f + 7000.0f * ironN),
                                                              0.7f, juce::Decibels::decibelsToGain (shelfDb));
    // One design serves both DC blockers through their shared coefficients: 7 Hz unless the
    // ceiling is lower.
    ironDcBlockRunsWide = designHighPass ({ ironDcBlockIn, ironDcBlockInWide }, ironHighPassesWideForRate, sampleRate,
                                          juce::jmin (7.0f, maxFrequency), 0.707f);
}

void KorvaneAudioProcessor::rebuildOversampler (int numChannels, int maxBlockSize)
{
    // The second argument is the number of 2x stages, so one stage gives 2x oversampling, with
    // half-band polyphase IIR filters at maximum quality and a latency that need not be whole
    // samples.
    oversampler = std::make_unique<juce::dsp::Oversampling<float>> (
        static_cast<size_t> (numChannels), 1,
        juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
    // The oversampler's buffers hold maxBlockSize samples; processOversampled never hands it a
    // longer segment.
    oversampler->initProcessing (static_cast<size_t> (maxBlockSize));
    oversampler->reset();
    oversamplerBlockSize = maxBlockSize;
    oversamplerChannels = numChannels;

    // The latency is cast to whole samples for the host and the dry lines, and the dry delay is
    // capped at maxDryDelaySamples.
    oversamplerLatency = static_cast<int> (oversampler->getLatencyInSamples());
    setLatencySamples (oversamplerLatency);

    for (auto& line : dryDelay)
    {
        // Clearing the lines drops the dry samples in flight, whose delay no longer matches.
        line.reset();
        line.setDelay (static_cast<float> (juce::jmin (oversamplerLatency, maxDryDelaySamples)));
    }
}

void KorvaneAudioProcessor::processOversampled (int numChannels, int numSamples, float iron, float drive, float character)
{
    // The factor is 2 with one stage, so 48 kHz host audio is transformed at 96 kHz.
    const auto oversampledRate = static_cast<double> (oversampler->getOversamplingFactor()) * getSampleRate();
    // Redesigns the transformer filters every block at the oversampled rate, from the iron given
    // and the drive processBlock stored.
    updateTransformerFilters (oversampledRate, iron);
    const auto stageIron = parameterValue (ParameterIds::iron, 0.0f);

    // A host block longer than the oversampler's buffers goes through in segments rather than
    // overrunning them; every stage in here carries its state across, so the segments join up to the
    // filters' snapping of tiny states to zero, which now also happens at each segment's end.
    Block wet { wetCopy.getArrayOfWritePointers(), static_cast<size_t> (numChannels), static_cast<size_t> (numSamples) };
    const auto segmentLength = static_cast<size_t> (oversamplerBlockSize);

    // Example: with an oversamplerBlockSize of 512, a 1200-sample block goes through as 512, 512
    // and 176.
    for (size_t start = 0; start < wet.getNumSamples(); start += segmentLength)
    {
        auto segment = wet.getSubBlock (start, juce::jmin (segmentLength, wet.getNumSamples() - start));
        // Returns a block twice the segment's length, held in the oversampler's own buffers.
        auto oversampled = oversampler->processSamplesUp (segment);
        const auto oversampledChannels = juce::jmin (numChannels, static_cast<int> (oversampled.getNumChannels()));

        // Transformer before drive, both on the oversampled block.
        processTransformer (oversampled, oversampledChannels, oversampledRate, stageIron);
        processDrive (oversampled, oversampledChannels, drive, character);

        // Writes the filtered, decimated result back into the segment, that is into wetCopy.
        oversampler->processSamplesDown (segment);
    }
}

void KorvaneAudioProcessor::processTransformer (Block& block, int numChannels, double oversampledRate, float iron)
{
    const auto ironN = juce::jlimit (0.0f, 1.0f, iron * 0.01f);
    const auto hysteresisSeconds = (3.0f + 9.0f * ironN) * 0.001f;
    // Example: iron 35 gives 3 + 3.15 = 6.15 ms; at 96 kHz the coefficient is exp(-1 / 590.4),
    // about 0.99831.
    const auto hysteresisCoeff = std::exp (-1.0f / static_cast<float> (static_cast<double> (hysteresisSeconds) * oversampledRate));

    TransformerLaw law;
    // Example for iron 35: slope 1.2425, plain share 0.07, biased share 0.93 and hysteresis depth
    // 0.0875.
    law.slope = 1.05f + 0.550000072f * ironN;
    law.plainShare = 0.2f * ironN;
    law.biasedShare = 1.0f - law.plainShare;
    law.hysteresisDepth = 0.25f * ironN;
    law.hysteresisCoeff = hysteresisCoeff;
    law.hysteresisInput = 1.0f - hysteresisCoeff;
    // A 2 ms attack and 50 ms release, as one-pole coefficients at the oversampled rate.
    law.envelopeAttack = 1.0 - std::exp (-1.0 / (0.002 * oversampledRate));
    law.envelopeRelease = 1.0 - std::exp (-1.0 / (0.05 * oversampledRate));

    // Unused slots stay null; mono reads only channels[0].
    std::array<float*, 2> channels {};
    for (size_t ch = 0; ch < static_cast<size_t> (numChannels); ++ch)
        channels[ch] = block.getChannelPointer (ch);

    const auto numSamples = static_cast<int> (block.getNumSamples());

    if (numChannels == 2)
        transformLanes<StereoLanes> (channels.data(), numSamples, law);
    else
        transformLanes<MonoLanes> (channels.data(), numSamples, law);
}

template <typename LaneType>
void KorvaneAudioProcessor::transformLanes (float* const* channels, int numSamples, const TransformerLaw& law)
{
    using Narrow = NarrowStage<LaneType>;
    using Wide = WideStage<LaneType>;

    // Four instantiations fix each loop's precision at compile time; one flag covers both DC
    // blockers because they share one design.
    if (ironDcBlockRunsWide && ironHighPassRunsWide)
        transformStages<LaneType, Wide, Wide> (channels, numSamples, law);
    else if (ironDcBlockRunsWide)
        transformStages<LaneType, Wide, Narrow> (channels, numSamples, law);
    else if (ironHighPassRunsWide)
        transformStages<LaneType, Narrow, Wide> (channels, numSamples, law);
    else
        transformStages<LaneType, Narrow, Narrow> (channels, numSamples, law);
}

template <typename LaneType, typename DcBlockStage, typename HighPassStage>
void KorvaneAudioProcessor::transformStages (float* const* channels, int numSamples, const TransformerLaw& law)
{
    using Float = typename LaneType::Float;

    // Constructing each stage loads that filter's state; all four are stored back at the end.
    DcBlockStage dcBlockIn (ironDcBlockIn, ironDcBlockInWide);
    HighPassStage highPass (ironHighPass, ironHighPassWide);
    NarrowStage<LaneType> highShelf (ironHighShelf);
    DcBlockStage dcBlockOut (ironDcBlockOut, ironDcBlockOutWide);

    // Envelope and hysteresis persist per channel in members, one lane each; unused vector lanes
    // start at zero.
    Float envelope {};
    Float hysteresis {};
    for (size_t lane = 0; lane < LaneType::count; ++lane)
    {
        Lanes::set (envelope, lane, ironEnvelope[lane]);
        Lanes::set (hysteresis, lane, ironHysteresis[lane]);
    }

    // Held in locals: the law's fields could alias the samples the loops write, and would be reloaded.
    const auto attack = LaneType::splat (law.envelopeAttack);
    const auto release = LaneType::splat (law.envelopeRelease);
    const auto slope = LaneType::splat (law.slope);
    const auto plainShare = LaneType::splat (law.plainShare);
    const auto biasedShare = LaneType::splat (law.biasedShare);
    const auto hysteresisDepth = LaneType::splat (law.hysteresisDepth);
    const auto hysteresisCoeff = LaneType::splat (law.hysteresisCoeff);
    const auto hysteresisInput = LaneType::splat (law.hysteresisInput);

    // The filters, the envelope and the hysteresis are serial recurrences; they run together over a
    // short stretch of samples, then the stretch's tangents are taken together in vectors, then the
    // output filter runs. Each stretch's first pass shares its loop with the previous stretch's
    // output filter, so that those recurrences overlap too.
    constexpr int stretch = 64;
    constexpr auto stretchValues = static_cast<size_t> (stretch) * LaneType::count;

    struct Stretch
    {
        float biased[stretchValues];
        float bias[stretchValues];
        float plain[stretchValues];
        int start = 0;
        int count = 0;
    };

    const auto shapeSample = [&] (Stretch& s, int i)
    {
        // DC block, high-pass and high shelf in that order, on the sample read from the channel
        // before finishSample overwrites it.
        const auto x = highShelf.processSample (highPass.processSample (dcBlockIn.processSample (LaneType::gather (channels, s.start + i))));
        const auto magnitude = LaneType::magnitude (x);
        const auto envelopeWide = LaneType::widen (envelope);
        // Attack where the magnitude exceeds the envelope, release otherwise; the step is taken in
        // double and rounded back to float.
        const auto factor = LaneType::choose (magnitude, envelope, attack, release);
        envelope = LaneType::narrow (envelopeWide + factor * LaneType::widen (magnitude - envelope));
        // A one-pole low-pass of x whose coefficients sum to 1, so a constant input passes at
        // unity.
        hysteresis = hysteresisCoeff * hysteresis + hysteresisInput * x;

        // The hysteresis offset, deepened by up to half again as the envelope nears 1.
        const auto m = (hysteresis * hysteresisDepth) * (1.0f + 0.5f * envelope);
        // Three tanh arguments, kept until the stretch's vector tanh pass: slope(x + m), slope m
        // and slope x.
        LaneType::write (s.biased, i, slope * (x + m));
        LaneType::write (s.bias, i, slope * m);
        LaneType::write (s.plain, i, slope * x);
    };

    const auto finishSample = [&] (const Stretch& s, int i)
    {
        // tanh(slope(x + m)) - tanh(slope m) is zero where x is zero, so the offset bends the
        // curve without adding a constant; the plain share blends in the unbiased curve.
        const auto shaped = biasedShare * (LaneType::read (s.biased, i) - LaneType::read (s.bias, i))
                          + plainShare * LaneType::read (s.plain, i);
        // Clamped to -1..1 before the output DC blocker, then written back at the index
        // shapeSample read.
        LaneType::scatter (channels, s.start + i, dcBlockOut.processSample (LaneType::limit (shaped)));
    };

    // Two buffers alternate through index ^= 1: while a stretch is shaped into one, the other
    // holds the previous stretch awaiting its output stage, so neither is overwritten before it is
    // finished.
    std::array<Stretch, 2> stretches;
    const Stretch* pending = nullptr;

    for (int start = 0, index = 0; start < numSamples; start += stretch, index ^= 1)
    {
        auto& next = stretches[static_cast<size_t> (index)];
        next.start = start;
        next.count = juce::jmin (stretch, numSamples - start);

        // The first stretch has nothing pending; a pendingCount of 0 leaves only the shaping loop.
        const auto pendingCount = pending != nullptr ? pending->count : 0;
        // Stretches are 64 samples except the last, so shared is 64 but for a short last stretch,
        // whose remaining pending samples go to the third loop.
        const auto shared = juce::jmin (next.count, pendingCount);
        int i = 0;

        // Each pending sample lies a stretch before the one shaped beside it, so finishSample
        // writes only samples that have already been read.
        for (; i < shared; ++i)
        {
            shapeSample (next, i);
            finishSample (*pending, i);
        }

        for (int j = i; j < next.count; ++j)
            shapeSample (next, j);

        for (int j = i; j < pendingCount; ++j)
            finishSample (*pending, j);

        const auto values = next.count * static_cast<int> (LaneType::count);
        // tanh over each array in place, count values per sample: 128 for a full stereo stretch.
        VectorTanh::apply (next.biased, values);
        VectorTanh::apply (next.bias, values);
        VectorTanh::apply (next.plain, values);
        pending = &next;
    }

    // The last stretch is still pending after the loop and finishes here; a block of zero samples
    // never enters the loop, leaving pending null.
    if (pending != nullptr)
        for (int i = 0; i < pending->count; ++i)
            finishSample (*pending, i);

    // Writes the lanes back, so the next block resumes the same envelope and hysteresis.
    for (size_t lane = 0; lane < LaneType::count; ++lane)
    {
        ironEnvelope[lane] = Lanes::get (envelope, lane);
        ironHysteresis[lane] = Lanes::get (hysteresis, lane);
    }

    // Store order does not matter: each stage writes only its own filters.
    dcBlockIn.store();
    highPass.store();
    highShelf.store();
    dcBlockOut.store();
}

void KorvaneAudioProcessor::processDrive (Block& block, int numChannels, float drive, float character)
{
    const auto driveN = juce::jlimit (0.0f, 1.0f, drive / 24.0f);
    // Example: drive 12 and character 0.5 give (9 + 3) * 0.5 + (3 + 3) = 12 dB, about 3.98 times,
    // and a slope of 1.2 + 0.5 * (3.5 - 1.2) = 2.35.
    const auto preGainDb = (9.0f + 6.0f * character) * driveN + (3.0f + 6.0f * character);
    const auto preGain = juce::Decibels::decibelsToGain (preGainDb);
    const auto slope = 1.2f + driveN * ((2.0f + 3.0f * character) - 1.2f);
    // The output is divided by the pre-gain, 0.251 in the example, and the jmax keeps this from
    // boosting where the pre-gain is below 1.
    const auto outputScale = 1.0f / juce::jmax (1.0f, preGain);

    for (size_t ch = 0; ch < static_cast<size_t> (numChannels); ++ch)
    {
        auto* samples = block.getChannelPointer (ch);
        const auto count = static_cast<int> (block.getNumSamples());

        for (int i = 0; i < count; ++i)
            samples[i] = (samples[i] * preGain) * slope;

        // The tanh runs over the whole channel in place, between the two scalar loops.
        VectorTanh::apply (samples, count);

        // The clamp bounds the tanh's output to -1..1 before scaling.
        for (int i = 0; i < count; ++i)
            samples[i] = juce::jlimit (-1.0f, 1.0f, samples[i]) * outputScale;
    }
}

float KorvaneAudioProcessor::autoGainTarget (float dryRms, float wetRms, float drive)
{
    // Up to drive 12 the ratio is 0.85 and the limit 8 dB. Example drive 14: ratio 0.85 + 0.0375 *
    // 2 = 0.925, limit 10 dB; drive 20: ratio 1.025, limit 13 dB; drive 24: ratio 1.05, limit 14
    // dB.
    auto ratio = 0.85f;
    auto maxDelta = 8.0f;

    if (drive > 16.0f)
    {
        ratio = juce::jlimit (0.85f, 1.1f, 1.0f + 0.00625f * (drive - 16.0f));
        maxDelta = 12.0f + 0.25f * (drive - 16.0f);
    }
    else if (drive > 12.0f)
    {
        ratio = juce::jlimit (0.85f, 1.1f, 0.85f + 0.0375f * (drive - 12.0f));
        maxDelta = (drive - 12.0f) + 8.0f;
    }

    maxDelta = juce::jlimit (8.0f, 14.0f, maxDelta);

    // Positive when the wet signal is quieter than the dry: dry -20 dB, wet -30 dB and drive 14
    // give 10 * 0.925 = 9.25 dB, within the 10 dB limit. A louder wet signal gives a negative
    // value, which becomes 0.
    const auto target = (LevelScale::toDb (dryRms) - LevelScale::toDb (wetRms)) * ratio;
    return target < 0.0f ? 0.0f : juce::jmin (target, maxDelta);
}

float KorvaneAudioProcessor::stepAutoGain (float delta, float target, int numSamples, float sampleRate)
{
    const auto rate = flooredRate (sampleRate);
    // Rises with the 0.3 s coefficient and falls with the 0.12 s one, applied once per call, that
    // is once per block.
    const auto coefficient = onePoleCoefficient (target > delta ? autoGainRiseSeconds : autoGainFallSeconds, rate);
    const auto smoothed = delta + (target - delta) * coefficient;
    // Example: 512 samples at 48 kHz allow 512 / 48000 * 7, about 0.075 dB per block either way.
    const auto maxStep = (static_cast<float> (numSamples) / rate) * autoGainMaxDbPerSecond;

    return smoothed < delta - maxStep ? delta - maxStep : juce::jmin (smoothed, delta + maxStep);
}

float KorvaneAudioProcessor::makeupForBlock (float dryRms, float wetRms, int numSamples, float drive, float iron, bool autoGainOn)
{
    const auto ironN = juce::jlimit (0.0f, 1.0f, iron * 0.01f);
    // The fixed makeup grows with drive and adds up to 0.8 dB at full iron.
    auto makeupDb = makeupPerDriveDb * drive + 0.8f * ironN;

    // The auto gain state steps every block even with auto gain off, so switching it on starts
    // from the delta already tracked.
    agcDeltaDbZ = stepAutoGain (agcDeltaDbZ, autoGainTarget (dryRms, wetRms, drive), numSamples,
                                static_cast<float> (getSampleRate()));

    // The delta is taken off the fixed makeup, never below 0 dB.
    if (autoGainOn)
        makeupDb = juce::jmax (makeupDb - agcDeltaDbZ, 0.0f);

    return makeupDb;
}

float KorvaneAudioProcessor::softClip (float y, float cap, float threshold, float sharpness) noexcept
{
    const auto magnitude = std::abs (y);

    if (magnitude > threshold)
    {
        // Above threshold the magnitude becomes threshold + (cap - threshold)(1 - exp(-sharpness *
        // excess)), approaching cap. Example threshold 0.8, cap 1, sharpness 8, magnitude 0.9: 0.8
        // + 0.2 * 0.551, about 0.910. The 1e-6 floor keeps a width where cap equals threshold.
        const auto bent = threshold + juce::jmax (cap - threshold, 1.0e-6f) * (1.0f - std::exp (-sharpness * (magnitude - threshold)));
        y = std::copysign (juce::jlimit (0.0f, cap, bent), y);
    }

    // Samples at or below threshold pass unchanged, within the cap.
    return juce::jlimit (-cap, cap, y);
}

bool KorvaneAudioProcessor::stepMixGains (float mixTarget, float outputTarget, float makeupDb) noexcept
{
    // The smoothed values before this step, to detect a step that changes nothing.
    const auto before = std::array<float, 3> { mixSmoothed, outputGainSmoothed, makeupGainSmoothed };
    auto cachesHeld = true;

    mixSmoothed += (mixTarget - mixSmoothed) * mixSmoothingCoeff;
    outputGainSmoothed += (outputTarget - outputGainSmoothed) * outputSmoothingCoeff;

    const auto angle = mixSmoothed * halfPi;
    // sin and cos are recomputed only when the angle's bits change, which stops once the mix
    // smoother settles.
    if (! sameBits (angle, lastMixAngle))
    {
        lastMixAngle = angle;
        lastMixSin = std::sin (angle);
        lastMixCos = std::cos (angle);
        cachesHeld = false;
    }

    // Makeup in dB scales with the wet gain's square: at mix 0.5, sin² is 0.5 and half the makeup
    // dB applies; at mix 0 none does.
    const auto mDb = (lastMixSin * lastMixSin) * makeupDb;
    if (! sameBits (mDb, lastMakeupDb))
    {
        lastMakeupDb = mDb;
        lastMakeupTarget = juce::Decibels::decibelsToGain (mDb);
        cachesHeld = false;
    }

    // The makeup gain smooths toward its target with the output smoother's coefficient.
    makeupGainSmoothed += (lastMakeupTarget - makeupGainSmoothed) * outputSmoothingCoeff;

    // True only where no cache was refreshed and no smoothed value changed its bits, that is where
    // every smoother has reached a float fixed point; another step with the same targets would
    // then change nothing either.
    return cachesHeld && sameBits (before[0], mixSmoothed) && sameBits (before[1], outputGainSmoothed)
           && sameBits (before[2], makeupGainSmoothed);
}

void KorvaneAudioProcessor::mixIntoBuffer (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples, float makeupDb)
{
    // The output target is read once per block, the mix target per sample.
    const auto outputTarget = juce::Decibels::decibelsToGain (parameterValue (ParameterIds::output, 0.0f));
    const auto* mixValue = apvts.getRawParameterValue (ParameterIds::mix);
    // Without a mix parameter the mix is fully wet.
    const auto readMixTarget = [mixValue] { return mixValue != nullptr ? mixValue->load() * 0.01f : 1.0f; };

    // Which samples reach the clip's knee follows the signal, so a branch on it per sample is
    // mispredicted often: the mix marks them, and only those take the knee's exponential afterwards.
    constexpr int chunk = 256;
    // Sized to one chunk, as at most every sample of a chunk is marked.
    std::array<int, chunk> kneeIndices;
    std::array<float, chunk> kneeInputs;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto* dry = dryCopy.getReadPointer (ch);
        const auto* wet = wetCopy.getReadPointer (ch);
        auto* out = buffer.getWritePointer (ch);
        // Channel 0 of this channel's own dry line; its positions go back to the line at store().
        DelayKernel delay (dryDelay[static_cast<size_t> (ch)], 0);

        for (int start = 0; start < numSamples; start += chunk)
        {
            const auto end = juce::jmin (numSamples, start + chunk);
            size_t numKnee = 0;

            for (int i = start; i < end;)
            {
                const auto mixTarget = readMixTarget();
                const auto settled = stepMixGains (mixTarget, outputTarget, makeupDb);
                // Dry at the cosine and wet at the sine: at mix 0.5 both are about 0.7071, equal
                // power.
                const auto dryGain = lastMixCos;
                const auto wetGain = lastMixSin;
                const auto makeupGain = makeupGainSmoothed;
                const auto outputGain = outputGainSmoothed;

                // A step that changed no gain leaves every later step unchanged too, while the
                // mix target holds: those samples need no recurrence, only their own arithmetic.
                do
                {
                    const auto delayedDry = delay.processSample (dry[i]);
                    // The delayed dry plus the wet times makeup, all times the output gain.
                    const auto y = (dryGain * delayedDry + (wet[i] * makeupGain) * wetGain) * outputGain;
                    // Hard limit first; marked samples get softClip's value over this afterwards.
                    out[i] = juce::jlimit (-clipCeilingLinear, clipCeilingLinear, y);
                    // The slot is written for every sample but kept only where the count advances,
                    // so a sample below threshold is overwritten by the next one without a branch.
                    kneeIndices[numKnee] = i;
                    kneeInputs[numKnee] = y;
                    numKnee += std::abs (y) > clipThresholdLinear ? size_t { 1 } : size_t { 0 };
                    // After each sample the inner loop goes on only while the last step changed
                    // nothing and the mix target's bits hold; otherwise the outer loop steps the
                    // gains again.
                    ++i;
                }
                while (settled && i < end && sameBits (readMixTarget(), mixTarget));
            }

            // The knee pass over the chunk's marked samples, in the order they were marked.
            for (size_t k = 0; k < numKnee; ++k)
                out[kneeIndices[k]] = softClip (kneeInputs[k], clipCeilingLinear, clipThresholdLinear, clipKneeSharpness);
        }

        // Writes the line's positions back after all chunks, so the next block, bypassed or not,
        // continues the same delay.
        delay.store();
    }
}

// Peak magnitude over the active channels only.
float KorvaneAudioProcessor::largestMagnitude (const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples)
{
    auto largest = 0.0f;
    for (int ch = 0; ch < numChannels; ++ch)
        largest = juce::jmax (largest, buffer.getMagnitude (ch, 0, numSamples));
    return largest;
}

void KorvaneAudioProcessor::updateMeter (MeterSide side, float rms, float peak, int numSamples)
{
    const auto rate = flooredRate (getSampleRate());
    // Both values go onto the 0..1 meter scale before smoothing, so the meters smooth in dB.
    const auto scaledRms = LevelScale::toMeter (rms);
    const auto scaledPeak = LevelScale::toMeter (peak);

    // The coefficient for 5 ms rising or 120 ms falling is applied once per call.
    const auto rmsCoeff = onePoleCoefficient (scaledRms > side.rmsState ? meterRmsRiseSeconds : meterRmsFallSeconds, rate);
    side.rmsState = side.rmsState + rmsCoeff * (scaledRms - side.rmsState);

    // A peak at or above the held one resets the hold to 0.25 s in samples, 12000 at 48 kHz.
    if (scaledPeak >= side.peakHoldVal)
    {
        side.peakHoldVal = scaledPeak;
        side.peakHoldCnt = static_cast<int> (std::lround (meterPeakHoldSeconds * static_cast<double> (static_cast<float> (getSampleRate()))));
    }
    else if (side.peakHoldCnt > 0)
    {
        // The hold counts down by block lengths and may pass below zero; once at or below zero the
        // held value decays.
        side.peakHoldCnt -= numSamples;
    }
    else
    {
        // Decays toward the current peak with the 50 ms coefficient, once per block, until a peak
        // reaches it again.
        side.peakHoldVal = side.peakHoldVal + onePoleCoefficient (meterPeakFallSeconds, rate) * (scaledPeak - side.peakHoldVal);
    }

    // Published on the same scale the editor draws with.
    side.rmsLevel.store (side.rmsState);
    side.peakLevel.store (side.peakHoldVal);
}

template <typename LaneType>
float KorvaneAudioProcessor::runEnvelopes (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    // Attack where the envelope is below the magnitude, release otherwise, with the coefficients
    // prepareToPlay set at the host rate.
    const auto follow = [this] (float& envelope, float magnitude)
    {
        envelope = envelope + (envelope < magnitude ? envelopeAttackCoeff : envelopeReleaseCoeff) * (magnitude - envelope);
    };

    // The output's sums of squares ride along, for the output meter.
    std::array<double, LaneType::count> outputSums {};

    for (int i = 0; i < numSamples; ++i)
    {
        auto inputMagnitude = 0.0f;
        auto outputMagnitude = 0.0f;

        // Each follower takes the larger channel's magnitude, so one envelope serves both
        // channels.
        for (size_t ch = 0; ch < LaneType::count; ++ch)
        {
            const auto output = buffer.getSample (static_cast<int> (ch), i);
            inputMagnitude = juce::jmax (inputMagnitude, std::abs (dryCopy.getSample (static_cast<int> (ch), i)));
            outputMagnitude = juce::jmax (outputMagnitude, std::abs (output));
            // Float square added into a double sum, as SquareSums does.
            outputSums[ch] += output * output;
        }

        follow (inputEnvelopeState, inputMagnitude);
        follow (outputEnvelopeState, outputMagnitude);
    }

    // Clamped to 0..1 only when published; within a block, samples above full scale can carry the
    // state past 1.
    inputEnvelopeState = juce::jlimit (0.0f, 1.0f, inputEnvelopeState);
    outputEnvelopeState = juce::jlimit (0.0f, 1.0f, outputEnvelopeState);
    inputEnvelope.store (inputEnvelopeState);
    outputEnvelope.store (outputEnvelopeState);

    auto largestRms = 0.0f;
    for (const auto sum : outputSums)
        largestRms = juce::jmax (largestRms, static_cast<float> (std::sqrt (sum / numSamples)));
    return largestRms;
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
    // The host owns the returned editor.
    return new KorvaneAudioProcessorEditor (*this);
}

bool KorvaneAudioProcessor::hasEditor() const
{
    return true;
}

int KorvaneAudioProcessor::getNumPrograms()
{
    // One program with an empty name; switching and renaming do nothing.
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

// Saves the parameter tree in the ValueTree binary format that setStateInformation reads back.
void KorvaneAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::MemoryOutputStream stream (destData, true);
    apvts.copyState().writeToStream (stream);
}

void KorvaneAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // A negative size reads as zero bytes; an invalid tree leaves every parameter as it was.
    auto tree = BoundedValueTreeReader::read (data, static_cast<size_t> (juce::jmax (0, sizeInBytes)));

    if (! tree.isValid())
        return;

    // Order matters: a child whose NaN value was removed still names its parameter, so the next
    // step adds no child for it and replaceState gives it its default.
    removeValuesThatAreNotNumbers (tree);
    addChildrenForUnnamedParameters (tree);
    apvts.replaceState (tree);
}

void KorvaneAudioProcessor::removeValuesThatAreNotNumbers (juce::ValueTree& tree)
{
    // A value that is not a number has no nearest legal value, and the framework would hand it to
    // the parameter as it is: such a parameter's child counts as one without a value, which sets
    // the default. Children that name no parameter are kept as they came.
    for (auto child : tree)
        if (apvts.getParameter (child[paramIdProperty].toString()) != nullptr
            && child.hasProperty (paramValueProperty)
            && std::isnan (static_cast<float> (child[paramValueProperty])))
            child.removeProperty (paramValueProperty, nullptr);
}

void KorvaneAudioProcessor::addChildrenForUnnamedParameters (juce::ValueTree& tree)
{
    // The framework resets a parameter that the restored tree does not name to its default; a
    // partial state must leave such parameters as they are, so each gets a child with its value.
    juce::StringArray ids;
    // Collects every parameter ID; parameters without one are skipped.
    for (auto* parameter : getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            ids.add (withId->paramID);

    // Sorted, so children for missing parameters are appended in a fixed order.
    std::sort (ids.begin(), ids.end());

    for (const auto& id : ids)
    {
        // A child naming the ID, with or without a value, counts as named and is left alone.
        if (tree.getChildWithProperty (paramIdProperty, id).isValid())
            continue;

        juce::ValueTree child { paramType };
        child.setProperty (paramIdProperty, id, nullptr);
        // The parameter's current value in its own range, as the tree stores it, so replaceState
        // sets it to what it already is.
        child.setProperty (paramValueProperty, static_cast<double> (apvts.getRawParameterValue (id)->load()), nullptr);
        tree.appendChild (child, nullptr);
    }
}

// Entry point the plugin wrapper calls to create the processor; the caller takes ownership.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new KorvaneAudioProcessor();
}
