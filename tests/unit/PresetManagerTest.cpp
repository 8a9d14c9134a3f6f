/*
 * Tests PresetManager against a real processor in a temporary home folder. Covered are the factory
 * list, the host notifications a factory load sends, the listing, saving, loading and deleting of
 * user preset files, and the handling of malformed, oversized, linked, oddly named and
 * path-escaping files and names. The fixture makes a fresh processor and manager for each test.
 * Its helpers set parameters in plain units, snapshot all nine values into a map for
 * before-and-after comparison, and write raw bytes straight into the preset folder.
 */
#include "ParameterIds.h"
#include "PluginProcessor.h"
#include "PresetManager.h"
#include "ScopedTemporaryHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace juce
{
// Readable failure messages for name lists.
inline void PrintTo (const StringArray& names, std::ostream* os)
{
    *os << names.joinIntoString ("|", 0, -1).quoted();
}
} // namespace juce

namespace
{
// Plain string ids, used where a juce::String is needed. allValues reads each one through the
// tree, so each must be a parameter id.
const juce::StringArray allParameterIds { "inputTrim", "drive", "autoGain", "output", "mix",
                                          "toneCustom", "tone", "character", "iron" };

// Records the host-facing notifications of the processor's parameters, in order.
class HostEventRecorder final : public juce::AudioProcessorListener
{
public:
    // Recorded as "value <id>". The new value itself is dropped, because the tests check only
    // which events arrive and in what order.
    void audioProcessorParameterChanged (juce::AudioProcessor* processor, int index, float) override
    {
        events.add ("value " + idOf (processor, index));
    }

    // Non-parameter changes are not recorded, so they never disturb an expected event list.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor* processor, int index) override
    {
        events.add ("begin " + idOf (processor, index));
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor* processor, int index) override
    {
        events.add ("end " + idOf (processor, index));
    }

    juce::StringArray events;

private:
    // Maps a parameter index back to its string id, or to "?" for a parameter without one.
    static juce::String idOf (juce::AudioProcessor* processor, int index)
    {
        if (auto* parameter = dynamic_cast<juce::AudioProcessorParameterWithID*> (processor->getParameters()[index]))
            return parameter->paramID;

        return "?";
    }
};

// Serialises a tree in ValueTree's binary format. Saved preset files are compared against this
// byte for byte.
juce::MemoryBlock streamOf (const juce::ValueTree& tree)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream stream (block, false);
    tree.writeToStream (stream);
    return block;
}

juce::ValueTree paramChild (const char* id, double value)
{
    // The same shape as a parameter child in the tree state: a PARAM node with id and value
    // properties.
    juce::ValueTree child { "PARAM" };
    child.setProperty ("id", id, nullptr);
    child.setProperty ("value", value, nullptr);
    return child;
}

// Every file and folder below a folder, by path relative to it.
juce::StringArray listAll (const juce::File& folder)
{
    juce::StringArray paths;
    // Recursive and including folders, so any stray file or directory anywhere below the folder
    // shows up.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
        paths.add (entry.getFile().getRelativePathFrom (folder));

    // Sorted case-sensitively, so two listings compare equal only when they hold the same entries.
    paths.sort (false);
    return paths;
}

class PresetManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The manager is built from the processor's tree, so the processor must exist first.
        processor = std::make_unique<KorvaneAudioProcessor>();
        manager = std::make_unique<PresetManager> (processor->apvts, processor->getName());
    }

    void TearDown() override
    {
        // The manager goes first, because it was built from the processor's tree.
        manager.reset();
        processor.reset();
    }

    float valueOf (const char* id) const
    {
        return processor->apvts.getRawParameterValue (id)->load();
    }

    void setValue (const char* id, float value)
    {
        auto* parameter = processor->apvts.getParameter (id);
        // A host-notifying set, as a host or editor would make, so the tree's raw value changes at
        // once.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    std::map<juce::String, float> allValues() const
    {
        std::map<juce::String, float> values;
        for (const auto& id : allParameterIds)
            values[id] = valueOf (id.toRawUTF8());
        return values;
    }

    // Moves every parameter away from its default, so that a reset to defaults would show.
    void setDistinctValues()
    {
        setValue (ParameterIds::inputTrim, 5.5f);
        setValue (ParameterIds::drive, 13.0f);
        // Auto gain defaults to on, so 0 is its distinct value.
        setValue (ParameterIds::autoGain, 0.0f);
        setValue (ParameterIds::output, -7.25f);
        setValue (ParameterIds::mix, 42.0f);
        setValue (ParameterIds::toneCustom, 0.0f);
        setValue (ParameterIds::tone, 0.25f);
        setValue (ParameterIds::character, 0.75f);
        setValue (ParameterIds::iron, 66.0f);
    }

    // Taken literally, as a file manager would name it: getChildFile would read a leading "~" as a home folder.
    juce::File presetFile (const juce::String& name) const
    {
        return juce::File (home.getPresetFolder().getFullPathName() + "/" + name + ".korvane");
    }

    void writePresetFile (const juce::String& name, const juce::MemoryBlock& content) const
    {
        // replaceWithData deletes the file when given no bytes.
        if (content.isEmpty())
            ASSERT_TRUE (presetFile (name).create());
        else
            ASSERT_TRUE (presetFile (name).replaceWithData (content.getData(), content.getSize()));
    }

    juce::String savedStateType()
    {
        juce::MemoryBlock state;
        processor->getStateInformation (state);
        // The type of the root tree in the processor's saved state, which shows whether a load
        // replaced the whole state.
        return juce::ValueTree::readFromData (state.getData(), state.getSize()).getType().toString();
    }

    // Declared first, so it is destroyed after processor and manager.
    ScopedTemporaryHome home;
    std::unique_ptr<KorvaneAudioProcessor> processor;
    std::unique_ptr<PresetManager> manager;
};

//==============================================================================
TEST_F (PresetManagerTest, ConstructionCreatesTheFolderChainAndListsTheFactoryPresetsInOrder)
{
    // Only SetUp has run, so the folder can only come from the manager's constructor.
    EXPECT_TRUE (home.getPresetFolder().isDirectory());
    EXPECT_TRUE (manager->userNames.isEmpty());

    const juce::StringArray expected {
        "General / Analog Texture", "Vocal / Edge Pop", "Vocal / Warm Tube", "Vocal / Rap Edge",
        "Guitar / Acoustic Shine", "Guitar / Acoustic Air Strum", "Guitar / Electric Bite",
        "Guitar Mic / SM58 Amp Polish", "Bass / Punch Finger", "Drums / Punchy Kit", "Drums / Overhead Glow",
        "Strings / Cinematic Warmth", "Strings / Airy Strings", "Horns / Brassy Shine", "Master / Glue & Shine",
        "Master / Tape-ish Warmth", "Master / Glue Satin"
    };
    // The order is compared too, because StringArray equality goes element by element.
    EXPECT_EQ (manager->factoryNames, expected);
}

TEST_F (PresetManagerTest, FactoryPresetSetsItsEightValuesAndKeepsAutoGain)
{
    // Both auto gain states are tried, to show that the preset leaves whichever one was set.
    for (const auto autoGain : { 0.0f, 1.0f })
    {
        setDistinctValues();
        setValue (ParameterIds::autoGain, autoGain);

        manager->loadFactoryPreset ("Guitar Mic / SM58 Amp Polish");

        EXPECT_FLOAT_EQ (valueOf (ParameterIds::inputTrim), -3.0f);
        EXPECT_FLOAT_EQ (valueOf (ParameterIds::iron), 25.0f);
        EXPECT_FLOAT_EQ (valueOf (ParameterIds::drive), 2.0f);
        EXPECT_NEAR (valueOf (ParameterIds::character), 0.52f, 1.0e-6f);
        EXPECT_NEAR (valueOf (ParameterIds::tone), 0.6f, 1.0e-6f);
        EXPECT_FLOAT_EQ (valueOf (ParameterIds::mix), 100.0f);
        EXPECT_FLOAT_EQ (valueOf (ParameterIds::output), 0.0f);
        EXPECT_FLOAT_EQ (valueOf (ParameterIds::toneCustom), 1.0f);
        // Auto gain is the one parameter this preset does not set.
        EXPECT_FLOAT_EQ (valueOf (ParameterIds::autoGain), autoGain);
    }
}

TEST_F (PresetManagerTest, UnknownFactoryNameChangesNothing)
{
    setDistinctValues();
    const auto before = allValues();

    // The lookup is case-sensitive: the lower-case spelling of a real name finds nothing, and
    // neither does an empty name.
    manager->loadFactoryPreset ("general / analog texture");
    manager->loadFactoryPreset ("");

    EXPECT_EQ (allValues(), before);
}

