#include "HostTestSupport.h"

#include "DemoSignal.h"

// Some hosts send blocks longer than the maximum they announced in setupProcessing. The plug-in
// must then sound exactly as if the host had cut each block into legal ones.
namespace
{
constexpr double testSampleRate = 48000.0;
constexpr int announcedMaximum = 512;
constexpr int numChannels = 2;
using HostTestSupport::driveId;

/** One host-side change of one parameter at one sample of a block. */
struct Change
{
    int block;
    int offset;
    double value;
};

// The smallest parameter-change list a host hands over: one queue of one point, or none.
class OneChange final : public Steinberg::Vst::IParameterChanges, public Steinberg::Vst::IParamValueQueue
{
public:
    OneChange (Steinberg::Vst::ParamID idIn, int offsetIn, double valueIn) : id (idIn), offset (offsetIn), value (valueIn) {}
    virtual ~OneChange() = default;

    Steinberg::int32 PLUGIN_API getParameterCount() override { return 1; }
    IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) override { return index == 0 ? this : nullptr; }
    IParamValueQueue* PLUGIN_API addParameterData (const Steinberg::Vst::ParamID&, Steinberg::int32&) override { return nullptr; }

    Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    Steinberg::int32 PLUGIN_API getPointCount() override { return 1; }

    Steinberg::tresult PLUGIN_API getPoint (Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                            Steinberg::Vst::ParamValue& pointValue) override
    {
        if (index != 0)
            return Steinberg::kResultFalse;

        sampleOffset = offset;
        pointValue = value;
        return Steinberg::kResultTrue;
    }

    Steinberg::tresult PLUGIN_API addPoint (Steinberg::int32, Steinberg::Vst::ParamValue, Steinberg::int32&) override
    {
        return Steinberg::kResultFalse;
    }

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID, void** object) override
    {
        *object = nullptr;
        return Steinberg::kNoInterface;
    }

    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    Steinberg::Vst::ParamID id;
    int offset;
    double value;
};

// Plays the input through a fresh stereo instance that was told blocks never exceed
// announcedMaximum, in the host blocks given, with the drive changes given.
juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input, const std::vector<int>& blocks,
                                 const std::vector<Change>& changes)
{
    Vst3Instance instance (HostTestSupport::module());
    auto& processor = instance.getProcessor();

    if (! HostTestSupport::startStereoProcessing (instance, testSampleRate, announcedMaximum))
        return {};

    juce::AudioBuffer<float> source (input);
    juce::AudioBuffer<float> output (numChannels, input.getNumSamples());
    int start = 0;

    for (size_t block = 0; block < blocks.size(); ++block)
    {
        std::array<float*, numChannels> inputChannels {}, outputChannels {};

        for (int channel = 0; channel < numChannels; ++channel)
        {
            inputChannels[static_cast<size_t> (channel)] = source.getWritePointer (channel, start);
            outputChannels[static_cast<size_t> (channel)] = output.getWritePointer (channel, start);
        }

        Steinberg::Vst::AudioBusBuffers inputBus {}, outputBus {};
        inputBus.numChannels = numChannels;
        inputBus.channelBuffers32 = inputChannels.data();
        outputBus.numChannels = numChannels;
        outputBus.channelBuffers32 = outputChannels.data();

        std::optional<OneChange> change;

        for (const auto& c : changes)
            if (c.block == static_cast<int> (block))
                change.emplace (driveId, c.offset, c.value);

        Steinberg::Vst::ProcessData data {};
        data.processMode = Steinberg::Vst::kRealtime;
        data.symbolicSampleSize = Steinberg::Vst::kSample32;
        data.numSamples = blocks[block];
        data.numInputs = 1;
        data.numOutputs = 1;
        data.inputs = &inputBus;
        data.outputs = &outputBus;
        data.inputParameterChanges = change ? &*change : nullptr;

        if (processor.process (data) != Steinberg::kResultTrue)
            return {};

        start += blocks[block];
    }

    processor.setProcessing (false);
    return output;
}

bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;

    for (int channel = 0; channel < a.getNumChannels(); ++channel)
        if (std::memcmp (a.getReadPointer (channel), b.getReadPointer (channel), sizeof (float) * static_cast<size_t> (a.getNumSamples())) != 0)
            return false;

    return true;
}
} // namespace

TEST (HostOversizedBlock, LongBlocksSoundLikeTheLegalBlocksTheyCutInto)
{
    // Host blocks past the maximum, among legal ones; a drive change lands in the middle of the
    // first long block, another in the tail of an odd-sized one.
    const std::vector<int> hostBlocks { 4096, 300, 1237, announcedMaximum, 4097 };
    const std::vector<Change> hostChanges { { 0, 1500, 0.75 }, { 2, 1100, 0.25 } };

    // The same blocks cut at the announced maximum, each change in the piece that holds its sample.
    std::vector<int> legalBlocks;
    std::vector<Change> legalChanges;
    int total = 0;

    for (int block = 0; block < static_cast<int> (hostBlocks.size()); ++block)
    {
        for (int pieceStart = 0; pieceStart < hostBlocks[static_cast<size_t> (block)]; pieceStart += announcedMaximum)
        {
            for (const auto& change : hostChanges)
                if (change.block == block && change.offset >= pieceStart && change.offset < pieceStart + announcedMaximum)
                    legalChanges.push_back ({ static_cast<int> (legalBlocks.size()), change.offset - pieceStart, change.value });

            legalBlocks.push_back (juce::jmin (announcedMaximum, hostBlocks[static_cast<size_t> (block)] - pieceStart));
        }

        total += hostBlocks[static_cast<size_t> (block)];
    }

    const auto input = DemoSignal::createTestSignal (testSampleRate, numChannels, total);
    const auto legal = render (input, legalBlocks, legalChanges);
    const auto oversized = render (input, hostBlocks, hostChanges);

    ASSERT_EQ (legal.getNumSamples(), total);
    EXPECT_TRUE (identical (oversized, legal));
    EXPECT_FALSE (identical (legal, render (input, legalBlocks, {})));
}

// The framework applies the last change of a block whatever its offset, the largest a host can
// send included; blocks of legal length and long ones must both still do so.
TEST (HostOversizedBlock, ChangeAtTheLargestOffsetIsApplied)
{
    constexpr auto largestOffset = std::numeric_limits<Steinberg::int32>::max();

    struct Case
    {
        const char* name;
        std::vector<int> blocks;
        std::vector<Change> changes;
        std::vector<int> legalBlocks;
        std::vector<Change> legalChanges;
    };

    const std::vector<Case> cases {
        { "legal blocks", { announcedMaximum, announcedMaximum }, { { 0, largestOffset, 0.75 } },
          { announcedMaximum, announcedMaximum }, { { 0, 0, 0.75 } } },
        { "one long block", { 1500 }, { { 0, largestOffset, 0.75 } },
          { announcedMaximum, announcedMaximum, 1500 - 2 * announcedMaximum }, { { 2, 0, 0.75 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto input = DemoSignal::createTestSignal (testSampleRate, numChannels, 2 * announcedMaximum + 476);
        const auto expected = render (input, c.legalBlocks, c.legalChanges);

        ASSERT_GT (expected.getNumSamples(), 0);
        EXPECT_FALSE (identical (expected, render (input, c.legalBlocks, {})));
        EXPECT_TRUE (identical (render (input, c.blocks, c.changes), expected));
    }
}
