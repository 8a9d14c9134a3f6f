#include "HostTestSupport.h"

#include "ChunkedMemoryStream.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

// A project damaged on disk reaches the plug-in through IComponent::setState. The framework's
// trailer after the engine's bytes (eight zero bytes, a value tree, the tree's size as eight bytes,
// "JUCEPrivateData") is damaged here in every way a host has met; each restore must return at once,
// still read the engine's parameters, and leave bypass as it was unless the trailer is sound.
namespace
{
using HostTestSupport::bypassId;
using HostTestSupport::driveId;
using HostTestSupport::SavedState;
using HostTestSupport::trailerMagic;
using HostTestSupport::trailerTree;

constexpr double savedDriveNormalised = 0.5;
constexpr double hangGuardMs = 1000.0;
// The trailer's tree may nest this deep (the framework writes a single node); deeper ones are refused.
constexpr int deepestTrailerTree = 8;

juce::MemoryBlock bytes (std::initializer_list<juce::uint8> values)
{
    return { values.begin(), values.size() };
}

// A real saved state with drive at half its range and bypass on.
SavedState savedState()
{
    Vst3Instance source (HostTestSupport::module());
    source.setState (SavedState { HostTestSupport::engineStateWithDrive (12.0), {} }.withTree (trailerTree (true)));
    return HostTestSupport::splitSavedState (source.getState());
}

juce::MemoryBlock nestedNodes (int depth)
{
    juce::MemoryOutputStream tree;

    for (int level = 0; level < depth; ++level)
    {
        tree.writeString (level == 0 ? trailerMagic : "n");
        tree.writeCompressedInt (0);
        tree.writeCompressedInt (level + 1 < depth ? 1 : 0);
    }

    return tree.getMemoryBlock();
}

juce::MemoryBlock randomBytes (juce::int64 seed, size_t size)
{
    juce::MemoryBlock block (size);
    juce::Random (seed).fillBitsRandomly (block.getData(), block.getSize());
    return block;
}

struct DamagedStateCase
{
    const char* name;
    std::function<juce::MemoryBlock (const SavedState&)> make;
};

const std::vector<DamagedStateCase>& damagedStateCases()
{
    static const std::vector<DamagedStateCase> cases {
        { "size field 2^40 + 16", [] (const SavedState& s) { return s.withSizeField ((juce::uint64 (1) << 40) + 16); } },
        { "size field pointing past the end", [] (const SavedState& s) { return s.withSizeField (~juce::uint64 (0) - 99); } },
        { "size field pointing before the start",
          [] (const SavedState& s) { return s.withSizeField (s.engineBytes.getSize() + s.tree.getSize() + 64); } },
        { "size field of the whole state",
          [] (const SavedState& s) { return s.withSizeField (s.withSizeField (0).getSize()); } },
        { "size field one byte too large", [] (const SavedState& s) { return s.withSizeField (s.engineBytes.getSize() + s.tree.getSize() + 1); } },
        { "size field 0", [] (const SavedState& s) { return s.withSizeField (0); } },
        { "property count 0x7FFFFFFF",
          [] (const SavedState& s) { return s.withTree (bytes ({ 'J', 0, 4, 0xff, 0xff, 0xff, 0x7f, 'B', 0 })); } },
        { "negative property count", [] (const SavedState& s) { return s.withTree (bytes ({ 'J', 0, 0x81, 1, 0 })); } },
        { "value longer than the tree",
          [] (const SavedState& s) { return s.withTree (bytes ({ 'J', 0, 1, 'B', 'y', 'p', 'a', 's', 's', 0, 4, 0xff, 0xff, 0, 0, 1 })); } },
        { "array value counting 0x7FFFFFFF items",
          [] (const SavedState& s) { return s.withTree (bytes ({ 'J', 0, 1, 'B', 0, 6, 7, 4, 0xff, 0xff, 0xff, 0x7f, 0 })); } },
        { "property count 0x80000000 negated",
          [] (const SavedState& s) { return s.withTree (bytes ({ 'J', 0, 0x84, 0, 0, 0, 0x80, 7 })); } },
        { "child count 0x7FFFFFFF", [] (const SavedState& s) { return s.withTree (bytes ({ 'J', 0, 0, 4, 0xff, 0xff, 0xff, 0x7f })); } },
        { "50000 nested nodes", [] (const SavedState& s) { return s.withTree (nestedNodes (50000)); } },
        { "tree one level too deep", [] (const SavedState& s) { return s.withTree (trailerTree (false, deepestTrailerTree + 1)); } },
        { "empty type", [] (const SavedState& s) { return s.withTree (bytes ({ 0, 1, 'B', 0, 1, 2, 0 })); } },
        { "cut-off trailer",
          [] (const SavedState& s)
          {
              auto state = s.withTree (trailerTree (false));
              state.setSize (state.getSize() - 4);
              return state;
          } },
        { "random tree bytes 1", [] (const SavedState& s) { return s.withTree (randomBytes (1, s.tree.getSize())); } },
        { "random tree bytes 2", [] (const SavedState& s) { return s.withTree (randomBytes (2, 200)); } },
        { "random trailer bytes",
          [] (const SavedState& s)
          {
              auto state = s.withTree (trailerTree (false));
              const auto trailer = randomBytes (3, state.getSize() - s.engineBytes.getSize());
              state.copyFrom (trailer.getData(), static_cast<int> (s.engineBytes.getSize()), trailer.getSize());
              return state;
          } },
    };
    return cases;
}

// A fresh instance whose bypass has been switched on by a sound saved state.
std::unique_ptr<Vst3Instance> bypassedInstance()
{
    auto instance = std::make_unique<Vst3Instance> (HostTestSupport::module());
    auto fresh = HostTestSupport::splitSavedState (instance->getState());

    if (! instance->isValid() || ! instance->setState (fresh.withTree (trailerTree (true))))
        return {};

    return instance;
}
} // namespace