TEST_F (PresetManagerTest, FactoryPresetIsOneGesturePerParameterInColumnOrderAndUserPresetNone)
{
    setDistinctValues();
    HostEventRecorder recorder;
    processor->addListener (&recorder);

    manager->loadFactoryPreset ("Vocal / Edge Pop");

    juce::StringArray expected;
    // Eight parameters, each in its own begin, value, end triple, in this column order. Auto gain
    // gets no events.
    for (const auto* id : { "inputTrim", "iron", "drive", "character", "tone", "mix", "output", "toneCustom" })
        expected.addArray (juce::StringArray { juce::String ("begin ") + id, juce::String ("value ") + id, juce::String ("end ") + id });

    EXPECT_EQ (recorder.events, expected);

    ASSERT_TRUE (manager->saveUserPreset ("Edge"));
    setDistinctValues();
    recorder.events.clear();

    manager->loadUserPreset ("Edge");

    // A user preset load sends value notifications but no gesture begin or end.
    EXPECT_FALSE (recorder.events.isEmpty());
    for (const auto& event : recorder.events)
        EXPECT_TRUE (event.startsWith ("value ")) << event;

    processor->removeListener (&recorder);
}

//==============================================================================
TEST_F (PresetManagerTest, ListsOnlyPresetFilesOrderedByNameIgnoringCase)
{
    // "Bass 2" listed before "Bass" matches a comparison of whole file names ignoring case: in
    // "bass 2.korvane" against "bass.korvane", the space sorts below the dot, while "2" sorts
    // above it.
    for (const auto* name : { "Bass", "Bass 2", "bass2", "Alpha", "apple" })
        presetFile (name).create();

    // A folder with the extension, a file with another extension, and a file in a subfolder. None
    // of them is listed.
    home.getPresetFolder().getChildFile ("Folder.korvane").createDirectory();
    home.getPresetFolder().getChildFile ("notes.txt").create();
    home.getPresetFolder().getChildFile ("Sub").getChildFile ("Nested.korvane").create();

    // Their names would be "", "." and ".." or would not lead back to them: never listed.
    for (const auto* fileName : { ".korvane", "..korvane", "...korvane" })
        home.getPresetFolder().getChildFile (fileName).create();

    // The files appeared after construction, so the list must be re-read explicitly.
    manager->refreshUserList();

    EXPECT_EQ (manager->userNames, (juce::StringArray { "Alpha", "apple", "Bass 2", "Bass", "bass2" }));
}

TEST_F (PresetManagerTest, SavedFileHoldsAllNineParametersAsTheyAreAtTheMomentOfSaving)
{
    // The tree's timer has not run: the save itself must write the latest values into the tree.
    setDistinctValues();

    ASSERT_TRUE (manager->saveUserPreset ("Snapshot"));

    juce::MemoryBlock content;
    ASSERT_TRUE (presetFile ("Snapshot").loadFileAsData (content));
    const auto tree = juce::ValueTree::readFromData (content.getData(), content.getSize());

    EXPECT_EQ (tree.getType().toString(), "Parameters");
    EXPECT_EQ (tree.getNumChildren(), 9);

    for (const auto& id : allParameterIds)
    {
        const auto child = tree.getChildWithProperty ("id", id);
        ASSERT_TRUE (child.isValid()) << id;
        // Stored values are compared as doubles against the live raw values, so the file must hold
        // exactly what was set just before.
        EXPECT_EQ (static_cast<double> (child["value"]), static_cast<double> (valueOf (id.toRawUTF8()))) << id;
    }

    // Nothing follows the tree.
    EXPECT_EQ (content, streamOf (processor->apvts.copyState()));
}

TEST_F (PresetManagerTest, SavingTwiceKeepsOnlyTheSecondSave)
{
    setValue (ParameterIds::drive, 20.0f);
    ASSERT_TRUE (manager->saveUserPreset ("Twice"));

    setValue (ParameterIds::drive, 3.0f);
    ASSERT_TRUE (manager->saveUserPreset ("Twice"));
    // The expected bytes are taken after the second save, from the same state.
    const auto secondSave = streamOf (processor->apvts.copyState());

    juce::MemoryBlock content;
    ASSERT_TRUE (presetFile ("Twice").loadFileAsData (content));
    EXPECT_EQ (content, secondSave);
    // Saving an existing name does not add a second list entry.
    EXPECT_EQ (manager->userNames, juce::StringArray { "Twice" });

    setValue (ParameterIds::drive, 10.0f);
    manager->loadUserPreset ("Twice");
    EXPECT_FLOAT_EQ (valueOf (ParameterIds::drive), 3.0f);
}

