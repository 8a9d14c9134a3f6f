#include "HostTestSupport.h"

#include "DemoSignal.h"
#include "EditorSession.h"
#include "PluginLoader.h"
#include "ViewInput.h"
#include "WindowCapture.h"

#include <cstdlib>
#include <map>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int settleMs = 400;
constexpr int viewWidth = 816;
constexpr int viewHeight = 282;
constexpr int instancesAtOnce = 3;
constexpr int inputTimeoutMs = 5000;

std::unique_ptr<juce::AudioPluginInstance> loadStereo()
{
    juce::String error;
    auto instance = PluginLoader::load (HostTestSupport::bundle(), sampleRate, blockSize, error);

    if (instance != nullptr && PluginLoader::setChannels (*instance, 2))
        instance->prepareToPlay (sampleRate, blockSize);

    return instance;
}

// The middle of the tone-curve switch in the view's pixels: its design bounds (580, 222, 64, 18)
// at the editor's scale of 0.85, or, in the framework's generic editor, the "Tone Custom" tick box.
juce::Point<int> toneCustomSwitchPosition()
{
    if constexpr (KORVANE_HAS_OWN_EDITOR != 0)
        return { 520, 196 };
    else
        return { 140, 219 };
}

// The middle of the preset menu in the view's pixels: its design bounds (468, 20, 300, 24) at 0.85.
constexpr juce::Point<int> presetMenuPosition { 525, 27 };

// The middle of the "Save..." button in the view's pixels: its design bounds (774, 20, 90, 24) at 0.85.
constexpr juce::Point<int> saveButtonPosition { 696, 27 };

// The save dialog keeps its width and is never less high than this.
constexpr int saveDialogWidth = 420;
constexpr int saveDialogMinHeight = 180;

// The shortest edge that counts as a button's, in pixels: longer than any stroke of the dialog's text.
constexpr int minButtonEdge = 20;
// How far a button's side may lie outside the straight part of its top and bottom edges: the radius
// of its rounded corners and a little more.
constexpr int maxCornerInset = 8;
// How far a colour may stray from the outline colour, per channel, and still count as outline.
constexpr int outlineTolerance = 24;

// The boxes drawn in the dialog's own outline colour, as found in a picture of it (their bounds to
// within the corners' rounding): in the framework's look every button is outlined so, while the
// text box shows only an underline. Only a box whose four sides all lie within the dialog's border
// is found, so a button cut off by the dialog's edge is missed.
juce::Array<juce::Rectangle<int>> outlinedBoxes (const juce::Image& dialog)
{
    const auto outline = dialog.getPixelAt (dialog.getWidth() / 2, 0);
    const auto isOutline = [&] (int x, int y)
    {
        const auto c = dialog.getPixelAt (x, y);
        return std::abs (c.getRed() - outline.getRed()) <= outlineTolerance
               && std::abs (c.getGreen() - outline.getGreen()) <= outlineTolerance
               && std::abs (c.getBlue() - outline.getBlue()) <= outlineTolerance;
    };

    // The inside of the border: the dialog's own outline is one pixel wide along its edges.
    const auto inside = dialog.getBounds().reduced (2);

    struct Run { int y, left, right; };
    std::vector<Run> runs;

    for (int y = inside.getY(); y < inside.getBottom(); ++y)
    {
        for (int x = inside.getX(); x < inside.getRight();)
        {
            const auto start = x;

            while (x < inside.getRight() && isOutline (x, y))
                ++x;

            if (x - start >= minButtonEdge)
                runs.push_back ({ y, start, x });

            x = juce::jmax (x, start + 1);
        }
    }

    const auto hasSideNear = [&] (int fromX, int toX, int y)
    {
        for (int x = juce::jmax (inside.getX(), fromX); x < juce::jmin (inside.getRight(), toX); ++x)
            if (isOutline (x, y))
                return true;

        return false;
    };

    juce::Array<juce::Rectangle<int>> boxes;

    for (const auto& top : runs)
    {
        for (const auto& bottom : runs)
        {
            if (bottom.y - top.y < minButtonEdge || std::abs (bottom.left - top.left) > 1
                || std::abs (bottom.right - top.right) > 1)
                continue;

            // The nearest edge of the same extent below closes the box, if sides join the two.
            const auto middle = (top.y + bottom.y) / 2;

            if (hasSideNear (top.left - maxCornerInset, top.left, middle) && hasSideNear (top.right, top.right + maxCornerInset, middle))
                boxes.add (juce::Rectangle<int>::leftTopRightBottom (top.left - maxCornerInset, top.y,
                                                                     top.right + maxCornerInset, bottom.y + 1));
            break;
        }
    }

    return boxes;
}

