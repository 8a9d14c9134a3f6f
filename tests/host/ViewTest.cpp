#include "HostTestSupport.h"

#include "DemoSignal.h"
#include "EditorSession.h"
#include "PluginLoader.h"

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int settleMs = 400;
constexpr int viewWidth = 816;
constexpr int viewHeight = 282;
constexpr int instancesAtOnce = 3;

std::unique_ptr<juce::AudioPluginInstance> loadStereo()
{
    juce::String error;
    auto instance = PluginLoader::load (HostTestSupport::bundle(), sampleRate, blockSize, error);

    if (instance != nullptr && PluginLoader::setChannels (*instance, 2))
        instance->prepareToPlay (sampleRate, blockSize);

    return instance;
}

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
