/*
 * Drives the editor's meter timer by hand and checks the clip lamps, hold markers, clip-box
 * presses and repaint areas that result. Each test stops the timer on opening, sets the
 * processor's peak fields and runs the ticks itself, so every count is exact. RepaintRecorder is
 * installed as the editor's cached image, and it collects each requested repaint area instead of
 * drawing.
 */
#include "EditorTestHarness.h"

using Access = KorvaneEditorTestAccess;
using EditorTesting::mouseEvent;

namespace
{
class EditorMeterTimer : public EditorTesting::EditorTest
{
protected:
    KorvaneAudioProcessorEditor& openStoppedEditor()
    {
        auto& e = openEditor();
        Access::stopTimer (e);
        return e;
    }

    // Collects the areas that the editor asks to have repainted, in window pixels.
    struct RepaintRecorder final : public juce::CachedComponentImage
    {
        void paint (juce::Graphics&) override {}
        // A request for the whole component is flagged rather than listed, so a test can tell it
        // apart from area repaints.
        bool invalidateAll() override { wholeWindow = true; return false; }
        bool invalidate (const juce::Rectangle<int>& area) override { areas.push_back (area); return false; }
        void releaseResources() override {}

        std::vector<juce::Rectangle<int>> areas;
        bool wholeWindow = false;
    };

    RepaintRecorder& recordRepaints (KorvaneAudioProcessorEditor& e)
    {
        // The editor is made visible first, since the framework ignores repaint requests for a
        // component that is not visible.
        e.setVisible (true);
        auto recorder = std::make_unique<RepaintRecorder>();
        auto& recorded = *recorder;
        e.setCachedComponentImage (recorder.release());
        recorded.wholeWindow = false; // installing it asks for one full repaint
        return recorded;
    }

    void ticks (KorvaneAudioProcessorEditor& e, int count)
    {
        for (int i = 0; i < count; ++i)
            Access::tick (e);
    }
};
} // namespace

// A tick whose peak reaches 0.995 sets the counter to 90, and each quieter tick takes one off.
// After 89 quiet ticks it reads 1, and the 90th leaves it at 0, where it stays. Each side keeps
// its own counter.
TEST_F (EditorMeterTimer, ClipLampStaysLitFor89TicksAfterTheLastClippingTick)
{
    auto& e = openStoppedEditor();
    auto& counters = Access::clipHoldTicks (e);

    processor.inputPeakLevel = 0.9949f;
    Access::tick (e);
    EXPECT_EQ (counters[0], 0);

    processor.inputPeakLevel = 0.995f;
    Access::tick (e);
    EXPECT_EQ (counters[0], 90);
    EXPECT_EQ (counters[1], 0);

    processor.inputPeakLevel = 0.5f;
    ticks (e, 89);
    EXPECT_EQ (counters[0], 1);
    Access::tick (e);
    EXPECT_EQ (counters[0], 0);
    ticks (e, 5);
    EXPECT_EQ (counters[0], 0);

    processor.outputPeakLevel = 1.2f;
    Access::tick (e);
    EXPECT_EQ (counters[1], 90);
    EXPECT_EQ (counters[0], 0);
}

// The numbers fit a fall of 0.02 per tick: 0.8 − 10 × 0.02 = 0.6. Forty more steps would pass
// below 0.3, so the peak floors the hold there. From 1.0, fifty steps leave only a float residue,
// and the next tick reaches 0.
TEST_F (EditorMeterTimer, HoldMarkerFallsByStepsButNeverBelowThePeak)
{
    auto& e = openStoppedEditor();
    auto& hold = Access::meterHold (e);

    processor.inputPeakLevel = 1.0f;
    Access::tick (e);
    EXPECT_EQ (hold[0], 1.0f);

    processor.inputPeakLevel = 0.0f;
    ticks (e, 50);
    EXPECT_GT (hold[0], 0.0f);
    EXPECT_LT (hold[0], 1.0e-5f);
    Access::tick (e);
    EXPECT_EQ (hold[0], 0.0f);

    processor.outputPeakLevel = 0.8f;
    Access::tick (e);
    processor.outputPeakLevel = 0.3f;
    ticks (e, 10);
    EXPECT_NEAR (hold[1], 0.6f, 1.0e-5f);
    ticks (e, 40);
    EXPECT_EQ (hold[1], 0.3f);
}

