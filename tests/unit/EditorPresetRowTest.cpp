/*
 * Exercises the preset row: the combo box listing factory presets and then user presets, plus the
 * save and delete buttons and their modal dialogs. User presets are written as state files into
 * the temporary preset folder before the editor opens, so the editor lists them when it is built.
 * Dialogs are found as the front modal AlertWindow and driven by clicks or key presses. Each
 * action is followed by pumping the message queue, which runs the clicks and the dialog
 * completions. TearDown cancels any dialog still open before the base teardown destroys the
 * editor.
 */
#include "EditorTestHarness.h"
#include "ParameterIds.h"

#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

using Access = KorvaneEditorTestAccess;

namespace
{
class EditorPresetRow : public EditorTesting::EditorTest
{
protected:
    // A user preset file holding the current state with drive at the given value.
    void writeUserPreset (const juce::String& name, float drive)
    {
        // Drive is set only while the file is written and is restored afterwards, so the editor
        // opens with whatever value the test had.
        const auto before = parameterValue (ParameterIds::drive);
        setParameter (ParameterIds::drive, drive);
        // A failing ASSERT here returns only from this helper, and the test itself carries on.
        ASSERT_TRUE (presetFolder().createDirectory());
        juce::FileOutputStream out { presetFile (name) };
        ASSERT_TRUE (out.openedOk());
        // The whole current state is written, so the file differs from the surrounding state only
        // in drive.
        processor.apvts.copyState().writeToStream (out);
        setParameter (ParameterIds::drive, before);
    }

    // Taken literally, as a file manager would name it: getChildFile would read a leading "~" as a home folder.
    juce::File presetFile (const juce::String& name) const
    {
        return juce::File (presetFolder().getFullPathName() + "/" + name + ".korvane");
    }

    static juce::AlertWindow* frontDialog()
    {
        auto* manager = juce::ModalComponentManager::getInstance();
        // Only the front modal is examined. The result is null when no modal is open or when it is
        // not an AlertWindow.
        return manager->getNumModalComponents() > 0 ? dynamic_cast<juce::AlertWindow*> (manager->getModalComponent (0)) : nullptr;
    }

