/*
 * Checks the audio buses that the built plug-in reports to a VST3 host, driven through a
 * Vst3Instance: a fresh instance must show exactly one mono main bus per direction and no event
 * buses, and setBusArrangements must accept only a single matching mono or stereo pair, and only
 * while the processor is inactive. Two helpers keep the tests short: channelCount reads the
 * channel count of audio bus 0, and arrange forwards braced lists of speaker arrangements and
 * reports plain success.
 */
#include "HostTestSupport.h"

namespace
{
using Steinberg::Vst::SpeakerArrangement;
namespace SpeakerArr = Steinberg::Vst::SpeakerArr;

constexpr double testSampleRate = 48000.0;
constexpr int testBlockSize = 512;

// Returns -1 when bus 0 cannot be queried, so an expected count of 1 or 2 fails instead of passing
// on a stale value.
Steinberg::int32 channelCount (const Vst3Instance& instance, Steinberg::Vst::BusDirection direction)
{
    Steinberg::Vst::BusInfo info {};

    if (instance.getComponent().getBusInfo (Steinberg::Vst::kAudio, direction, 0, info) != Steinberg::kResultOk)
        return -1;

    return info.channelCount;
}

// The vectors are taken by value so that braced lists can be passed; an empty one hands over a
// count of 0. Only kResultTrue counts as accepted, so kResultFalse and every error code read as a
// refusal.
bool arrange (Vst3Instance& instance, std::vector<SpeakerArrangement> inputs, std::vector<SpeakerArrangement> outputs)
{
    return instance.getProcessor().setBusArrangements (inputs.data(), static_cast<Steinberg::int32> (inputs.size()),
                                                       outputs.data(), static_cast<Steinberg::int32> (outputs.size()))
        == Steinberg::kResultTrue;
}
} // namespace

TEST (HostBuses, FreshInstanceHasOneMonoMainBusEachWayAndNoEventBuses)
{
    Vst3Instance instance (HostTestSupport::module());
    ASSERT_TRUE (instance.isValid());
    auto& component = instance.getComponent();

    const struct
    {
        Steinberg::Vst::BusDirection direction;
        const char* name;
    } buses[] { { Steinberg::Vst::kInput, "Input" }, { Steinberg::Vst::kOutput, "Output" } };

    for (const auto& bus : buses)
    {
        SCOPED_TRACE (bus.name);
        EXPECT_EQ (component.getBusCount (Steinberg::Vst::kAudio, bus.direction), 1);
        EXPECT_EQ (component.getBusCount (Steinberg::Vst::kEvent, bus.direction), 0);

        Steinberg::Vst::BusInfo info {};
        ASSERT_EQ (component.getBusInfo (Steinberg::Vst::kAudio, bus.direction, 0, info), Steinberg::kResultOk);
        EXPECT_EQ (info.mediaType, Steinberg::Vst::kAudio);
        EXPECT_EQ (info.direction, bus.direction);
        EXPECT_EQ (info.channelCount, 1);
        EXPECT_EQ (Vst3Text::fromUtf16 (info.name), bus.name);
        EXPECT_EQ (info.busType, Steinberg::Vst::kMain);
        EXPECT_EQ (info.flags, static_cast<Steinberg::uint32> (Steinberg::Vst::BusInfo::kDefaultActive));

        // Index 1 lies past the single bus, -1 is negative, and event index 0 exists on neither
        // side: each query must fail.
        Steinberg::Vst::BusInfo missing {};
        EXPECT_NE (component.getBusInfo (Steinberg::Vst::kAudio, bus.direction, 1, missing), Steinberg::kResultOk);
        EXPECT_NE (component.getBusInfo (Steinberg::Vst::kAudio, bus.direction, -1, missing), Steinberg::kResultOk);
        EXPECT_NE (component.getBusInfo (Steinberg::Vst::kEvent, bus.direction, 0, missing), Steinberg::kResultOk);
    }
}

TEST (HostBuses, AcceptsOnlyMatchingMonoOrStereoPairsWhileInactive)
{
    const struct
    {
        const char* description;
        std::vector<SpeakerArrangement> inputs;
        std::vector<SpeakerArrangement> outputs;
        bool accepted;
        // The channel count both buses must report after the call; a refused arrangement must
        // leave the fresh mono default of 1.
        Steinberg::int32 channelsAfterwards;
    } cases[] {
        { "stereo to stereo", { SpeakerArr::kStereo }, { SpeakerArr::kStereo }, true, 2 },
        { "mono to mono", { SpeakerArr::kMono }, { SpeakerArr::kMono }, true, 1 },
        { "mono to stereo", { SpeakerArr::kMono }, { SpeakerArr::kStereo }, false, 1 },
        { "stereo to mono", { SpeakerArr::kStereo }, { SpeakerArr::kMono }, false, 1 },
        { "5.1 to 5.1", { SpeakerArr::k51 }, { SpeakerArr::k51 }, false, 1 },
        { "a second input bus", { SpeakerArr::kStereo, SpeakerArr::kStereo }, { SpeakerArr::kStereo }, false, 1 },
        { "no input bus to stereo", {}, { SpeakerArr::kStereo }, false, 1 },
        { "no input bus to mono", {}, { SpeakerArr::kMono }, false, 1 },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.description);
        // A new instance per case, so an arrangement accepted by an earlier case cannot carry
        // over.
        Vst3Instance instance (HostTestSupport::module());
        ASSERT_TRUE (instance.isValid());

        EXPECT_EQ (arrange (instance, testCase.inputs, testCase.outputs), testCase.accepted);
        EXPECT_EQ (channelCount (instance, Steinberg::Vst::kInput), testCase.channelsAfterwards);
        EXPECT_EQ (channelCount (instance, Steinberg::Vst::kOutput), testCase.channelsAfterwards);
    }
}

TEST (HostBuses, RefusesANewArrangementWhileActiveAndAcceptsItAfterwards)
{
    Vst3Instance instance (HostTestSupport::module());
    ASSERT_TRUE (instance.isValid());
    ASSERT_TRUE (instance.activate (testSampleRate, testBlockSize));

    // Refused while active, and the output must stay mono, not half-applied.
    EXPECT_FALSE (arrange (instance, { SpeakerArr::kStereo }, { SpeakerArr::kStereo }));
    EXPECT_EQ (channelCount (instance, Steinberg::Vst::kOutput), 1);

    instance.deactivate();
    EXPECT_TRUE (arrange (instance, { SpeakerArr::kStereo }, { SpeakerArr::kStereo }));
    EXPECT_EQ (channelCount (instance, Steinberg::Vst::kOutput), 2);
    // Reactivating with the new stereo layout must succeed as well.
    EXPECT_TRUE (instance.activate (testSampleRate, testBlockSize));
}
