#include "HostTestSupport.h"

#include "DemoSignal.h"
#include "EditorSession.h"
#include "PluginLoader.h"
#include "ViewInput.h"
#include "WindowCapture.h"

#include <map>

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