// What the host hears of one parameter while the view is open; the plug-in's edits may arrive on
// any thread.
struct ParameterRecorder final : public juce::AudioProcessorParameter::Listener
{
    std::atomic<int> gestureStarts { 0 };
    std::atomic<int> gestureEnds { 0 };
    std::atomic<float> lastValue { -1.0f };

    void parameterValueChanged (int, float newValue) override { lastValue = newValue; }
    void parameterGestureChanged (int, bool starting) override { ++(starting ? gestureStarts : gestureEnds); }
};

// The framework's generic editor stands in until the plug-in has its own, fixed-size one.
void expectFixedSizeOnceTheOwnEditorIsBuilt (juce::AudioProcessorEditor& editor)
{
    if constexpr (KORVANE_HAS_OWN_EDITOR != 0)
    {
        EXPECT_EQ (editor.getWidth(), viewWidth);
        EXPECT_EQ (editor.getHeight(), viewHeight);
        EXPECT_FALSE (editor.isResizable());
    }
    else
    {
        EXPECT_GT (editor.getWidth(), 0);
        EXPECT_GT (editor.getHeight(), 0);
    }
}
} // namespace

TEST (HostView, OpensWhileAudioPlaysAndShowsOnScreen)
{
    auto instance = loadStereo();
    ASSERT_NE (instance, nullptr);

    {
        EditorSession session (*instance);
        auto* editor = session.getEditor();
        ASSERT_NE (editor, nullptr);

        session.startAudio (DemoSignal::create (sampleRate, 2), sampleRate, blockSize);
        EditorSession::runMessageLoop (settleMs);

        expectFixedSizeOnceTheOwnEditorIsBuilt (*editor);

        const auto screenshot = session.capture();
        ASSERT_TRUE (screenshot.isValid());
        EXPECT_EQ (screenshot.getWidth(), editor->getWidth());
        EXPECT_EQ (screenshot.getHeight(), editor->getHeight());
    }

    // Closing the view must leave the plug-in working.
    juce::AudioBuffer<float> block (2, blockSize);
    block.clear();
    juce::MidiBuffer midi;
    instance->processBlock (block, midi);
    instance->releaseResources();
}

TEST (HostView, SeveralInstancesOpenAtOnceAndCloseInAnyOrder)
{
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
    std::vector<std::unique_ptr<EditorSession>> sessions;

    for (int index = 0; index < instancesAtOnce; ++index)
    {
        instances.push_back (loadStereo());
        ASSERT_NE (instances.back(), nullptr);
        sessions.push_back (std::make_unique<EditorSession> (*instances.back()));
        ASSERT_NE (sessions.back()->getEditor(), nullptr);
    }

    EditorSession::runMessageLoop (settleMs);

    for (auto& session : sessions)
        expectFixedSizeOnceTheOwnEditorIsBuilt (*session->getEditor());

    // The middle one first, then the others, each followed by its plug-in.
    for (auto index : { 1, 0, 2 })
    {
        sessions[static_cast<size_t> (index)] = nullptr;
        EditorSession::runMessageLoop (settleMs / 4);
        instances[static_cast<size_t> (index)]->releaseResources();
        instances[static_cast<size_t> (index)] = nullptr;
    }
}