TEST (HostDamagedState, EveryDamagedTrailerReturnsAtOnceReadsTheEngineAndKeepsBypass)
{
    const auto saved = savedState();
    ASSERT_GT (saved.engineBytes.getSize(), 0u);
    // The trailers below are built as the framework builds its own.
    ASSERT_EQ (saved.tree, trailerTree (true));

    for (const auto& damaged : damagedStateCases())
    {
        SCOPED_TRACE (damaged.name);
        const auto state = damaged.make (saved);

        const auto instance = bypassedInstance();
        ASSERT_NE (instance, nullptr);
        ASSERT_EQ (instance->getController().getParamNormalized (bypassId), 1.0);
        ASSERT_NE (instance->getController().getParamNormalized (driveId), savedDriveNormalised);

        const auto start = juce::Time::getMillisecondCounterHiRes();
        EXPECT_TRUE (instance->setState (state));
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, hangGuardMs);

        EXPECT_NEAR (instance->getController().getParamNormalized (driveId), savedDriveNormalised, 1.0e-6);
        EXPECT_EQ (instance->getController().getParamNormalized (bypassId), 1.0);
    }
}

TEST (HostDamagedState, SoundTrailerStillSetsBypassBothWays)
{
    const auto saved = savedState();

    for (const auto bypassed : { false, true })
    {
        SCOPED_TRACE (bypassed ? "on" : "off");
        const auto instance = bypassedInstance();
        ASSERT_NE (instance, nullptr);
        // The other way first, so that the restore under test changes bypass.
        instance->setState (saved.withTree (trailerTree (! bypassed)));
        ASSERT_TRUE (instance->setState (saved.withTree (trailerTree (bypassed))));

        EXPECT_NEAR (instance->getController().getParamNormalized (driveId), savedDriveNormalised, 1.0e-6);
        EXPECT_EQ (instance->getController().getParamNormalized (bypassId), bypassed ? 1.0 : 0.0);

        const auto again = instance->getState();
        Vst3Instance second (HostTestSupport::module());
        ASSERT_TRUE (second.setState (again));
        EXPECT_EQ (second.getState(), again);
        EXPECT_EQ (second.getController().getParamNormalized (bypassId), bypassed ? 1.0 : 0.0);
    }
}

