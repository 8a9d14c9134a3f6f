#pragma once

#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "ScopedTemporaryHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace juce::detail
{
// The framework's own single-message dispatch: the modal loops that would wrap it are switched off in
// this build, and the tests must run the queued asynchronous calls, clicks and dialog completions.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce::detail

// Reaches the editor's private parts for the tests.
struct KorvaneEditorTestAccess
{
    using Editor = KorvaneAudioProcessorEditor;

    static void tick (Editor& e) { e.timerCallback(); }
    static void stopTimer (Editor& e) { e.stopTimer(); }
    static std::array<float, 2>& meterHold (Editor& e) { return e.meterHold; }
    static std::array<int, 2>& clipHoldTicks (Editor& e) { return e.clipHoldTicks; }
    static juce::Component& content (Editor& e) { return e.contentComponent; }
    static juce::Image& texture (Editor& e) { return e.backgroundTexture; }
    static juce::Image noise (int w, int h) { return Editor::renderNoise (w, h); }
    static std::unique_ptr<juce::Drawable>& logo (Editor& e) { return e.logoDrawable; }
    static std::unique_ptr<juce::Drawable>& title (Editor& e) { return e.titleDrawable; }
    static std::array<juce::Slider*, 7> knobs (Editor& e) { return e.knobsInColumnOrder(); }
    static std::array<juce::Label*, 7> captions (Editor& e) { return e.captionsInColumnOrder(); }
    static juce::ToggleButton& toneSwitch (Editor& e) { return e.toneCustomButton; }
    static juce::ComboBox& presetCombo (Editor& e) { return e.presetCombo; }
    static juce::TextButton& saveButton (Editor& e) { return e.savePresetButton; }
    static juce::TextButton& deleteButton (Editor& e) { return e.deletePresetButton; }
    static juce::LookAndFeel& switchLook (Editor& e) { return e.switchLook; }
    static juce::LookAndFeel& knobLook (Editor& e) { return e.knobLook; }
    static juce::LookAndFeel& editorLook (Editor& e) { return e.editorLook; }
};

namespace EditorTesting
{
// Runs whatever the message queue holds, bounded so that a steadily firing timer cannot keep it busy.
inline void pumpMessages (int maxMessages = 500)
{
    for (int i = 0; i < maxMessages && juce::detail::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

inline juce::MouseEvent mouseEvent (juce::Component& target, juce::Point<float> position,
                                    juce::ModifierKeys mods, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position, mods,
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY, &target, &target, now, position, now, clicks, false };
}

/**
    Every editor owns a preset library, which creates its folder under the user's application-data
    folder. The framework finds that folder under the home folder (or through XDG_CONFIG_HOME), so each
    test points both at a fresh temporary folder and never touches the real one.
*/
class EditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        home.emplace();
        ASSERT_TRUE (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).isAChildOf (home->getRoot()));
    }

    void TearDown() override
    {
        editor.reset();
        pumpMessages();
        home.reset();
    }

    KorvaneAudioProcessorEditor& openEditor()
    {
        editor = std::make_unique<KorvaneAudioProcessorEditor> (processor);
        return *editor;
    }

    juce::File presetFolder() const
    {
        return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
            .getChildFile ("Quellory").getChildFile ("Korvane").getChildFile ("Presets");
    }

    float parameterValue (const char* id) { return processor.apvts.getRawParameterValue (id)->load(); }

    void setParameter (const char* id, float value)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    std::optional<ScopedTemporaryHome> home;
    KorvaneAudioProcessor processor;
    std::unique_ptr<KorvaneAudioProcessorEditor> editor;
};

// Records what the engine tells its listeners, as the host's edit controller would see it.
struct RecordingListener final : public juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { changes.add (index); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override { displayChanges.push_back (details); }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { begins.add (index); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ends.add (index); }

    juce::Array<int> changes, begins, ends;
    std::vector<ChangeDetails> displayChanges;
};
} // namespace EditorTesting
