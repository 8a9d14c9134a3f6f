#include "HostTestSupport.h"

#include "ChunkedMemoryStream.h"

// Hosts hand the component its state in a stream that tells its size, and take the saved state in
// one; VST3 lets either move fewer bytes per call than asked for. The state must still restore and
// save whole, or saving must fail; never a success with part of the bytes.
namespace
{
// The engine's state with drive at 12 dB and the framework's trailer with bypass on.
juce::MemoryBlock savedState()
{
    return HostTestSupport::SavedState { HostTestSupport::engineStateWithDrive (12.0), {} }
        .withTree (HostTestSupport::trailerTree (true));
}
} // namespace

TEST (HostStreamTransfer, ShortReadsRestoreWhatAWholeReadRestores)
{
    const auto state = savedState();

    Vst3Instance whole (HostTestSupport::module());
    ASSERT_TRUE (whole.setState (state));
    const auto expected = whole.getState();
    ASSERT_EQ (whole.getController().getParamNormalized (HostTestSupport::bypassId), 1.0);
    ASSERT_NE (expected, Vst3Instance (HostTestSupport::module()).getState());

    for (const auto bytesPerRead : { 1, 16, 100, static_cast<int> (state.getSize()) })
    {
        SCOPED_TRACE (bytesPerRead);
        Vst3Instance instance (HostTestSupport::module());
        ASSERT_TRUE (instance.isValid());
        const auto stream = Steinberg::owned (new ChunkedMemoryStream (state, bytesPerRead));

        EXPECT_EQ (instance.getComponent().setState (stream.get()), Steinberg::kResultTrue);
        EXPECT_EQ (instance.getState(), expected);
    }
}

TEST (HostStreamTransfer, ShortWritesSaveTheWholeStateOrFail)
{
    Vst3Instance instance (HostTestSupport::module());
    ASSERT_TRUE (instance.setState (savedState()));
    const auto expected = instance.getState();
    ASSERT_GT (expected.getSize(), 100u);

    for (const auto bytesPerWrite : { 1, 10, 100 })
    {
        SCOPED_TRACE (bytesPerWrite);
        const auto stream = Steinberg::owned (new ChunkedMemoryStream (bytesPerWrite));

        EXPECT_EQ (instance.getComponent().getState (stream.get()), Steinberg::kResultOk);
        EXPECT_EQ (stream->getContent(), expected);
    }

    struct FailingStream
    {
        const char* name;
        int bytesPerWrite;
        size_t capacity;
    };

    for (const auto& failing : { FailingStream { "no progress", 0, expected.getSize() },
                                 FailingStream { "full after 50 bytes", 100, 50 } })
    {
        SCOPED_TRACE (failing.name);
        const auto stream = Steinberg::owned (new ChunkedMemoryStream (failing.bytesPerWrite, failing.capacity));

        EXPECT_EQ (instance.getComponent().getState (stream.get()), Steinberg::kResultFalse);
    }
}