TEST_F (PresetManagerTest, SaveReplacesALongerOldFileWhole)
{
    // 4096 filler bytes, longer than the saved state. Any leftover tail would show if the save
    // only overwrote the file from its start.
    juce::MemoryBlock longer (4096);
    longer.fillWith (0x41);
    writePresetFile ("Old", longer);

    ASSERT_TRUE (manager->saveUserPreset ("Old"));

    juce::MemoryBlock content;
    ASSERT_TRUE (presetFile ("Old").loadFileAsData (content));
    EXPECT_EQ (content, streamOf (processor->apvts.copyState()));
}

TEST_F (PresetManagerTest, UnusualButSafeNamesSaveListLoadAndDelete)
{
    const juce::StringArray names { "a.b", "Warm Tube", " padded ", "...", "x..y", ".hidden",
                                    juce::String (juce::CharPointer_UTF8 ("Ch\xc3\xa2teau \xe9\x9f\xb3")) };

    for (const auto& name : names)
    {
        SCOPED_TRACE (name);
        // Iron is 80 at save time and 10 before the load, so a working load brings back 80.
        setValue (ParameterIds::iron, 80.0f);

        ASSERT_TRUE (manager->saveUserPreset (name));
        EXPECT_TRUE (presetFile (name).existsAsFile());
        EXPECT_TRUE (manager->userNames.contains (name));

        setValue (ParameterIds::iron, 10.0f);
        manager->loadUserPreset (name);
        EXPECT_FLOAT_EQ (valueOf (ParameterIds::iron), 80.0f);

        EXPECT_TRUE (manager->deleteUserPreset (name));
        EXPECT_FALSE (presetFile (name).exists());
        EXPECT_FALSE (manager->userNames.contains (name));
    }
}

//==============================================================================
TEST_F (PresetManagerTest, EmptyOrZeroLeadingFileIsListedAndChangesNothing)
{
    // No bytes, so writePresetFile creates an empty file.
    writePresetFile ("x", {});
    // 64 zero bytes, so the data begins with a zero.
    juce::MemoryBlock zeroFirst (64, true);
    writePresetFile ("zero", zeroFirst);
    manager->refreshUserList();
    // Both files are listed, although neither holds a usable tree.
    EXPECT_EQ (manager->userNames, (juce::StringArray { "x", "zero" }));

    setDistinctValues();
    const auto before = allValues();

    manager->loadUserPreset ("x");
    manager->loadUserPreset ("zero");
    // A name with no file behind it is also a no-op.
    manager->loadUserPreset ("missing");

    EXPECT_EQ (allValues(), before);
    // The root type is unchanged, showing that these loads did not replace the saved state either.
    EXPECT_EQ (savedStateType(), "Parameters");
}

TEST_F (PresetManagerTest, TreeOfAnotherTypeReplacesTheStateAndUnnamedParametersKeepTheirValues)
{
    // A root of another type, with one known and one unknown parameter child.
    juce::ValueTree foreign { "SomethingElse" };
    foreign.appendChild (paramChild ("drive", 30.0), nullptr);
    foreign.appendChild (paramChild ("unknown", 1.0), nullptr);
    writePresetFile ("Foreign", streamOf (foreign));

    setDistinctValues();
    auto expected = allValues();
    // 30 lies above drive's 0..24 range, so it is clamped to 24.
    expected["drive"] = 24.0f;

    manager->loadUserPreset ("Foreign");

    EXPECT_EQ (allValues(), expected);
    // The foreign root type is kept in the saved state.
    EXPECT_EQ (savedStateType(), "SomethingElse");
}

