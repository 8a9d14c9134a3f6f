#include "DelayKernel.h"

#include <gtest/gtest.h>

#include <vector>

// The kernel must hand out every sample the line's own push and pop would, and leave the line's
// positions where they would be, across blocks whose lengths wrap the ring at different points.
TEST (DelayKernel, MatchesTheFrameworkDelayLineAcrossBlocks)
{
    constexpr int capacity = 40;
    const juce::dsp::ProcessSpec spec { 48000.0, 64, 1 };

    for (const auto delay : { 0, 1, 7, capacity })
    {
        SCOPED_TRACE (delay);
        DelayKernel::Line reference (capacity);
        DelayKernel::Line fused (capacity);
        for (auto* line : { &reference, &fused })
        {
            line->prepare (spec);
            line->setDelay (static_cast<float> (delay));
        }

        juce::Random random (delay);
        for (const auto length : { 5, 64, 1, 41, 97, 3 })
        {
            std::vector<float> expected, actual;
            DelayKernel kernel (fused, 0);

            for (int i = 0; i < length; ++i)
            {
                const auto input = random.nextFloat();
                reference.pushSample (0, input);
                expected.push_back (reference.popSample (0));
                actual.push_back (kernel.processSample (input));
            }

            kernel.store();
            EXPECT_EQ (actual, expected);
        }

        // Once stored, the line itself must carry on in step with the reference.
        for (int i = 0; i < 2 * capacity; ++i)
        {
            reference.pushSample (0, static_cast<float> (i));
            fused.pushSample (0, static_cast<float> (i));
            EXPECT_EQ (fused.popSample (0), reference.popSample (0));
        }
    }
}
