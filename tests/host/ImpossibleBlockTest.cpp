/*
 * Feeds the started stereo processor blocks that a host could never legally send. Each one must be
 * rejected with kInvalidArgument while its output buffers keep their fill value bit for bit. After
 * every rejected block, a well-formed block of the announced maximum length goes through the same
 * instance. That block must succeed and change its output, so one bad call cannot leave the
 * processor stuck.
 */
#include "HostTestSupport.h"

#include <algorithm>
#include <array>

// A host with an uninitialised block may send a negative length, or bus counts without the bus
// arrays to go with them. The component must refuse such a block with kInvalidArgument, touching
// no sample, and go on processing the legal blocks that follow.
namespace
{
constexpr double testSampleRate = 48000.0;
constexpr int announcedMaximum = 512;
constexpr int numChannels = 2;
// The fill value for output buffers. Any write by the processor shows up as a changed bit pattern.
constexpr float untouched = 0.25f;

// A full legal block: one input and one output bus of two channels at the announced maximum
// length. The member data points into this object's own arrays, so a StereoBlock must stay where
// it was built and not be copied.
struct StereoBlock
{
    std::array<std::vector<float>, numChannels> inputSamples, outputSamples;
    std::array<float*, numChannels> inputChannels {}, outputChannels {};
    Steinberg::Vst::AudioBusBuffers inputBus {}, outputBus {};
    Steinberg::Vst::ProcessData data {};

    StereoBlock()
    {
        for (size_t channel = 0; channel < numChannels; ++channel)
        {
            // Input is 0.5 and output starts at the fill value, so a processed legal block is
            // expected to overwrite that fill.
            inputSamples[channel].assign (announcedMaximum, 0.5f);
            outputSamples[channel].assign (announcedMaximum, untouched);
            inputChannels[channel] = inputSamples[channel].data();
            outputChannels[channel] = outputSamples[channel].data();
        }

        inputBus.numChannels = numChannels;
        inputBus.channelBuffers32 = inputChannels.data();
        outputBus.numChannels = numChannels;
        outputBus.channelBuffers32 = outputChannels.data();

        data.processMode = Steinberg::Vst::kRealtime;
        data.symbolicSampleSize = Steinberg::Vst::kSample32;
        data.numSamples = announcedMaximum;
        data.numInputs = 1;
        data.numOutputs = 1;
        data.inputs = &inputBus;
        data.outputs = &outputBus;
    }

    bool outputUntouched() const
    {
        // Compared by bits: every sample must still be the very value put there.
        return std::all_of (outputSamples.begin(), outputSamples.end(), [] (const std::vector<float>& samples)
        {
            return std::all_of (samples.begin(), samples.end(), [] (float sample)
            {
                return std::memcmp (&sample, &untouched, sizeof (float)) == 0;
            });
        });
    }
};

// One test case: a label for the failure trace and a function that breaks one field of a legal
// block. Captureless lambdas convert to this plain function pointer.
struct ImpossibleBlock
{
    const char* name;
    void (*spoil) (Steinberg::Vst::ProcessData&);
};
} // namespace

TEST (HostImpossibleBlock, IsRefusedWithoutTouchingASample)
{
    // Each case spoils one thing: a negative length, a bus count left at one with its array
    // pointer null, or a negative bus count.
    const std::vector<ImpossibleBlock> cases {
        { "length -1", [] (Steinberg::Vst::ProcessData& d) { d.numSamples = -1; } },
        { "length -512", [] (Steinberg::Vst::ProcessData& d) { d.numSamples = -announcedMaximum; } },
        { "length of the smallest int32", [] (Steinberg::Vst::ProcessData& d) { d.numSamples = std::numeric_limits<Steinberg::int32>::min(); } },
        { "one input bus, no input array", [] (Steinberg::Vst::ProcessData& d) { d.inputs = nullptr; } },
        { "one output bus, no output array", [] (Steinberg::Vst::ProcessData& d) { d.outputs = nullptr; } },
        { "neither bus array", [] (Steinberg::Vst::ProcessData& d) { d.inputs = d.outputs = nullptr; } },
        { "negative input bus count", [] (Steinberg::Vst::ProcessData& d) { d.numInputs = -1; } },
        { "negative output bus count", [] (Steinberg::Vst::ProcessData& d) { d.numOutputs = -1; } },
    };

    Vst3Instance instance (HostTestSupport::module());
    // Processing starts once for the whole loop, so every case and every recovery block runs on
    // the same instance.
    ASSERT_TRUE (HostTestSupport::startStereoProcessing (instance, testSampleRate, announcedMaximum));

    for (const auto& impossible : cases)
    {
        SCOPED_TRACE (impossible.name);
        // A fresh block per case, so nothing from the previous case's spoiling or processing
        // carries over.
        StereoBlock block;
        impossible.spoil (block.data);

        EXPECT_EQ (instance.getProcessor().process (block.data), Steinberg::kInvalidArgument);
        EXPECT_TRUE (block.outputUntouched());

        StereoBlock legal;
        EXPECT_EQ (instance.getProcessor().process (legal.data), Steinberg::kResultTrue);
        // The fill value must be gone, showing that the legal block was really processed after the
        // refusal.
        EXPECT_FALSE (legal.outputUntouched());
    }
}