    // The dialog's accessible text: its title, a full stop, then the message.
    static juce::String dialogMessage (juce::AlertWindow& dialog)
    {
        for (auto* child : dialog.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return label->getText().fromFirstOccurrenceOf (dialog.getName() + ". ", false, false);
        return {};
    }

    // The size the framework gives a dialog of the same content when it is left to size itself.
    static juce::Rectangle<int> naturalSize (juce::AlertWindow& dialog, juce::Component& editor)
    {
        // The reference is built with the same title, message, icon and parent, then given the
        // same name box and the same buttons in order. Its bounds are therefore the framework's
        // own size for that content.
        juce::AlertWindow reference (dialog.getName(), dialogMessage (dialog), dialog.getAlertType(), &editor);

        if (dialog.getTextEditor ("name") != nullptr)
            reference.addTextEditor ("name", {}, "Name:", false);

        for (int i = 0; i < dialog.getNumButtons(); ++i)
            reference.addButton (dialog.getButton (i)->getButtonText(), i);

        return reference.getLocalBounds();
    }

    static void click (juce::Button& button)
    {
        // triggerClick posts the click as a message rather than running it, so the queue must be
        // pumped before its effects show.
        button.triggerClick();
        EditorTesting::pumpMessages();
    }

    static void press (juce::AlertWindow& dialog, int keyCode)
    {
        // The key is handed to the dialog directly, and pumping then runs the completion it
        // triggers.
        static_cast<juce::Component&> (dialog).keyPressed (juce::KeyPress (keyCode));
        EditorTesting::pumpMessages();
    }

    // Each named preset in turn, in listing order, is the first user item: choose it from the given
    // drive and check the drive it leaves, then delete it with "Yes" and check that it is gone.
    void chooseAndDeleteEachFirstUserItem (KorvaneAudioProcessorEditor& e,
                                           const std::vector<std::pair<juce::String, float>>& drivesByName,
                                           float driveBefore)
    {
        auto& combo = Access::presetCombo (e);

        for (const auto& [name, drive] : drivesByName)
        {
            SCOPED_TRACE (name.quoted());
            // Index 17 (ID 18) is the first item after the 17 factory items, and each delete moves
            // the next name into that slot.
            ASSERT_EQ (combo.getItemText (17), "User / " + name);

            // Drive is reset first, so a preset that loads nothing leaves driveBefore. The caller
            // can pass that value as the preset's expected drive.
            setParameter (ParameterIds::drive, driveBefore);
            combo.setSelectedId (18, juce::sendNotificationSync);
            EXPECT_NEAR (parameterValue (ParameterIds::drive), drive, 1.0e-4f);

            click (Access::deleteButton (e));
            auto* dialog = frontDialog();
            ASSERT_NE (dialog, nullptr);
            click (*dialog->getButton ("Yes"));

            // exists() follows a link, so a dangling link is also checked for as a link in its own
            // right.
            EXPECT_FALSE (presetFile (name).exists() || presetFile (name).isSymbolicLink());
        }
    }

    void TearDown() override
    {
        // Dialogs left open are closed and their completions are run before the base teardown
        // destroys the editor.
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        EditorTesting::pumpMessages();
        EditorTest::TearDown();
    }
};
} // namespace

TEST_F (EditorPresetRow, MenuListsFactoryThenUserPresetsAndShowsTheFirstWithoutApplyingIt)
{
    // Beta is written first yet Alpha is listed first, so user items are ordered by name and not
    // by the order they were written in.
    writeUserPreset ("Beta", 3.0f);
    writeUserPreset ("Alpha", 2.0f);
    EditorTesting::RecordingListener listener;
    // The listener observes only the editor's construction, because it is removed right
    // afterwards.
    processor.addListener (&listener);

    auto& combo = Access::presetCombo (openEditor());
    processor.removeListener (&listener);

    ASSERT_EQ (combo.getNumItems(), 19);
    EXPECT_EQ (combo.getItemText (0), "Factory / General / Analog Texture");
    EXPECT_EQ (combo.getItemText (16), "Factory / Master / Glue Satin");
    EXPECT_EQ (combo.getItemText (17), "User / Alpha");
    EXPECT_EQ (combo.getItemText (18), "User / Beta");
    // IDs run from 1 to 19 in listing order, so ID n is item n − 1.
    for (int i = 0; i < 19; ++i)
        EXPECT_EQ (combo.getItemId (i), i + 1);

    EXPECT_EQ (combo.getSelectedId(), 1);
    EXPECT_EQ (combo.getTextWhenNothingSelected(), "Presets");
    // The first item is shown as selected but is not applied. No parameter change reaches the
    // host, and drive keeps 1.0.
    EXPECT_TRUE (listener.changes.isEmpty());
    EXPECT_FLOAT_EQ (parameterValue (ParameterIds::drive), 1.0f);
}

TEST_F (EditorPresetRow, ChoosingAnItemAppliesItAndTellsTheHostOnce)
{
    writeUserPreset ("Alpha", 20.0f);
    auto& combo = Access::presetCombo (openEditor());
    EditorTesting::RecordingListener listener;
    processor.addListener (&listener);

    // ID 1 is already selected, so choosing it again applies nothing and tells the host nothing.
    combo.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_TRUE (listener.changes.isEmpty());
    EXPECT_TRUE (listener.displayChanges.empty());

    combo.setSelectedId (2, juce::sendNotificationSync); // "Vocal / Edge Pop"
    EXPECT_FLOAT_EQ (parameterValue (ParameterIds::drive), 6.0f);
    // The factory preset opens eight gestures. The user preset chosen below opens none of its own
    // but still sends one display change.
    EXPECT_EQ (listener.begins.size(), 8);
    ASSERT_EQ (listener.displayChanges.size(), 1u);
    const auto& details = listener.displayChanges.front();
    EXPECT_TRUE (details.latencyChanged);
    EXPECT_TRUE (details.parameterInfoChanged);
    EXPECT_TRUE (details.programChanged);
    EXPECT_FALSE (details.nonParameterStateChanged);

    combo.setSelectedId (18, juce::sendNotificationSync);
    EXPECT_NEAR (parameterValue (ParameterIds::drive), 20.0f, 1.0e-4f);
    EXPECT_EQ (listener.begins.size(), 8);
    EXPECT_EQ (listener.displayChanges.size(), 2u);

    // Going back to ID 1 after other items does apply it, and drive returns to 1.0.
    combo.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (parameterValue (ParameterIds::drive), 1.0f);
    EXPECT_EQ (listener.displayChanges.size(), 3u);
    processor.removeListener (&listener);
}

TEST_F (EditorPresetRow, DeleteRefusesFactoryItems)
{
    writeUserPreset ("Alpha", 2.0f);
    auto& e = openEditor();
    // The shown item is factory item 1, so delete only shows information and the user file stays.
    click (Access::deleteButton (e));

    auto* dialog = frontDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Delete Preset");
    EXPECT_EQ (dialog->getAlertType(), juce::MessageBoxIconType::InfoIcon);
    EXPECT_EQ (dialogMessage (*dialog), "Factory presets cannot be deleted.");
    ASSERT_EQ (dialog->getNumButtons(), 1);
    EXPECT_EQ (dialog->getButton (0)->getButtonText(), "OK");

    click (*dialog->getButton (0));
    EXPECT_EQ (frontDialog(), nullptr);
    EXPECT_TRUE (presetFolder().getChildFile ("Alpha.korvane").existsAsFile());
}

TEST_F (EditorPresetRow, SaveDialogStoresTheTrimmedName)
{
    auto& e = openEditor();
    auto& combo = Access::presetCombo (e);
    click (Access::saveButton (e));

    auto* dialog = frontDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Save Preset");
    EXPECT_EQ (dialog->getAlertType(), juce::MessageBoxIconType::QuestionIcon);
    ASSERT_NE (dialog->getTextEditor ("name"), nullptr);
    // A password character of 0 means the typed name is shown as it is.
    EXPECT_EQ (dialog->getTextEditor ("name")->getPasswordCharacter(), 0);

    // Unlike the delete dialog's, neither button answers a key of its own.
    for (const auto* buttonName : { "Save", "Cancel" })
        for (const auto key : { juce::KeyPress::returnKey, juce::KeyPress::escapeKey })
            EXPECT_FALSE (dialog->getButton (buttonName)->isRegisteredForShortcut (juce::KeyPress (key))) << buttonName;

    // Drive is changed while the dialog is open. Saving must neither reload nor reselect, so drive
    // stays 9 and ID 1 stays selected.
    setParameter (ParameterIds::drive, 9.0f);
    // The surrounding spaces are trimmed, so the file is Warm.korvane and the new item is appended
    // as the last entry.
    dialog->getTextEditor ("name")->setText ("  Warm  ");
    click (*dialog->getButton ("Save"));

    EXPECT_EQ (frontDialog(), nullptr);
    EXPECT_TRUE (presetFolder().getChildFile ("Warm.korvane").existsAsFile());
    EXPECT_EQ (combo.getItemText (combo.getNumItems() - 1), "User / Warm");
    EXPECT_EQ (combo.getSelectedId(), 1);
    EXPECT_FLOAT_EQ (parameterValue (ParameterIds::drive), 9.0f);
}

TEST_F (EditorPresetRow, SaveDialogWritesNothingWhenCancelledEmptyOrOrphaned)
{
    auto& e = openEditor();

    // There are three ways to write nothing here: Cancel, a name made only of spaces, and Save
    // after the editor is gone. In every case the folder must end up with no entries at all.
    click (Access::saveButton (e));
    frontDialog()->getTextEditor ("name")->setText ("Cancelled");
    click (*frontDialog()->getButton ("Cancel"));

    click (Access::saveButton (e));
    frontDialog()->getTextEditor ("name")->setText ("   ");
    click (*frontDialog()->getButton ("Save"));

    click (Access::saveButton (e));
    auto* dialog = frontDialog();
    dialog->getTextEditor ("name")->setText ("Late");
    // The dialog outlives its editor here, and its Save completion must write nothing.
    editor.reset();
    click (*dialog->getButton ("Save"));

    EXPECT_EQ (frontDialog(), nullptr);
    EXPECT_EQ (presetFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST_F (EditorPresetRow, DeleteDialogConfirmsWithReturnAndCancelsWithEscape)
{
    writeUserPreset ("Warm", 2.0f);
    auto& e = openEditor();
    auto& combo = Access::presetCombo (e);
    // ID 18 is the only user item, Warm, so delete asks for confirmation instead of refusing.
    combo.setSelectedId (18, juce::sendNotificationSync);

    click (Access::deleteButton (e));
    auto* dialog = frontDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Delete Preset");
    EXPECT_EQ (dialog->getAlertType(), juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (dialogMessage (*dialog), juce::String (juce::CharPointer_UTF8 ("Delete \"Warm\" \xe2\x80\x94 Are you sure?")));

    // Escape cancels, so the file and all 18 items remain.
    press (*dialog, juce::KeyPress::escapeKey);
    EXPECT_EQ (frontDialog(), nullptr);
    EXPECT_TRUE (presetFolder().getChildFile ("Warm.korvane").existsAsFile());
    EXPECT_EQ (combo.getNumItems(), 18);

    click (Access::deleteButton (e));
    // Return confirms, so the file is removed, the list drops to 17 and the selection falls back
    // to ID 1.
    press (*frontDialog(), juce::KeyPress::returnKey);
    EXPECT_EQ (frontDialog(), nullptr);
    EXPECT_FALSE (presetFolder().getChildFile ("Warm.korvane").existsAsFile());
    EXPECT_EQ (combo.getNumItems(), 17);
    EXPECT_EQ (combo.getSelectedId(), 1);
}

TEST_F (EditorPresetRow, DeleteDialogClosedAfterTheEditorDeletesNothing)
{
    writeUserPreset ("Warm", 2.0f);
    auto& e = openEditor();
    Access::presetCombo (e).setSelectedId (18, juce::sendNotificationSync);
    click (Access::deleteButton (e));
    auto* dialog = frontDialog();
    ASSERT_NE (dialog, nullptr);

    // The editor is destroyed while its dialog stays open, so pressing Yes afterwards must find
    // nothing to delete.
    editor.reset();
    click (*dialog->getButton ("Yes"));

    EXPECT_EQ (frontDialog(), nullptr);
    EXPECT_TRUE (presetFolder().getChildFile ("Warm.korvane").existsAsFile());
}

TEST_F (EditorPresetRow, OpenDeleteDialogIsFreedOnceWhenTheFrameworkShutsDown)
{
    writeUserPreset ("Warm", 2.0f);
    auto& e = openEditor();
    Access::presetCombo (e).setSelectedId (18, juce::sendNotificationSync);
    click (Access::deleteButton (e));
    ASSERT_NE (frontDialog(), nullptr);

    // Unloading the plug-in drops the modal stack without running the completions.
    editor.reset();
    juce::ModalComponentManager::deleteInstance();
    EditorTesting::pumpMessages();

    // No top-level window remains, so the dialog was destroyed. Because no completion ran, the
    // file survives.
    EXPECT_EQ (juce::TopLevelWindow::getNumTopLevelWindows(), 0);
    EXPECT_TRUE (presetFolder().getChildFile ("Warm.korvane").existsAsFile());
}

TEST_F (EditorPresetRow, DialogsKeepTheirSizeWhereTheContentFitsAndOtherwiseGrowAroundItCentred)
{
    const juce::String longName { "Late Night Strings for the Cinematic Warmth Session, Take Two" };
    writeUserPreset (longName, 2.0f); // item 18
    writeUserPreset ("Warm", 2.0f);   // item 19
    auto& e = openEditor();
    auto& combo = Access::presetCombo (e);

    const auto openDelete = [&] (int itemId)
    {
        combo.setSelectedId (itemId, juce::sendNotificationSync);
        click (Access::deleteButton (e));
    };

    const std::vector<std::pair<const char*, std::function<void()>>> openers {
        { "save", [&] { click (Access::saveButton (e)); } },
        { "delete", [&] { openDelete (19); } },
        { "delete with a long name", [&] { openDelete (18); } },
    };

    for (const auto& [what, open] : openers)
    {
        SCOPED_TRACE (what);
        open();
        auto* dialog = frontDialog();
        ASSERT_NE (dialog, nullptr);

        const auto natural = naturalSize (*dialog, e);
        // A dialog is at least 420 by 180 and takes its natural size wherever the content needs
        // more. With the long name, the delete message takes more room.
        EXPECT_EQ (dialog->getWidth(), juce::jmax (420, natural.getWidth()));
        EXPECT_EQ (dialog->getHeight(), juce::jmax (180, natural.getHeight()));
        // The dialog's centre must match the editor's within one pixel, which allows for rounding
        // when a size is odd.
        EXPECT_LE (std::abs (dialog->getScreenBounds().getCentreX() - e.getScreenBounds().getCentreX()), 1);
        EXPECT_LE (std::abs (dialog->getScreenBounds().getCentreY() - e.getScreenBounds().getCentreY()), 1);

        for (int i = 0; i < dialog->getNumButtons(); ++i)
        {
            const auto& button = *dialog->getButton (i);
            EXPECT_TRUE (dialog->getLocalBounds().contains (button.getBounds()))
                << button.getButtonText() << " at " << button.getBounds().toString() << " in " << dialog->getLocalBounds().toString();
        }

        if (auto* nameBox = dialog->getTextEditor ("name"))
        {
            EXPECT_TRUE (dialog->getLocalBounds().contains (nameBox->getBounds())) << nameBox->getBounds().toString();
        }

        // Closing with result 0 deletes nothing, as the check that both files still exist at the
        // end confirms.
        dialog->exitModalState (0);
        EditorTesting::pumpMessages();
        ASSERT_EQ (frontDialog(), nullptr);
    }

    EXPECT_TRUE (presetFile (longName).existsAsFile());
    EXPECT_TRUE (presetFile ("Warm").existsAsFile());
}

TEST_F (EditorPresetRow, PresetsWithUnusualFileNamesLoadAndDeleteFromTheRow)
{
    // Files put in the folder by other means, in listing order; the save dialog would refuse these names.
    const std::vector<std::pair<juce::String, float>> presets { { "a\\b", 8.0f }, { "tab\tname", 9.0f }, { "~tilde", 10.0f } };

    // These names are written directly as files, bypassing the save dialog that would refuse them.
    for (const auto& [name, drive] : presets)
        writeUserPreset (name, drive);

    auto& e = openEditor();
    auto& combo = Access::presetCombo (e);
    // The count is the 17 factory items plus the three unusual names.
    ASSERT_EQ (combo.getNumItems(), 20);

    // A starting drive of 0 differs from every preset's drive, so each load is visible.
    chooseAndDeleteEachFirstUserItem (e, presets, 0.0f);
    EXPECT_EQ (combo.getNumItems(), 17);
}

TEST_F (EditorPresetRow, SymbolicLinksDeleteFromTheRowAsLinksNeverTheirTargets)
{
    writeUserPreset ("Target", 7.0f);
    const auto target = home->getRoot().getChildFile ("target.korvane");
    // The real file moves out of the folder, leaving only links in it: one to a missing file and
    // one to the moved file.
    ASSERT_TRUE (presetFile ("Target").moveFileTo (target));
    ASSERT_TRUE (juce::File::createSymbolicLink (presetFile ("Dangling"), home->getRoot().getChildFile ("missing").getFullPathName(), false));
    ASSERT_TRUE (target.createSymbolicLink (presetFile ("Linked"), false));

    auto& e = openEditor();
    auto& combo = Access::presetCombo (e);
    // The count is the 17 factory items plus Dangling and Linked.
    ASSERT_EQ (combo.getNumItems(), 19);

    // The link that leads nowhere loads nothing.
    chooseAndDeleteEachFirstUserItem (e, { { "Dangling", 3.0f }, { "Linked", 7.0f } }, 3.0f);
    EXPECT_EQ (combo.getNumItems(), 17);
    // Deleting Linked removed only the link, and the file it points to is still there.
    EXPECT_TRUE (target.existsAsFile());
}
