/*
 * Checks the editor's fixed window size, where every control sits on its unscaled content surface,
 * what the knobs' value boxes show, how captions and the switch are styled and stacked, which
 * look-and-feel each control uses, and that deferred relayout and host-driven opening behave. The
 * editor is a fixed 816×282 window holding a 960×332 content component scaled by 0.85, so all
 * control bounds are checked in the content's design units. Private children are reached through
 * KorvaneEditorTestAccess.
 */
#include "EditorTestHarness.h"
#include "ParameterIds.h"

using Access = KorvaneEditorTestAccess;

namespace
{
class EditorLayout : public EditorTesting::EditorTest
{
};

// Returns the first Label child of a slider, which is the value text box the slider creates;
// nullptr makes the callers' assertion fail instead of dereferencing.
juce::Label* textBoxOf (juce::Slider& knob)
{
    for (auto* child : knob.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label;

    return nullptr;
}
} // namespace

TEST_F (EditorLayout, WindowIsFixedAtTheScaledDesignSurface)
{
    auto& e = openEditor();

    // 960 × 0.85 = 816 and 332 × 0.85 = 282.2, so the window is the content's design surface
    // scaled down and cut to whole pixels.
    EXPECT_EQ (e.getBounds(), juce::Rectangle<int> (0, 0, 816, 282));
    EXPECT_FALSE (e.isResizable());
    // Equal minimum and maximum sizes leave the host no room to resize.
    ASSERT_NE (e.getConstrainer(), nullptr);
    EXPECT_EQ (e.getConstrainer()->getMinimumWidth(), 816);
    EXPECT_EQ (e.getConstrainer()->getMaximumWidth(), 816);
    EXPECT_EQ (e.getConstrainer()->getMinimumHeight(), 282);
    EXPECT_EQ (e.getConstrainer()->getMaximumHeight(), 282);

    auto& content = Access::content (e);
    // The content keeps its design size and only its transform scales it, so every child bound
    // below is in design units.
    EXPECT_EQ (content.getBounds(), juce::Rectangle<int> (0, 0, 960, 332));
    EXPECT_EQ (content.getTransform().mat00, 0.85f);
    EXPECT_EQ (content.getTransform().mat11, 0.85f);
}

TEST_F (EditorLayout, EveryControlLiesWhereTheLayoutPutsIt)
{
    auto& e = openEditor();
    const auto knobs = Access::knobs (e);
    const auto captions = Access::captions (e);

    // Columns step 132 units from x 41: column 6 starts at 41 + 6 × 132 = 833 and ends at 919;
    // each caption at y 176 overlaps the lower part of its 136-high knob.
    for (int i = 0; i < 7; ++i)
    {
        SCOPED_TRACE (i);
        auto& knob = *knobs[static_cast<size_t> (i)];
        EXPECT_EQ (knob.getBounds(), juce::Rectangle<int> (41 + 132 * i, 80, 86, 136));
        EXPECT_EQ (captions[static_cast<size_t> (i)]->getBounds(), juce::Rectangle<int> (41 + 132 * i, 176, 86, 16));

        auto* textBox = textBoxOf (knob);
        ASSERT_NE (textBox, nullptr);
        // Text box bounds are relative to the knob, so adding the knob's position gives content
        // coordinates; for column 0 the box sits at (13, 114) inside the knob, centred across its
        // 86 width as (86 − 60) / 2 = 13.
        EXPECT_EQ (textBox->getBounds() + knob.getPosition(), juce::Rectangle<int> (54 + 132 * i, 194, 60, 22));
    }

    EXPECT_EQ (Access::toneSwitch (e).getBounds(), juce::Rectangle<int> (580, 222, 64, 18));
    // The preset row at y 20 runs combo 468–768, save 774–864 and delete 870–954, with 6-unit
    // gaps.
    EXPECT_EQ (Access::presetCombo (e).getBounds(), juce::Rectangle<int> (468, 20, 300, 24));
    EXPECT_EQ (Access::saveButton (e).getBounds(), juce::Rectangle<int> (774, 20, 90, 24));
    EXPECT_EQ (Access::deleteButton (e).getBounds(), juce::Rectangle<int> (870, 20, 84, 24));
}

TEST_F (EditorLayout, TextBoxesShowEachKnobsFormatFromTheStart)
{
    auto& e = openEditor();
    // Initial texts show each knob's format: two decimals for input, whole percent for iron and
    // mix, one decimal with dB for drive and output, three decimals for character and tone.
    const juce::StringArray expected { "0.00", "35 %", "1.0 dB", "0.490", "0.487", "100 %", "0.0 dB" };
    const auto knobs = Access::knobs (e);

    for (int i = 0; i < 7; ++i)
    {
        auto* textBox = textBoxOf (*knobs[static_cast<size_t> (i)]);
        ASSERT_NE (textBox, nullptr);
        EXPECT_EQ (textBox->getText(), expected[i]) << "column " << i;
    }
}

TEST_F (EditorLayout, ValueTextsRoundAsTheKnobsShowThem)
{
    auto& e = openEditor();
    const auto knobs = Access::knobs (e);
    auto& iron = *knobs[1];
    auto& mix = *knobs[5];
    auto& output = *knobs[6];
    auto& drive = *knobs[2];
    auto& tone = *knobs[4];

    // Rounding cases: 34.5 rounds up to 35 %, 0.4 down to 0 %, 99.5 up to 100 %, and −0.04 keeps
    // its minus sign as −0.0 dB.
    const std::vector<std::tuple<juce::Slider*, double, juce::String>> cases {
        { &iron, 34.5, "35 %" }, { &iron, 0.4, "0 %" }, { &mix, 99.5, "100 %" },
        { &output, -0.04, "-0.0 dB" }, { &drive, 1.0, "1.0 dB" }, { &tone, 0.49, "0.490" }
    };

    for (const auto& [knob, value, text] : cases)
        EXPECT_EQ (knob->getTextFromValue (value), text) << value;
}

TEST_F (EditorLayout, CaptionsAndSwitchAreStyledAndStacked)
{
    auto& e = openEditor();
    const juce::StringArray texts { "INPUT", "IRON", "DRIVE", "CHARACTER", "TONE", "MIX", "OUTPUT" };
    const auto captions = Access::captions (e);

    for (int i = 0; i < 7; ++i)
    {
        auto& caption = *captions[static_cast<size_t> (i)];
        EXPECT_EQ (caption.getText(), texts[i]);
        EXPECT_EQ (caption.getJustificationType(), juce::Justification::centred);
        EXPECT_EQ (caption.findColour (juce::Label::textColourId), juce::Colour (0xf0ffffff));
        EXPECT_FALSE (caption.isEditable());
    }

    auto& toneSwitch = Access::toneSwitch (e);
    EXPECT_EQ (toneSwitch.getButtonText(), "CUSTOM");
    EXPECT_EQ (toneSwitch.getTooltip(), "CUSTOM tone curve (toggle)");
    EXPECT_TRUE (toneSwitch.getToggleState());
    // The switch is both always-on-top and the last child, so it stays above the knob it overlaps.
    EXPECT_TRUE (toneSwitch.isAlwaysOnTop());

    // Back to front: the preset row, the input knob and caption, the other knobs, their captions, the switch.
    const auto knobs = Access::knobs (e);
    const std::vector<juce::Component*> expectedOrder {
        &Access::presetCombo (e), &Access::saveButton (e), &Access::deleteButton (e),
        knobs[0], captions[0], knobs[1], knobs[2], knobs[3], knobs[4], knobs[5], knobs[6],
        captions[1], captions[2], captions[3], captions[4], captions[5], captions[6], &toneSwitch
    };
    const auto& children = Access::content (e).getChildren();
    // The count is checked first so the index loop stays in range; order matters because later
    // children paint over earlier ones.
    ASSERT_EQ (children.size(), static_cast<int> (expectedOrder.size()));

    for (size_t i = 0; i < expectedOrder.size(); ++i)
        EXPECT_EQ (children[static_cast<int> (i)], expectedOrder[i]) << "position " << i;
}

TEST_F (EditorLayout, LooksAreSetOnTheirControls)
{
    auto& e = openEditor();

    // Captions inherit the editor's look, the knobs share one knob look and the switch has its
    // own.
    EXPECT_EQ (&e.getLookAndFeel(), &Access::editorLook (e));
    EXPECT_EQ (&Access::toneSwitch (e).getLookAndFeel(), &Access::switchLook (e));
    EXPECT_EQ (&Access::captions (e)[3]->getLookAndFeel(), &Access::editorLook (e));

    for (auto* knob : Access::knobs (e))
        EXPECT_EQ (&knob->getLookAndFeel(), &Access::knobLook (e));
}

TEST_F (EditorLayout, DeferredRelayoutRestoresTheLayoutAndIsHarmlessAfterClosing)
{
    auto& e = openEditor();
    // Moving the combo and pumping the loop checks that a posted relayout puts it back.
    Access::presetCombo (e).setBounds (0, 0, 10, 10);
    EditorTesting::pumpMessages();
    EXPECT_EQ (Access::presetCombo (e).getBounds(), juce::Rectangle<int> (468, 20, 300, 24));

    // Opened and closed before the message loop runs: the posted relayout must find nothing to touch.
    for (int i = 0; i < 3; ++i)
    {
        openEditor();
        editor.reset();
    }
    EditorTesting::pumpMessages();
    // Passing here means only that pumping the queued relayouts after each editor was destroyed
    // did not crash.
    SUCCEED();
}

TEST_F (EditorLayout, HostOpensTheEditorThroughTheEngine)
{
    // createEditorIfNeeded is the host's path; the cast proves the engine returns this plug-in's
    // editor at the scaled size.
    std::unique_ptr<juce::AudioProcessorEditor> view { processor.createEditorIfNeeded() };

    ASSERT_NE (dynamic_cast<KorvaneAudioProcessorEditor*> (view.get()), nullptr);
    EXPECT_EQ (view->getWidth(), 816);
    EXPECT_EQ (view->getHeight(), 282);

    // As the wrapper does when the host closes the view.
    processor.editorBeingDeleted (view.get());
}
