#pragma once

#include "Vst3Instance.h"
#include "Vst3Module.h"

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

#include <cstring>

namespace HostTestSupport
{
/** The bundle built in this build tree. */
inline juce::File bundle()
{
    return juce::File (KORVANE_TEST_BUNDLE);
}

/** Where the tests leave what a person may want to look at afterwards, such as screenshots. */
inline juce::File outputFolder()
{
    const juce::File folder (KORVANE_TEST_OUTPUT_DIR);
    folder.createDirectory();
    return folder;
}

/** The bundle's module, loaded once for the whole run like a host keeps it. */
inline const Vst3Module& module()
{
    static const Vst3Module loaded (bundle());
    return loaded;
}

/** Switches the instance to stereo in and out, activates both buses and the component at the
    rate and announced maximum block size given, and starts processing. */
inline bool startStereoProcessing (Vst3Instance& instance, double sampleRate, int maximumBlockSize)
{
    Steinberg::Vst::SpeakerArrangement stereo = Steinberg::Vst::SpeakerArr::kStereo;
    auto& component = instance.getComponent();

    return instance.isValid() && instance.getProcessor().setBusArrangements (&stereo, 1, &stereo, 1) == Steinberg::kResultTrue
        && component.activateBus (Steinberg::Vst::kAudio, Steinberg::Vst::kInput, 0, true) == Steinberg::kResultTrue
        && component.activateBus (Steinberg::Vst::kAudio, Steinberg::Vst::kOutput, 0, true) == Steinberg::kResultTrue
        && instance.activate (sampleRate, maximumBlockSize)
        && instance.getProcessor().setProcessing (true) == Steinberg::kResultTrue;
}

/** The VST3 IDs the framework derives for the drive parameter and its own bypass parameter. */
constexpr Steinberg::Vst::ParamID driveId = 95852938u;
constexpr Steinberg::Vst::ParamID bypassId = 1652125811u;

/** The framework's wrapper stores its bypass flag after the engine's own bytes: eight zero bytes, a
    value tree, the tree's size as eight bytes and this marker text. */
constexpr const char* trailerMagic = "JUCEPrivateData";

/** A saved state in its two parts: the engine's bytes and the tree of the framework's trailer. */
struct SavedState
{
    juce::MemoryBlock engineBytes;
    juce::MemoryBlock tree;

    /** The engine's bytes, eight zero bytes, the tree given, the size field given and the marker. */
    juce::MemoryBlock withTrailer (const juce::MemoryBlock& newTree, juce::uint64 sizeField) const
    {
        juce::MemoryOutputStream state;
        state << engineBytes;
        state.writeInt64 (0);
        state << newTree;
        state.writeInt64 (static_cast<juce::int64> (sizeField));
        state << trailerMagic;
        return state.getMemoryBlock();
    }

    juce::MemoryBlock withTree (const juce::MemoryBlock& newTree) const { return withTrailer (newTree, newTree.getSize()); }
    juce::MemoryBlock withSizeField (juce::uint64 sizeField) const { return withTrailer (tree, sizeField); }
};

/** A saved state split at the framework's trailer; all of it is the engine's when no trailer ends it. */
inline SavedState splitSavedState (const juce::MemoryBlock& state)
{
    const auto magicSize = std::strlen (trailerMagic);
    const auto* bytes = static_cast<const char*> (state.getData());

    if (state.getSize() < magicSize + 2 * sizeof (juce::int64)
        || std::memcmp (bytes + state.getSize() - magicSize, trailerMagic, magicSize) != 0)
        return { state, {} };

    juce::int64 treeSize = 0;
    std::memcpy (&treeSize, bytes + state.getSize() - magicSize - sizeof (juce::int64), sizeof (juce::int64));
    const auto treeStart = state.getSize() - magicSize - sizeof (juce::int64) - static_cast<size_t> (treeSize);

    return { juce::MemoryBlock (bytes, treeStart - sizeof (juce::int64)),
             juce::MemoryBlock (bytes + treeStart, static_cast<size_t> (treeSize)) };
}

/** The trailer's tree as the framework writes it, with Bypass as given, nested `depth` nodes deep
    below and including the root. */
inline juce::MemoryBlock trailerTree (bool bypassed, int depth = 1)
{
    juce::MemoryOutputStream tree;
    tree.writeString (trailerMagic);
    tree.writeCompressedInt (1);
    tree.writeString ("Bypass");
    juce::var (bypassed).writeToStream (tree);

    for (int level = 1; level < depth; ++level)
    {
        tree.writeCompressedInt (1);
        tree.writeString ("n");
        tree.writeCompressedInt (0);
    }

    tree.writeCompressedInt (0);
    return tree.getMemoryBlock();
}

/** The engine's saved tree naming only drive, at the given value in dB. */
inline juce::MemoryBlock engineStateWithDrive (double drive)
{
    juce::ValueTree parameters ("Parameters");
    parameters.appendChild (juce::ValueTree ("PARAM").setProperty ("id", "drive", nullptr).setProperty ("value", drive, nullptr),
                            nullptr);
    juce::MemoryOutputStream stream;
    parameters.writeToStream (stream);
    return stream.getMemoryBlock();
}
} // namespace HostTestSupport