TEST (HostViewInput, AClickInTheViewReachesTheHostAndItsSavedState)
{
    auto instance = loadStereo();
    ASSERT_NE (instance, nullptr);
    auto* toneCustom = PluginLoader::findParameter (*instance, "Tone Custom");
    ASSERT_NE (toneCustom, nullptr);
    ASSERT_EQ (toneCustom->getValue(), 1.0f);

    ParameterRecorder recorder;
    toneCustom->addListener (&recorder);

    {
        EditorSession session (*instance);
        ASSERT_NE (session.getEditor(), nullptr);
        session.startAudio (DemoSignal::create (sampleRate, 2), sampleRate, blockSize);
        EditorSession::runMessageLoop (settleMs);

        ASSERT_TRUE (ViewInput::click (*session.getEditor(), toneCustomSwitchPosition()));
        EXPECT_TRUE (EditorSession::runMessageLoopUntil ([&] { return recorder.gestureEnds > 0; }, inputTimeoutMs));
        EditorSession::runMessageLoop (settleMs);
    }

    toneCustom->removeListener (&recorder);
    EXPECT_EQ (recorder.gestureStarts, 1);
    EXPECT_EQ (recorder.gestureEnds, 1);
    EXPECT_EQ (recorder.lastValue, 0.0f);
    EXPECT_EQ (toneCustom->getValue(), 0.0f);

    juce::MemoryBlock state;
    instance->getStateInformation (state);
    instance->releaseResources();

    auto restored = loadStereo();
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    EXPECT_EQ (PluginLoader::findParameter (*restored, "Tone Custom")->getValue(), 0.0f);
    restored->releaseResources();
}

TEST (HostViewInput, AFactoryPresetChosenInTheViewReachesTheHostAndItsSavedState)
{
    if constexpr (KORVANE_HAS_OWN_EDITOR == 0)
        GTEST_SKIP() << "the framework's generic editor has no preset menu";

    // "Vocal / Warm Tube", in the host's normalised values; the preset leaves "Auto Gain" alone.
    const std::pair<const char*, float> expectedValues[] {
        { "Input Trim", 0.5f }, { "Iron", 0.3f },  { "Drive", 4.0f / 24.0f }, { "Character", 0.3f },
        { "Tone", 0.4f },       { "Mix", 1.0f },   { "Output", 24.0f / 36.0f }, { "Tone Custom", 0.0f },
    };

    auto instance = loadStereo();
    ASSERT_NE (instance, nullptr);
    std::map<juce::String, std::unique_ptr<ParameterRecorder>> recorders;

    for (auto* parameter : instance->getParameters())
        parameter->addListener ((recorders[parameter->getName (128)] = std::make_unique<ParameterRecorder>()).get());

    {
        EditorSession session (*instance);
        ASSERT_NE (session.getEditor(), nullptr);
        session.startAudio (DemoSignal::create (sampleRate, 2), sampleRate, blockSize);
        EditorSession::runMessageLoop (settleMs);

        // The menu opens on the first factory item; two steps down is the third.
        const auto windowsBefore = WindowCapture::countViewableTopLevelWindows();
        ASSERT_TRUE (ViewInput::click (*session.getEditor(), presetMenuPosition));
        ASSERT_TRUE (EditorSession::runMessageLoopUntil (
            [&] { return WindowCapture::countViewableTopLevelWindows() > windowsBefore; }, inputTimeoutMs));
        ASSERT_TRUE (ViewInput::pressKeys ({ "Down", "Down", "Return" }));
        EXPECT_TRUE (EditorSession::runMessageLoopUntil ([&] { return recorders["Tone Custom"]->gestureEnds > 0; },
                                                         inputTimeoutMs));
        EditorSession::runMessageLoop (settleMs);
    }

    for (auto* parameter : instance->getParameters())
        parameter->removeListener (recorders[parameter->getName (128)].get());

    for (const auto& [name, value] : expectedValues)
    {
        SCOPED_TRACE (name);
        EXPECT_NEAR (PluginLoader::findParameter (*instance, name)->getValue(), value, 1.0e-6f);
        EXPECT_EQ (recorders[name]->gestureStarts, 1);
        EXPECT_EQ (recorders[name]->gestureEnds, 1);
    }

    EXPECT_EQ (PluginLoader::findParameter (*instance, "Auto Gain")->getValue(), 1.0f);
    EXPECT_EQ (recorders["Auto Gain"]->gestureStarts, 0);

    juce::MemoryBlock state;
    instance->getStateInformation (state);
    instance->releaseResources();

    auto restored = loadStereo();
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (state.getData(), static_cast<int> (state.getSize()));

    for (const auto& [name, value] : expectedValues)
        EXPECT_NEAR (PluginLoader::findParameter (*restored, name)->getValue(), value, 1.0e-6f) << name;

    restored->releaseResources();
}

