/*
 * Checks the saved state as a host stores it: the engine's serialised parameter tree followed by
 * the framework's bypass trailer. The tests restore states built with and without that trailer.
 * They then read parameters back from the controller and compare what is saved again. split and
 * makeTrailer take apart and build the trailer layout that HostTestSupport describes.
 */
#include "HostTestSupport.h"

#include <juce_data_structures/juce_data_structures.h>

namespace
{
using HostTestSupport::bypassId;
using HostTestSupport::driveId;
using HostTestSupport::engineStateWithDrive;
using HostTestSupport::trailerMagic;

// Byte count of a fresh instance's engine part, trailer excluded.
constexpr size_t freshEngineStateSize = 369;

struct SplitState
{
    juce::MemoryBlock engineBytes;
    juce::ValueTree privateData;
};

// Without a trailer the tree part is empty. The tests pass property defaults that fail their
// expectation, so a missing trailer shows up.
SplitState split (const juce::MemoryBlock& state)
{
    const auto parts = HostTestSupport::splitSavedState (state);
    return { parts.engineBytes, juce::ValueTree::readFromData (parts.tree.getData(), parts.tree.getSize()) };
}

// Builds the trailer alone, ready to append after engine bytes: eight zero bytes, the tree, its
// byte size as eight bytes, then the marker text.
juce::MemoryBlock makeTrailer (bool bypassed)
{
    juce::MemoryOutputStream privateData;
    juce::ValueTree (trailerMagic).setProperty ("Bypass", bypassed, nullptr).writeToStream (privateData);

    juce::MemoryOutputStream trailer;
    trailer.writeInt64 (0);
    trailer << privateData.getMemoryBlock();
    trailer.writeInt64 (static_cast<juce::int64> (privateData.getDataSize()));
    trailer << trailerMagic;
    return trailer.getMemoryBlock();
}
} // namespace

TEST (HostState, FreshStateIsTheEngineTreeFollowedByTheBypassTrailer)
{
    Vst3Instance instance (HostTestSupport::module());
    ASSERT_TRUE (instance.isValid());

    const auto parts = split (instance.getState());
    ASSERT_TRUE (parts.privateData.isValid());
    EXPECT_EQ (parts.engineBytes.getSize(), freshEngineStateSize);

    // The engine bytes must begin with the tree's type name followed by these four bytes, exactly
    // as they are written.
    const char head[] { 'P', 'a', 'r', 'a', 'm', 'e', 't', 'e', 'r', 's', 0, 0, 1, 9 };
    ASSERT_GE (parts.engineBytes.getSize(), sizeof (head));
    EXPECT_EQ (std::memcmp (parts.engineBytes.getData(), head, sizeof (head)), 0);

    EXPECT_TRUE (parts.privateData.hasType (trailerMagic));
    // Defaults to true, so a missing property fails just as Bypass on would.
    EXPECT_FALSE (static_cast<bool> (parts.privateData.getProperty ("Bypass", true)));
}

TEST (HostState, RestoresParametersAndBypassAndSavesThemAgainUnchanged)
{
    Vst3Instance first (HostTestSupport::module());
    ASSERT_TRUE (first.isValid());

    auto restored = engineStateWithDrive (12.0);
    // Appending the trailer after the engine tree gives the same layout as a saved state.
    restored.append (makeTrailer (true).getData(), makeTrailer (true).getSize());
    ASSERT_TRUE (first.setState (restored));

    // Drive 12 dB reads as 0.5 normalised, and 24 dB in the last test reads as 1.0.
    EXPECT_NEAR (first.getController().getParamNormalized (driveId), 0.5, 1.0e-6);
    EXPECT_EQ (first.getController().getParamNormalized (bypassId), 1.0);

    const auto saved = first.getState();
    const auto parts = split (saved);
    EXPECT_TRUE (static_cast<bool> (parts.privateData.getProperty ("Bypass", false)));

    // Only drive was restored, yet the saved tree lists all nine engine parameters, with drive
    // first and its value kept.
    const auto tree = juce::ValueTree::readFromData (parts.engineBytes.getData(), parts.engineBytes.getSize());
    ASSERT_EQ (tree.getNumChildren(), 9);
    EXPECT_EQ (tree.getChild (0).getProperty ("id").toString(), "drive");
    EXPECT_EQ (static_cast<double> (tree.getChild (0).getProperty ("value")), 12.0);

    Vst3Instance second (HostTestSupport::module());
    ASSERT_TRUE (second.isValid());
    ASSERT_TRUE (second.setState (saved));
    // Restoring a saved state and saving again must give the same bytes.
    EXPECT_EQ (second.getState(), saved);
    EXPECT_EQ (second.getController().getParamNormalized (bypassId), 1.0);
}

// Older projects hold the engine's bytes without the framework's trailer.
TEST (HostState, RestoresAStateWithoutTrailerAndLeavesBypassOff)
{
    Vst3Instance instance (HostTestSupport::module());
    ASSERT_TRUE (instance.isValid());
    ASSERT_TRUE (instance.setState (engineStateWithDrive (24.0)));

    EXPECT_NEAR (instance.getController().getParamNormalized (driveId), 1.0, 1.0e-6);
    EXPECT_EQ (instance.getController().getParamNormalized (bypassId), 0.0);
    // Saving after a trailer-less restore still writes a trailer, with Bypass off.
    EXPECT_FALSE (static_cast<bool> (split (instance.getState()).privateData.getProperty ("Bypass", true)));
}