TEST_F (PresetManagerTest, FileCutOffInItsSecondChildAppliesTheFirst)
{
    juce::ValueTree tree { "Parameters" };
    tree.appendChild (paramChild ("mix", 12.0), nullptr);
    tree.appendChild (paramChild ("iron", 77.0), nullptr);
    auto bytes = streamOf (tree);
    // Keeps only 3 bytes of the second child's serialised form, so the first child stays whole.
    bytes.setSize (bytes.getSize() - streamOf (paramChild ("iron", 77.0)).getSize() + 3);
    writePresetFile ("Cut", bytes);

    setDistinctValues();
    auto expected = allValues();
    // Only mix changes. Iron, in the cut child, keeps its distinct value.
    expected["mix"] = 12.0f;

    manager->loadUserPreset ("Cut");

    EXPECT_EQ (allValues(), expected);
}

TEST_F (PresetManagerTest, HostileFilesLoadWithoutHangingOrCrashing)
{
    setDistinctValues();
    const auto before = allValues();

    // A property count of 0x7FFFFFFF behind a one-letter type: a tree "A" with nothing in it.
    const unsigned char hugeCount[] = { 'A', 0, 4, 0xff, 0xff, 0xff, 0x7f, 0 };
    writePresetFile ("Count", juce::MemoryBlock (hugeCount, sizeof (hugeCount)));
    manager->loadUserPreset ("Count");
    EXPECT_EQ (allValues(), before);
    EXPECT_EQ (savedStateType(), "A");

    // Nesting far deeper than any state is refused as a whole.
    juce::MemoryOutputStream nested;
    // Each level writes type "N", zero properties and one child, so the stream claims 50000 nested
    // levels.
    constexpr int depth = 50000;
    for (int i = 0; i < depth; ++i)
    {
        nested.writeString ("N");
        nested.writeCompressedInt (0);
        nested.writeCompressedInt (1);
    }
    writePresetFile ("Nested", nested.getMemoryBlock());
    manager->loadUserPreset ("Nested");
    EXPECT_EQ (allValues(), before);
    // Still "A" from the previous load: the nested file replaced nothing.
    EXPECT_EQ (savedStateType(), "A");
}

TEST_F (PresetManagerTest, ValueThatIsNotANumberLoadsAsTheDefault)
{
    juce::ValueTree tree { "Parameters" };
    tree.appendChild (paramChild ("drive", std::numeric_limits<double>::quiet_NaN()), nullptr);
    writePresetFile ("NaN", streamOf (tree));

    setDistinctValues();
    auto expected = allValues();
    // NaN loads as drive's default of 1, not as the distinct 13 set before.
    expected["drive"] = 1.0f;

    manager->loadUserPreset ("NaN");

    EXPECT_EQ (allValues(), expected);
}

TEST_F (PresetManagerTest, OversizedFileIsReadOnlyAsFarAsItsLeadingTree)
{
    juce::ValueTree tree { "Parameters" };
    tree.appendChild (paramChild ("output", -12.0), nullptr);
    auto bytes = streamOf (tree);
    // The true argument zero-fills the growth to three times the size limit. The tree stays at the
    // start of the file.
    bytes.ensureSize (static_cast<size_t> (PresetManager::maxPresetFileBytes) * 3, true);
    writePresetFile ("Big", bytes);

    setDistinctValues();
    manager->loadUserPreset ("Big");

    // The tree at the front is still applied, despite the file's size.
    EXPECT_FLOAT_EQ (valueOf (ParameterIds::output), -12.0f);
}

//==============================================================================
TEST_F (PresetManagerTest, DeletingRemovesTheFileAndAMissingFileGivesFalse)
{
    ASSERT_TRUE (manager->saveUserPreset ("Keep"));
    ASSERT_TRUE (manager->saveUserPreset ("Gone"));

    EXPECT_TRUE (manager->deleteUserPreset ("Keep"));
    EXPECT_FALSE (presetFile ("Keep").exists());
    // The manager's list drops the deleted name at once.
    EXPECT_EQ (manager->userNames, juce::StringArray { "Gone" });

    // Removed by other means: the list is not re-read until the next refresh.
    ASSERT_TRUE (presetFile ("Gone").deleteFile());
    // The file is gone, so delete returns false and the stale entry stays in the list.
    EXPECT_FALSE (manager->deleteUserPreset ("Gone"));
    EXPECT_EQ (manager->userNames, juce::StringArray { "Gone" });

    home.getPresetFolder().getChildFile ("Dir.korvane").createDirectory();
    // A directory with the preset extension is neither deleted nor reported as deleted.
    EXPECT_FALSE (manager->deleteUserPreset ("Dir"));
    EXPECT_TRUE (home.getPresetFolder().getChildFile ("Dir.korvane").isDirectory());
}