TEST (HostViewInput, TheSaveDialogOpensWholeWithItsButtonsInside)
{
    if constexpr (KORVANE_HAS_OWN_EDITOR == 0)
        GTEST_SKIP() << "the framework's generic editor has no preset row";

    auto instance = loadStereo();
    ASSERT_NE (instance, nullptr);

    {
        EditorSession session (*instance);
        auto* editor = session.getEditor();
        ASSERT_NE (editor, nullptr);
        EditorSession::runMessageLoop (settleMs);

        // The dialog is a window of the plug-in's own, found on screen by its size.
        const auto windowsBefore = WindowCapture::viewableTopLevelWindowBounds();
        const auto findDialog = [&]
        {
            for (const auto& bounds : WindowCapture::viewableTopLevelWindowBounds())
                if (! windowsBefore.contains (bounds) && bounds.getWidth() >= saveDialogWidth
                    && bounds.getHeight() >= saveDialogMinHeight)
                    return bounds;

            return juce::Rectangle<int>();
        };

        ASSERT_TRUE (ViewInput::click (*editor, saveButtonPosition));
        ASSERT_TRUE (EditorSession::runMessageLoopUntil ([&] { return ! findDialog().isEmpty(); }, inputTimeoutMs));
        EditorSession::runMessageLoop (settleMs);
        const auto dialogBounds = findDialog();

        // Centred on the view, it shows over it; the picture holds both.
        const auto viewBounds = editor->getScreenBounds();
        EXPECT_LE (std::abs (dialogBounds.getCentreX() - viewBounds.getCentreX()), 1);
        EXPECT_LE (std::abs (dialogBounds.getCentreY() - viewBounds.getCentreY()), 1);
        EXPECT_EQ (dialogBounds.getWidth(), saveDialogWidth);

        const auto pictureBounds = viewBounds.getUnion (dialogBounds);
        const auto picture = WindowCapture::captureScreen (pictureBounds);
        ASSERT_TRUE (picture.isValid());

        const auto file = HostTestSupport::outputFolder().getChildFile ("korvane-save-dialog.png");
        file.deleteFile();
        {
            juce::FileOutputStream stream (file);
            juce::PNGImageFormat png;
            ASSERT_TRUE (stream.openedOk() && png.writeImageToStream (picture, stream)) << file.getFullPathName();
        }

        const auto boxes = outlinedBoxes (picture.getClippedImage (dialogBounds - pictureBounds.getPosition()));
        EXPECT_EQ (boxes.size(), 2) << "the Save and Cancel buttons, whole; see " << file.getFullPathName();

        // The dialog takes the keyboard focus; Escape dismisses it without saving.
        ASSERT_TRUE (ViewInput::pressKeys ({ "Escape" }));
        EXPECT_TRUE (EditorSession::runMessageLoopUntil ([&] { return findDialog().isEmpty(); }, inputTimeoutMs));
    }

    instance->releaseResources();
}