TEST_F (EditorMeterTimer, PressOnAClipBoxClearsOnlyItsCounter)
{
    auto& e = openStoppedEditor();
    auto& counters = Access::clipHoldTicks (e);

    // Window pixels; a box holds its left and top design edges but not its right and bottom ones.
    struct Press
    {
        int x, y, clearedSide;
    };
    // Each press sits on a box corner or one pixel past an edge. The input box spans x 763..791
    // and y 218..230, and the output box spans y 243..256. The press at (400, 150) is far from
    // both.
    const std::vector<Press> presses {
        { 763, 218, 0 }, { 791, 230, 0 }, { 792, 225, -1 }, { 770, 217, -1 }, { 770, 231, -1 },
        { 763, 243, 1 }, { 791, 256, 1 }, { 770, 257, -1 }, { 762, 250, -1 }, { 400, 150, -1 },
    };

    for (const auto& press : presses)
    {
        SCOPED_TRACE (juce::String (press.x) + ", " + juce::String (press.y));
        counters = { 40, 40 };
        const juce::Point<float> at { static_cast<float> (press.x), static_cast<float> (press.y) };
        e.mouseDown (mouseEvent (e, at, juce::ModifierKeys::leftButtonModifier));

        EXPECT_EQ (counters[0], press.clearedSide == 0 ? 0 : 40);
        EXPECT_EQ (counters[1], press.clearedSide == 1 ? 0 : 40);
    }
}

TEST_F (EditorMeterTimer, PressesReachTheEditorOnlyAwayFromControls)
{
    auto& e = openStoppedEditor();
    e.setVisible (true);

    // No child component covers the clip boxes, so presses there reach the editor's own mouseDown,
    // while a press on a knob goes to the knob.
    EXPECT_EQ (e.getComponentAt (770, 225), &e);
    EXPECT_EQ (e.getComponentAt (770, 250), &e);
    EXPECT_EQ (e.getComponentAt (60, 120), Access::knobs (e)[0]);
}

TEST_F (EditorMeterTimer, ClearedLampLightsAgainOnTheNextTickWhileStillClipping)
{
    auto& e = openStoppedEditor();
    auto& counters = Access::clipHoldTicks (e);

    processor.inputPeakLevel = 1.0f;
    Access::tick (e);
    e.mouseDown (mouseEvent (e, { 770.0f, 225.0f }, juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ (counters[0], 0);
    // Clearing only zeroes the counter, so the peak, still at 1.0, sets it back to 90 on the very
    // next tick.
    Access::tick (e);
    EXPECT_EQ (counters[0], 90);
}

TEST_F (EditorMeterTimer, TicksAndPressesRepaintOnlyTheMeterAreasInWindowPixels)
{
    auto& e = openStoppedEditor();
    auto& recorder = recordRepaints (e);

    using R = juce::Rectangle<int>;
    const R inMeter { 24, 218, 734, 14 }, outMeter { 24, 243, 734, 14 }, scale { 24, 231, 734, 12 };
    const R inClip { 763, 218, 29, 14 }, outClip { 763, 243, 29, 14 };

    Access::tick (e);
    EXPECT_EQ (recorder.areas, (std::vector<R> { inMeter, outMeter, scale, inClip, outClip }));

    recorder.areas.clear();
    // A press on the output box repaints only that box, and the press away from the boxes repaints
    // nothing.
    e.mouseDown (mouseEvent (e, { 770.0f, 250.0f }, juce::ModifierKeys::leftButtonModifier));
    e.mouseDown (mouseEvent (e, { 400.0f, 150.0f }, juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ (recorder.areas, (std::vector<R> { outClip }));
    EXPECT_FALSE (recorder.wholeWindow);
}