TEST_F (PresetManagerTest, SymbolicLinksAreListedAndDeletedAsLinksNeverTheirTargets)
{
    juce::ValueTree tree { "Parameters" };
    tree.appendChild (paramChild ("drive", 24.0), nullptr);
    const auto preset = streamOf (tree);
    // The target lies under the temporary root but outside the preset folder.
    const auto target = home.getRoot().getChildFile ("target.korvane");
    ASSERT_TRUE (target.replaceWithData (preset.getData(), preset.getSize()));
    const auto targetFolder = home.getRoot().getChildFile ("folder");
    ASSERT_TRUE (targetFolder.createDirectory());

    // Listed in this order; a link that leads nowhere, or only to itself, loads nothing.
    const std::pair<juce::String, juce::String> listedLinks[] {
        { "Dangling", home.getRoot().getChildFile ("missing.korvane").getFullPathName() },
        { "Linked", target.getFullPathName() },
        { "Loop", presetFile ("Loop").getFullPathName() },
    };

    for (const auto& [name, linkTarget] : listedLinks)
        ASSERT_TRUE (juce::File::createSymbolicLink (presetFile (name), linkTarget, false)) << name;

    // A link to a folder, named like a preset.
    ASSERT_TRUE (targetFolder.createSymbolicLink (presetFile ("Folder"), false));

    manager->refreshUserList();
    // The folder link is absent from the list.
    EXPECT_EQ (manager->userNames, juce::StringArray ({ "Dangling", "Linked", "Loop" }));

    for (const auto& [name, linkTarget] : listedLinks)
    {
        SCOPED_TRACE (name.quoted());
        setDistinctValues();
        auto expected = allValues();
        if (name == "Linked")
            expected[ParameterIds::drive] = 24.0f;

        manager->loadUserPreset (name);
        EXPECT_EQ (allValues(), expected);

        EXPECT_TRUE (manager->deleteUserPreset (name));
        EXPECT_FALSE (presetFile (name).isSymbolicLink());
        EXPECT_FALSE (manager->userNames.contains (name));
    }

    EXPECT_TRUE (manager->userNames.isEmpty());
    juce::MemoryBlock targetContent;
    ASSERT_TRUE (target.loadFileAsData (targetContent));
    // The target's bytes are unchanged after its link was deleted.
    EXPECT_EQ (targetContent, preset);

    // Like a folder of that name, a link to a folder is not listed, and stays.
    EXPECT_FALSE (manager->deleteUserPreset ("Folder"));
    EXPECT_TRUE (presetFile ("Folder").isSymbolicLink());
    EXPECT_TRUE (targetFolder.isDirectory());
}

TEST_F (PresetManagerTest, EveryListedNameLoadsItsValuesAndCanBeDeleted)
{
    // Files put in the folder by other means, such as copied from another machine: on Linux each of
    // these is an ordinary file name, though the save dialog would refuse most of them as typed.
    const std::vector<std::pair<juce::String, float>> presets {
        { "a\\b", 8.0f },
        { "tab\tname", 9.0f },
        { ".hidden", 10.0f },
        { "trailing ", 11.0f },
        { juce::String (juce::CharPointer_UTF8 ("Ch\xc3\xa2teau \xe9\x9f\xb3")), 12.0f },
        { "~tilde", 13.0f },
        { "line\nbreak", 14.0f },
        { "..\\x", 15.0f },
    };

    for (const auto& [name, drive] : presets)
    {
        juce::ValueTree tree { "Parameters" };
        tree.appendChild (paramChild ("drive", drive), nullptr);
        writePresetFile (name, streamOf (tree));
        // The literal path must land directly in the preset folder, so backslashes, tilde and line
        // break stay inside the file name.
        ASSERT_EQ (presetFile (name).getParentDirectory(), home.getPresetFolder()) << name;
    }

    manager->refreshUserList();
    // On failure, the list is printed as one joined, quoted string through the PrintTo above.
    ASSERT_EQ (manager->userNames.size(), static_cast<int> (presets.size())) << ::testing::PrintToString (manager->userNames);

    for (const auto& [name, drive] : presets)
    {
        SCOPED_TRACE (name.quoted());
        EXPECT_TRUE (manager->userNames.contains (name));

        // Drive is reset to 0 before each load, so the value read back must come from that one
        // file.
        setValue (ParameterIds::drive, 0.0f);
        manager->loadUserPreset (name);
        EXPECT_FLOAT_EQ (valueOf (ParameterIds::drive), drive);

        EXPECT_TRUE (manager->deleteUserPreset (name));
        EXPECT_FALSE (presetFile (name).exists());
        EXPECT_FALSE (manager->userNames.contains (name));
    }

    // No file or folder is left in the preset folder after all the deletes.
    EXPECT_TRUE (listAll (home.getPresetFolder()).isEmpty());
}

