/*
 * Checks that BiquadKernel, loaded from a framework IIR filter's state, runs samples and stores
 * the state back exactly as the filter's own block processing would. The same noise blocks go
 * through reference filters, a scalar kernel and a two-lane vector kernel. Each kernel is rebuilt
 * per block, so state crosses blocks only through load and store into its own filter. Outputs are
 * compared bit for bit, in float with a four-lane vector and in double with a two-lane one.
 */
#include "BiquadKernel.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace
{
using Cookbook = juce::dsp::IIR::ArrayCoefficients<float>;
using WideCookbook = juce::dsp::IIR::ArrayCoefficients<double>;

// One filter to test: a label for failure traces and the six coefficients the framework's cookbook
// designs return, passed unchanged into a coefficients object.
struct DesignCase
{
    const char* name;
    std::array<float, 6> coefficients;
};

// The engine's kinds of filter, including a near-DC high pass whose state lingers near zero.
const std::vector<DesignCase> designs {
    { "low shelf", Cookbook::makeLowShelf (48000.0, 120.0f, 0.707f, 1.6f) },
    { "peak", Cookbook::makePeakFilter (48000.0, 3500.0f, 0.8f, 0.7f) },
    { "high shelf", Cookbook::makeHighShelf (96000.0, 25000.0f, 0.7f, 0.8f) },
    { "dc block", Cookbook::makeHighPass (96000.0, 7.0f, 0.707f) },
};

// Noise blocks of uneven lengths, with loud, tiny and silent stretches so that snapping matters.
std::vector<std::vector<float>> makeBlocks (int seed)
{
    // A fixed seed makes every run draw the same noise, and the two seeds used below give the two
    // channels different signals.
    juce::Random random (seed);
    std::vector<std::vector<float>> blocks;

    // Lengths 64, 333, 1, 200, 4096 and 97 make 4791 samples per channel. The one-sample block and
    // the silent 4096-sample block after a tiny one leave the state to decay toward zero over
    // whole block calls.
    for (const auto& [length, level] : { std::pair { 64, 0.5f }, std::pair { 333, 4.0f }, std::pair { 1, 0.3f },
                                        std::pair { 200, 1.0e-7f }, std::pair { 4096, 0.0f }, std::pair { 97, 0.9f } })
    {
        std::vector<float> block (static_cast<size_t> (length));
        for (auto& sample : block)
            sample = level * (2.0f * random.nextFloat() - 1.0f);
        blocks.push_back (std::move (block));
    }

    return blocks;
}

template <typename Sample>
bool sameBits (const std::vector<Sample>& a, const std::vector<Sample>& b)
{
    // Uses memcmp rather than == so that +0 and -0 count as different and two NaNs with the same
    // bits count as equal. The sizes are compared first, so memcmp never reads past the shorter
    // vector.
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), sizeof (Sample) * a.size()) == 0;
}

template <typename Sample>
void processWithJuce (juce::dsp::IIR::Filter<Sample>& filter, std::vector<Sample>& block)
{
    // Views the vector as a one-channel block, so the filter overwrites the samples in place and
    // advances its own state.
    Sample* channel[] { block.data() };
    juce::dsp::AudioBlock<Sample> audio (channel, 1, block.size());
    filter.process (juce::dsp::ProcessContextReplacing<Sample> (audio));
}

// The fused loops must leave every sample and every filter state exactly as the filter's own block
// call would, in a scalar and in the two lanes of a stereo vector, block after block.
template <typename Sample, typename StereoValue>
void expectKernelsMatchTheFramework (const std::array<Sample, 6>& design)
{
    using Filter = juce::dsp::IIR::Filter<Sample>;
    // One coefficients object is shared by all five filters, so any difference comes from the
    // processing and not from the design.
    const typename juce::dsp::IIR::Coefficients<Sample>::Ptr coefficients { new juce::dsp::IIR::Coefficients<Sample> (design) };

    // The reference filters run left and right through the framework. The scalar filter carries
    // the scalar kernel's left-channel state between blocks, and the stereo filters carry the two
    // lanes' state.
    std::array<Filter, 2> reference { Filter (coefficients), Filter (coefficients) };
    Filter scalar (coefficients);
    std::array<Filter, 2> stereo { Filter (coefficients), Filter (coefficients) };

    const auto widen = [] (const std::vector<float>& block) { return std::vector<Sample> (block.begin(), block.end()); };
    const auto left = makeBlocks (1);
    const auto right = makeBlocks (2);

    for (size_t b = 0; b < left.size(); ++b)
    {
        auto expectedLeft = widen (left[b]);
        auto expectedRight = widen (right[b]);
        processWithJuce (reference[0], expectedLeft);
        processWithJuce (reference[1], expectedRight);

        auto scalarOut = widen (left[b]);
        // A fresh kernel for each block: load copies the filter's state into lane 0 and store
        // writes it back afterwards, so the next block matches only if both round trips are exact.
        BiquadKernel<Sample> scalarKernel;
        scalarKernel.load (scalar, 0);
        for (auto& sample : scalarOut)
            sample = scalarKernel.processSample (sample);
        scalarKernel.store (scalar, 0);

        auto stereoLeft = widen (left[b]);
        auto stereoRight = widen (right[b]);
        BiquadKernel<StereoValue> stereoKernel;
        stereoKernel.load (stereo[0], 0);
        stereoKernel.load (stereo[1], 1);
        for (size_t i = 0; i < stereoLeft.size(); ++i)
        {
            // Lanes past the second stay zero in the wider vector; only lanes 0 and 1 are read
            // back.
            StereoValue in {};
            Lanes::set (in, 0, stereoLeft[i]);
            Lanes::set (in, 1, stereoRight[i]);
            const auto out = stereoKernel.processSample (in);
            stereoLeft[i] = Lanes::get (out, 0);
            stereoRight[i] = Lanes::get (out, 1);
        }
        stereoKernel.store (stereo[0], 0);
        stereoKernel.store (stereo[1], 1);

        // Though set after processing, the trace still labels the failures below with the block's
        // index.
        SCOPED_TRACE (b);
        EXPECT_TRUE (sameBits (scalarOut, expectedLeft));
        EXPECT_TRUE (sameBits (stereoLeft, expectedLeft));
        EXPECT_TRUE (sameBits (stereoRight, expectedRight));
    }
}
} // namespace

TEST (BiquadKernel, MatchesTheFrameworkFilterBitForBitAcrossBlocks)
{
    for (const auto& design : designs)
    {
        SCOPED_TRACE (design.name);
        // Float runs on a four-lane vector, of which the test fills and checks two lanes.
        expectKernelsMatchTheFramework<float, Lanes::Float4> (design.coefficients);
    }
}

// The transformer's high-passes as they run in double precision at high rates.
TEST (BiquadKernel, MatchesTheFrameworkFilterInDoublePrecisionToo)
{
    // Cutoffs of 7 Hz and 18 Hz at 384 kHz and 352.8 kHz; the float noise is widened to double, so
    // every path starts from the same values.
    for (const auto& design : { WideCookbook::makeHighPass (384000.0, 7.0, 0.707), WideCookbook::makeHighPass (352800.0, 18.0, 0.71) })
        expectKernelsMatchTheFramework<double, Lanes::Double2> (design);
}
