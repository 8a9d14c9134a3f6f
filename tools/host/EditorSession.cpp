/*
 * Keeps a hosted plug-in's editor on the desktop and, once startAudio is called, loops a programme
 * through the plug-in on this object's own thread, paced to wall-clock time. The message loop runs
 * on the calling thread through the static helpers, which lets the window paint while the audio
 * thread processes. Teardown stops the audio thread before the window goes, and startAudio stops
 * any running thread before replacing the buffer it reads.
 */
#include "EditorSession.h"

#include "WindowCapture.h"

namespace
{
constexpr int windowLeft = 40;
constexpr int windowTop = 40;
constexpr int stopTimeoutMs = 2000;
constexpr int pollIntervalMs = 20;
} // namespace

EditorSession::EditorSession (juce::AudioPluginInstance& hostedInstance)
    : juce::Thread ("Korvane host audio"),
      instance (hostedInstance),
      editor (hostedInstance.createEditorIfNeeded())
{
    // Without an editor the window steps are skipped, and capture returns an empty image.
    if (editor == nullptr)
        return;

    editor->setTopLeftPosition (windowLeft, windowTop);
    editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    editor->setVisible (true);
}

EditorSession::~EditorSession()
{
    // Waits up to 2 s for the audio thread, so processBlock has stopped before the editor is torn
    // down.
    stopThread (stopTimeoutMs);

    if (editor != nullptr)
    {
        // The framework's editor tells its processor it is going; it must not outlive the window.
        editor->removeFromDesktop();
        editor = nullptr;
    }
}

void EditorSession::startAudio (const juce::AudioBuffer<float>& programme, double sampleRate, int blockSize)
{
    // run reads audio and the two settings without a lock, so the thread must be stopped before
    // they change.
    stopThread (stopTimeoutMs);
    audio.makeCopyOf (programme);
    audioSampleRate = sampleRate;
    audioBlockSize = blockSize;
    startThread();
}

void EditorSession::runMessageLoop (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

bool EditorSession::runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);

    // The condition is checked before the deadline, so one that already holds returns true even
    // with a timeout of zero.
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= deadline)
            return false;

        runMessageLoop (pollIntervalMs);
    }

    return true;
}

juce::Image EditorSession::capture() const
{
    return editor != nullptr ? WindowCapture::capture (*editor) : juce::Image();
}

void EditorSession::run()
{
    // The block has at least as many channels as the programme and as each side of the plug-in;
    // channels the programme lacks stay silent because of clear.
    const auto bufferChannels = juce::jmax (audio.getNumChannels(), instance.getTotalNumInputChannels(),
                                            instance.getTotalNumOutputChannels());
    juce::AudioBuffer<float> block (bufferChannels, audioBlockSize);
    juce::MidiBuffer midi;
    const auto blockMs = 1000.0 * audioBlockSize / audioSampleRate;
    auto nextBlockTime = juce::Time::getMillisecondCounterHiRes();
    int position = 0;

    // A programme shorter than one block makes the thread return at once.
    while (! threadShouldExit() && audio.getNumSamples() >= audioBlockSize)
    {
        // The loop restarts only at block boundaries, so a tail shorter than a block is skipped:
        // 1000 samples in blocks of 512 play samples 0 to 511 and then start over.
        if (position + audioBlockSize > audio.getNumSamples())
            position = 0;

        block.clear();

        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
            block.copyFrom (channel, 0, audio, channel, position, audioBlockSize);

        instance.processBlock (block, midi);
        midi.clear();
        position += audioBlockSize;

        // Deadlines advance from the start time rather than from now, so lateness does not
        // accumulate; when behind, the next block runs straight away.
        nextBlockTime += blockMs;
        const auto waitMs = nextBlockTime - juce::Time::getMillisecondCounterHiRes();

        if (waitMs > 0.0)
            wait (static_cast<int> (waitMs));
    }
}