TEST_F (PresetManagerTest, NamesThatLeadOutOfThePresetFolderReachNothing)
{
    // Valid presets lying where an unfiltered name would reach them.
    const auto korvaneFolder = home.getPresetFolder().getParentDirectory();
    const auto outside = home.getRoot().getChildFile ("outside");
    juce::ValueTree tree { "Parameters" };
    tree.appendChild (paramChild ("drive", 24.0), nullptr);
    const auto preset = streamOf (tree);

    for (const auto& target : { korvaneFolder.getChildFile ("x.korvane"), outside.getChildFile ("y.korvane"),
                                home.getPresetFolder().getChildFile ("Vocal ").getChildFile (" Warm Tube.korvane"),
                                home.getPresetFolder().getChildFile ("~").getChildFile ("z.korvane"),
                                home.getHomeFolder().getChildFile ("z.korvane"),
                                juce::File ("/abs.korvane"),
                                home.getPresetFolder().getChildFile (".korvane"),
                                home.getPresetFolder().getChildFile ("..korvane"),
                                home.getPresetFolder().getChildFile ("...korvane") })
    {
        // Targets outside the temporary root, such as /abs.korvane, are not created; the test only
        // requires that they don't already exist.
        if (! target.isAChildOf (home.getRoot()))
        {
            ASSERT_FALSE (target.exists()) << target.getFullPathName();
            continue;
        }

        // The parent is created first, because some targets sit in folders such as "Vocal " or "~"
        // that don't exist yet.
        ASSERT_TRUE (target.getParentDirectory().createDirectory());
        ASSERT_TRUE (target.replaceWithData (preset.getData(), preset.getSize()));
    }

    // Empty and dot names, relative and absolute paths, tilde paths, names with a slash, and a
    // factory-style name with " / ".
    const juce::StringArray refused {
        "", ".", "..", "../x", "../../../outside/y", outside.getChildFile ("y").getFullPathName(), "/abs",
        "~/z", "Drums/Kick", "Vocal / Warm Tube", "./x", "x/"
    };

    manager->refreshUserList();
    const auto listed = manager->userNames;
    // The whole temporary tree is listed beforehand, so any file a refused save writes or a
    // refused delete removes will show.
    const auto filesBefore = listAll (home.getRoot());
    setDistinctValues();
    const auto valuesBefore = allValues();

    for (const auto& name : refused)
    {
        SCOPED_TRACE (name.quoted());
        // For every refused name, save returns false, load changes nothing and delete returns
        // false.
        EXPECT_FALSE (manager->saveUserPreset (name));
        manager->loadUserPreset (name);
        EXPECT_FALSE (manager->deleteUserPreset (name));
    }

    EXPECT_EQ (listAll (home.getRoot()), filesBefore);
    // Checked directly, because it lies outside the listed root.
    EXPECT_FALSE (juce::File ("/abs.korvane").exists());
    EXPECT_EQ (allValues(), valuesBefore);
    EXPECT_EQ (manager->userNames, listed);
}

TEST_F (PresetManagerTest, SavingRefusesNamesThatAreUnsafeOrUnportableAsTyped)
{
    // A backslash, a tab, a line break, a leading tilde, and the control characters DEL and NEL in
    // front of text.
    const juce::StringArray refused {
        "a\\b", "..\\x", "tab\there", "line\nbreak", "~", "~x",
        juce::String::charToString (0x7f) + "del", juce::String::charToString (0x85) + "nel"
    };

    const auto filesBefore = listAll (home.getRoot());

    for (const auto& name : refused)
        EXPECT_FALSE (manager->saveUserPreset (name)) << name.quoted();

    // No file appears anywhere under the root, and the list stays empty.
    EXPECT_EQ (listAll (home.getRoot()), filesBefore);
    EXPECT_TRUE (manager->userNames.isEmpty());
}
} // namespace