// Crafted states of many megabytes whose items a careless reader would gather one by one, each
// into a set that it searches first: such a restore took seconds to minutes.
namespace
{
constexpr int manyTrailerProperties = 1000000;
constexpr int manyEngineProperties = 300000;
constexpr int manyNodes = 16 * 1024 * 1024;

// A tree of one node with `count` distinct properties, then `last` (if given) as the last one.
juce::MemoryBlock nodeWithDistinctProperties (const char* type, int count, const char* last, const juce::var& value)
{
    juce::MemoryOutputStream tree;
    tree.writeString (type);
    tree.writeCompressedInt (last != nullptr ? count + 1 : count);

    for (int i = 0; i < count; ++i)
    {
        tree.writeString ("p" + juce::String (i));
        juce::var (i).writeToStream (tree);
    }

    if (last != nullptr)
    {
        tree.writeString (last);
        value.writeToStream (tree);
    }

    tree.writeCompressedInt (0);
    return tree.getMemoryBlock();
}

// The engine's root holding `count` childless nodes without properties: four bytes each.
juce::MemoryBlock engineTreeOfTinyNodes (int count)
{
    juce::MemoryOutputStream head;
    head.writeString ("Parameters");
    head.writeCompressedInt (0);
    head.writeCompressedInt (count);

    constexpr char tinyNode[] { 'n', 0, 0, 0 };
    juce::MemoryBlock tree (head.getDataSize() + sizeof (tinyNode) * static_cast<size_t> (count));
    tree.copyFrom (head.getData(), 0, head.getDataSize());

    for (auto offset = head.getDataSize(); offset < tree.getSize(); offset += sizeof (tinyNode))
        tree.copyFrom (tinyNode, static_cast<int> (offset), sizeof (tinyNode));

    return tree;
}

struct LargeStateCase
{
    const char* name;
    std::function<juce::MemoryBlock (const SavedState&)> make;
    bool readsEngine;
    bool bypassed;
};
} // namespace

TEST (HostDamagedState, LargeCraftedStatesReturnAtOnce)
{
    const auto saved = savedState();
    const std::vector<LargeStateCase> cases {
        { "trailer of a million distinct properties, bypass off last",
          [] (const SavedState& s) { return s.withTree (nodeWithDistinctProperties (trailerMagic, manyTrailerProperties, "Bypass", false)); },
          true, false },
        { "engine tree of 300000 distinct properties",
          [] (const SavedState& s)
          { return SavedState { nodeWithDistinctProperties ("Parameters", manyEngineProperties, nullptr, {}), {} }.withTree (s.tree); },
          false, true },
        { "engine tree of 16 million tiny nodes (64 MB)",
          [] (const SavedState& s) { return SavedState { engineTreeOfTinyNodes (manyNodes), {} }.withTree (s.tree); },
          false, true },
    };

    for (const auto& large : cases)
    {
        SCOPED_TRACE (large.name);
        // Handed over as most hosts do, in a stream that tells its size, made before the clock starts.
        const auto stream = Steinberg::owned (new ChunkedMemoryStream (large.make (saved), std::numeric_limits<int>::max()));

        const auto instance = bypassedInstance();
        ASSERT_NE (instance, nullptr);

        const auto start = juce::Time::getMillisecondCounterHiRes();
        EXPECT_TRUE (instance->setState (*stream));
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, hangGuardMs);

        const auto drive = instance->getController().getParamNormalized (driveId);
        EXPECT_EQ (std::abs (drive - savedDriveNormalised) < 1.0e-6, large.readsEngine) << drive;
        EXPECT_EQ (instance->getController().getParamNormalized (bypassId), large.bypassed ? 1.0 : 0.0);
    }
}

// A host may restore on a thread with a small stack: the deepest trailer tree that is still read
// must restore there too.
TEST (HostDamagedState, DeepestAcceptedTrailerIsSafeOnASmallThreadStack)
{
    const auto saved = savedState();

    struct Restorer final : juce::Thread
    {
        Restorer (Vst3Instance& i, juce::MemoryBlock s) : juce::Thread ("restore", 512 * 1024), instance (i), state (std::move (s)) {}

        void run() override { restored = instance.setState (state); }

        Vst3Instance& instance;
        juce::MemoryBlock state;
        bool restored = false;
    };

    Vst3Instance instance (HostTestSupport::module());
    ASSERT_TRUE (instance.isValid());
    Restorer restorer (instance, saved.withTree (trailerTree (true, deepestTrailerTree)));
    ASSERT_TRUE (restorer.startThread());
    ASSERT_TRUE (restorer.waitForThreadToExit (60000));
    EXPECT_TRUE (restorer.restored);
    EXPECT_EQ (instance.getController().getParamNormalized (bypassId), 1.0);
    EXPECT_NEAR (instance.getController().getParamNormalized (driveId), savedDriveNormalised, 1.0e-6);
}
