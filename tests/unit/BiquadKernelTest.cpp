#include "BiquadKernel.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace
{
using Filter = juce::dsp::IIR::Filter<float>;
using Cookbook = juce::dsp::IIR::ArrayCoefficients<float>;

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
    juce::Random random (seed);
    std::vector<std::vector<float>> blocks;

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

bool sameBits (const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), sizeof (float) * a.size()) == 0;
}

void processWithJuce (Filter& filter, std::vector<float>& block)
{
    float* channel[] { block.data() };
    juce::dsp::AudioBlock<float> audio (channel, 1, block.size());
    filter.process (juce::dsp::ProcessContextReplacing<float> (audio));
}
} // namespace

// The fused loops must leave every sample and every filter state exactly as the filter's own block
// call would, in a scalar and in the two lanes of a stereo vector, block after block.
TEST (BiquadKernel, MatchesTheFrameworkFilterBitForBitAcrossBlocks)
{
    for (const auto& design : designs)
    {
        SCOPED_TRACE (design.name);
        const juce::dsp::IIR::Coefficients<float>::Ptr coefficients { new juce::dsp::IIR::Coefficients<float> (design.coefficients) };

        std::array<Filter, 2> reference { Filter (coefficients), Filter (coefficients) };
        Filter scalar (coefficients);
        std::array<Filter, 2> stereo { Filter (coefficients), Filter (coefficients) };

        const auto left = makeBlocks (1);
        const auto right = makeBlocks (2);

        for (size_t b = 0; b < left.size(); ++b)
        {
            auto expectedLeft = left[b];
            auto expectedRight = right[b];
            processWithJuce (reference[0], expectedLeft);
            processWithJuce (reference[1], expectedRight);

            auto scalarOut = left[b];
            BiquadKernel<float> scalarKernel;
            scalarKernel.load (scalar, 0);
            for (auto& sample : scalarOut)
                sample = scalarKernel.processSample (sample);
            scalarKernel.store (scalar, 0);

            auto stereoLeft = left[b];
            auto stereoRight = right[b];
            BiquadKernel<Lanes::Float4> stereoKernel;
            stereoKernel.load (stereo[0], 0);
            stereoKernel.load (stereo[1], 1);
            for (size_t i = 0; i < stereoLeft.size(); ++i)
            {
                const auto out = stereoKernel.processSample (Lanes::Float4 { stereoLeft[i], stereoRight[i], 0.0f, 0.0f });
                stereoLeft[i] = out[0];
                stereoRight[i] = out[1];
            }
            stereoKernel.store (stereo[0], 0);
            stereoKernel.store (stereo[1], 1);

            SCOPED_TRACE (b);
            EXPECT_TRUE (sameBits (scalarOut, expectedLeft));
            EXPECT_TRUE (sameBits (stereoLeft, expectedLeft));
            EXPECT_TRUE (sameBits (stereoRight, expectedRight));
        }
    }
}
