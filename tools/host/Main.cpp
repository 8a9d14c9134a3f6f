// KorvaneHost: loads a VST3 bundle the way a DAW does, prints what a host sees, renders a generated
// demo programme through it into WAV files and saves a screenshot of its view while audio plays.

#include "DemoSignal.h"
#include "EditorSession.h"
#include "HostDisplay.h"
#include "HostReport.h"
#include "OfflineRenderer.h"
#include "PluginLoader.h"
#include "Vst3Module.h"

#include "WavFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <iostream>

namespace
{
// One rate, block size and channel count serve the first prepare, every render and the view
// session.
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int numChannels = 2;
constexpr int wavBitDepth = 24;
// How long the audio plays and the view repaints before the screenshot is taken.
constexpr int viewRunMs = 2500;

// Values are display texts keyed by parameter name; the plug-in's getValueForText turns them into
// normalised values.
struct Setting
{
    const char* fileName;
    std::vector<std::pair<const char*, const char*>> textsByParameterName;
};

// The list is built once on first call. Its first entry lists no parameters, and showView relies
// on that to restore the defaults.
const std::vector<Setting>& renderSettings()
{
    static const std::vector<Setting> settings {
        { "defaults", {} },
        { "drive-12dB", { { "Drive", "12" } } },
        { "drive-24dB-iron-100-character-1", { { "Drive", "24" }, { "Iron", "100" }, { "Character", "1" } } },
        { "mix-50", { { "Mix", "50" } } },
    };
    return settings;
}

void print (const juce::String& text)
{
    std::cout << text << std::flush;
}

// Every parameter is reset to its default first, so each setting differs from the defaults only by
// its listed texts, whatever ran before. An unknown name returns false, leaving the earlier texts
// of that setting applied.
bool applySetting (juce::AudioPluginInstance& instance, const Setting& setting)
{
    for (auto* parameter : instance.getParameters())
        parameter->setValue (parameter->getDefaultValue());

    for (const auto& [name, text] : setting.textsByParameterName)
    {
        auto* parameter = PluginLoader::findParameter (instance, name);

        if (parameter == nullptr)
            return false;

        parameter->setValue (parameter->getValueForText (text));
    }

    return true;
}

juce::String formatLevels (const OfflineRenderer::Levels& levels)
{
    return "peak " + juce::String (levels.peakDb, 2) + " dBFS, RMS " + juce::String (levels.rmsDb, 2) + " dBFS";
}

bool renderDemo (juce::AudioPluginInstance& instance, const juce::File& outDir)
{
    const auto demo = DemoSignal::create (sampleRate, numChannels);

    if (! WavFile::write (outDir.getChildFile ("demo-input.wav"), demo, sampleRate, wavBitDepth))
        return false;

    print ("Demo input: " + formatLevels (OfflineRenderer::measure (demo)) + "\n");

    for (const auto& setting : renderSettings())
    {
        if (! applySetting (instance, setting))
            return false;

        // Releasing and re-preparing before each render starts it from freshly prepared state, and
        // the latency printed below belongs to this setting.
        instance.releaseResources();
        instance.prepareToPlay (sampleRate, blockSize);
        const auto output = OfflineRenderer::render (instance, demo, blockSize);
        const auto file = outDir.getChildFile (juce::String ("korvane-") + setting.fileName + ".wav");

        if (! WavFile::write (file, output, sampleRate, wavBitDepth))
            return false;

        print ("Rendered " + file.getFileName() + ": latency " + juce::String (instance.getLatencySamples())
               + " samples, " + formatLevels (OfflineRenderer::measure (output)) + "\n");
    }

    return true;
}

bool showView (juce::AudioPluginInstance& instance, const juce::File& outDir)
{
    // The result is ignored because the first setting lists no parameters, which always succeeds.
    applySetting (instance, renderSettings().front());
    instance.releaseResources();
    instance.prepareToPlay (sampleRate, blockSize);

    // The session is declared after the instance, so it ends first, stopping its audio thread and
    // window before runHost releases resources.
    EditorSession session (instance);

    if (session.getEditor() == nullptr)
    {
        print ("The plug-in offers no view\n");
        return false;
    }

    session.startAudio (DemoSignal::create (sampleRate, numChannels), sampleRate, blockSize);
    // Blocks this thread, running messages for 2.5 s while the session's thread plays the
    // programme.
    EditorSession::runMessageLoop (viewRunMs);

    const auto screenshot = session.capture();
    const auto file = outDir.getChildFile ("korvane-view.png");
    // The file is deleted first because FileOutputStream appends to an existing file.
    file.deleteFile();

    juce::PNGImageFormat png;
    juce::FileOutputStream stream (file);

    // Short-circuits, so an invalid screenshot is reported without writing anything.
    if (! screenshot.isValid() || ! stream.openedOk() || ! png.writeImageToStream (screenshot, stream))
    {
        print ("Could not save the view's screenshot\n");
        return false;
    }

    print ("View: " + juce::String (session.getEditor()->getWidth()) + " x "
           + juce::String (session.getEditor()->getHeight()) + ", resizable: "
           + (session.getEditor()->isResizable() ? "yes" : "no") + ", screenshot " + file.getFullPathName() + "\n");
    return true;
}

int runHost (const juce::File& bundle, const juce::File& outDir)
{
    // Loaded separately from PluginLoader so the raw factory can be printed; it stays in scope for
    // the whole run.
    Vst3Module module (bundle);

    if (! module.isLoaded())
    {
        print ("Cannot load the VST3 module in " + bundle.getFullPathName() + "\n");
        return 1;
    }

    print (HostReport::describeFactory (module));

    juce::String error;
    auto instance = PluginLoader::load (bundle, sampleRate, blockSize, error);

    if (instance == nullptr)
    {
        print ("Cannot create the plug-in: " + error + "\n");
        return 1;
    }

    print (HostReport::describeInstance (*instance));

    // The layout is changed before the first prepareToPlay, which is then made for stereo.
    if (! PluginLoader::setChannels (*instance, numChannels))
    {
        print ("The plug-in refuses stereo\n");
        return 1;
    }

    instance->prepareToPlay (sampleRate, blockSize);
    print ("Prepared at " + juce::String (sampleRate, 0) + " Hz, stereo, latency "
           + juce::String (instance->getLatencySamples()) + " samples\n");

    // createDirectory also succeeds when the folder already exists, so earlier output is
    // overwritten file by file.
    if (! outDir.createDirectory() || ! renderDemo (*instance, outDir))
    {
        print ("Rendering failed\n");
        return 1;
    }

    // Resources are released whether or not the view worked; the exit code reflects only the view
    // step.
    const auto viewShown = showView (*instance, outDir);
    instance->releaseResources();
    return viewShown ? 0 : 1;
}
} // namespace

int main (int argc, char* argv[])
{
    // The X11 set-up comes before the framework runtime, as HostDisplay requires.
    HostDisplay::initialise();
    juce::ScopedJuceInitialiser_GUI juceRuntime;

    // The program name is skipped. Exit codes are 2 for bad usage, 1 for any failure in runHost
    // and 0 for success.
    const juce::StringArray arguments (argv + 1, argc - 1);
    const auto pluginIndex = arguments.indexOf ("--plugin");
    const auto outIndex = arguments.indexOf ("--out");

    // Each flag must be followed by some argument, and that argument is not checked for being
    // another flag.
    if (pluginIndex < 0 || outIndex < 0 || pluginIndex + 1 >= arguments.size() || outIndex + 1 >= arguments.size())
    {
        print ("usage: KorvaneHost --plugin <bundle.vst3> --out <folder>\n");
        return 2;
    }

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    // Relative paths resolve against the working directory, and getChildFile also accepts absolute
    // ones.
    return runHost (cwd.getChildFile (arguments[pluginIndex + 1]), cwd.getChildFile (arguments[outIndex + 1]));
}
