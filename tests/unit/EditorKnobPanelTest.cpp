/*
 * Drives the editor's seven knobs and its tone switch through the test harness and checks that
 * mouse resets, host automation, switch clicks and typed text all reach the processor's parameters
 * and come back to the controls. Each test opens an editor through the fixture and reaches its
 * private controls through KorvaneEditorTestAccess. Where a gesture is checked, a
 * RecordingListener is attached to the processor only for the span of the interaction, so its
 * begins, ends and changes hold just that gesture. pumpMessages runs the message loop so that
 * updates queued there reach the controls before the checks.
 */
#include "EditorTestHarness.h"
#include "ParameterIds.h"

using Access = KorvaneEditorTestAccess;
using EditorTesting::mouseEvent;

namespace
{
class EditorKnobPanel : public EditorTesting::EditorTest
{
protected:
    // Gives the index a RecordingListener records for a parameter; the ID must name an existing
    // parameter, since the result of getParameter is dereferenced directly.
    int parameterIndex (const char* id) { return processor.apvts.getParameter (id)->getParameterIndex(); }
};

// One knob's reset check: column is the knob's place in the left-to-right knobs array, resetValue
// is what the gesture must set, and elsewhere is a different value the parameter is moved to
// first, so a reset that did nothing would fail.
struct ResetCase
{
    size_t column;
    const char* id;
    float resetValue;
    float elsewhere;
};

// The editor's reset values differ from the parameter defaults for iron, drive, character and tone.
const std::vector<ResetCase> resetCases {
    { 0, ParameterIds::inputTrim, 0.0f, 5.0f },   { 1, ParameterIds::iron, 0.0f, 60.0f },
    { 2, ParameterIds::drive, 0.0f, 12.0f },      { 3, ParameterIds::character, 0.5f, 0.9f },
    { 4, ParameterIds::tone, 0.5f, 0.1f },        { 5, ParameterIds::mix, 100.0f, 20.0f },
    { 6, ParameterIds::output, 0.0f, -6.0f },
};
} // namespace

TEST_F (EditorKnobPanel, DoubleClickAndAltClickResetEachKnobInOneGesture)
{
    auto& e = openEditor();
    const auto knobs = Access::knobs (e);

    for (const bool useAltClick : { false, true })
    {
        for (const auto& c : resetCases)
        {
            SCOPED_TRACE (juce::String (c.id) + (useAltClick ? " alt-click" : " double-click"));
            setParameter (c.id, c.elsewhere);
            auto& knob = *knobs[c.column];
            // The knob must already show the moved value, or the reset check below could pass
            // without the gesture doing anything.
            ASSERT_NEAR (knob.getValue(), c.elsewhere, 1.0e-4);

            // The listener is attached only around the gesture, so the begins and ends checked
            // below come from the reset alone.
            EditorTesting::RecordingListener listener;
            processor.addListener (&listener);

            // A point inside the dial, which the knob look draws centred near (43, 50.44) in the
            // knob's own coordinates.
            const juce::Point<float> centre { 43.0f, 50.0f };
            if (useAltClick)
            {
                // Alt-click is a press with alt and the left button held, then a release reporting
                // alt only, as a real button-up carries no button flag.
                const auto mods = juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier);
                knob.mouseDown (mouseEvent (knob, centre, mods));
                knob.mouseUp (mouseEvent (knob, centre, juce::ModifierKeys (juce::ModifierKeys::altModifier)));
            }
            else
            {
                // The final 2 is the click count, which makes this a double-click event.
                knob.mouseDoubleClick (mouseEvent (knob, centre, juce::ModifierKeys::leftButtonModifier, 2));
            }

            processor.removeListener (&listener);

            EXPECT_NEAR (parameterValue (c.id), c.resetValue, 1.0e-4);
            const auto index = parameterIndex (c.id);
            // Exactly one begin and one end for this index means the reset is a single host
            // gesture, with at least one value change inside it.
            EXPECT_EQ (listener.begins, juce::Array<int> { index });
            EXPECT_EQ (listener.ends, juce::Array<int> { index });
            EXPECT_TRUE (listener.changes.contains (index));
        }
    }
}

TEST_F (EditorKnobPanel, HostAutomationMovesKnobsAndSwitch)
{
    auto& e = openEditor();
    auto& drive = *Access::knobs (e)[2];
    auto& toneSwitch = Access::toneSwitch (e);

    setParameter (ParameterIds::drive, 12.5f);
    EditorTesting::pumpMessages();
    EXPECT_NEAR (drive.getValue(), 12.5, 1.0e-4);
    // Drive's text shows one decimal and a dB suffix.
    EXPECT_EQ (drive.getTextFromValue (drive.getValue()), "12.5 dB");

    // Setting 0 then 1 checks that the switch follows automation both ways, since it starts on.
    setParameter (ParameterIds::toneCustom, 0.0f);
    EditorTesting::pumpMessages();
    EXPECT_FALSE (toneSwitch.getToggleState());

    setParameter (ParameterIds::toneCustom, 1.0f);
    EditorTesting::pumpMessages();
    EXPECT_TRUE (toneSwitch.getToggleState());
}

TEST_F (EditorKnobPanel, ClickingTheSwitchTurnsTheParameterOffInOneGesture)
{
    auto& e = openEditor();
    EditorTesting::RecordingListener listener;
    processor.addListener (&listener);

    // The switch starts on, so one click must turn it off inside a single begin/end pair; below
    // 0.5 accepts any off value of the parameter.
    Access::toneSwitch (e).triggerClick();
    EditorTesting::pumpMessages();
    processor.removeListener (&listener);

    const auto index = parameterIndex (ParameterIds::toneCustom);
    EXPECT_LT (parameterValue (ParameterIds::toneCustom), 0.5f);
    EXPECT_FALSE (Access::toneSwitch (e).getToggleState());
    EXPECT_EQ (listener.begins, juce::Array<int> { index });
    EXPECT_EQ (listener.ends, juce::Array<int> { index });
}

TEST_F (EditorKnobPanel, TypedTextGoesThroughTheParameterAndBackToTheKnobsFormat)
{
    auto& e = openEditor();
    auto& iron = *Access::knobs (e)[1];

    // Three spellings of the same value must parse alike, and the synchronous notification pushes
    // each one through the parameter before its text is read back as "35 %".
    for (const auto* typed : { "35", "35 %", "35.0" })
    {
        iron.setValue (iron.getValueFromText (typed), juce::sendNotificationSync);
        EXPECT_EQ (iron.getTextFromValue (iron.getValue()), "35 %") << typed;
    }
}
