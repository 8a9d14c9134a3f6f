#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** A hosted plug-in's view open in a desktop window, optionally with audio playing through the
    plug-in on a thread of its own meanwhile, as in a DAW during playback. The plug-in must outlive
    the session. */
class EditorSession final : private juce::Thread
{
public:
    explicit EditorSession (juce::AudioPluginInstance& instance);
    ~EditorSession() override;

    /** The host-side editor that embeds the plug-in's view; null when the plug-in offers none. */
    juce::AudioProcessorEditor* getEditor() const noexcept { return editor.get(); }

    /** Loops the programme through the prepared plug-in at the pace of real time until the
        session ends. */
    void startAudio (const juce::AudioBuffer<float>& programme, double sampleRate, int blockSize);

    /** Lets the message loop run, so the view paints and its timers fire. */
    static void runMessageLoop (int milliseconds);

    /** Runs the message loop until the condition holds or the time is up; true when it held. */
    static bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMs);

    /** The window's pixels as they are on screen, the plug-in's view included. */
    juce::Image capture() const;

private:
    juce::AudioPluginInstance& instance;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::AudioBuffer<float> audio;
    double audioSampleRate = 44100.0;
    int audioBlockSize = 512;

    void run() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorSession)
};
