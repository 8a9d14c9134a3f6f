// KorvaneReference: runs the engine in-process on a WAV file, block by block, as the plug-in's
// wrapper drives it, so the hosted plug-in's output can be compared with it sample for sample.
//
// usage: KorvaneReference --in <in.wav> --out <out.wav> --block <samples>
//                         [--set <parameter name>=<normalised value>]... [--bypass]
// Prints the latency the engine reports after preparation.

#include "PluginProcessor.h"
#include "WavFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <iostream>

namespace
{
constexpr int floatBitDepth = 32;

// Command-line settings; a blockSize of zero means that none was given.
struct Options
{
    juce::File input;
    juce::File output;
    int blockSize = 0;
    bool bypass = false;
    // Maps parameter names to the normalised values given with --set; when a name is repeated, the
    // last value is kept.
    juce::StringPairArray values;
};

bool parse (int argc, char* argv[], Options& options)
{
    const auto cwd = juce::File::getCurrentWorkingDirectory();

    for (int index = 1; index < argc; ++index)
    {
        const juce::String option (argv[index]);

        if (option == "--bypass")
        {
            options.bypass = true;
            continue;
        }

        // Every option except --bypass needs a following value; a trailing option without one
        // fails the parse.
        if (index + 1 >= argc)
            return false;

        const juce::String value (argv[++index]);

        // Paths resolve against the working directory. --set splits at the first '=', so "Mix=0.5"
        // sets Mix to 0.5. Any unknown option fails the parse.
        if (option == "--in")
            options.input = cwd.getChildFile (value);
        else if (option == "--out")
            options.output = cwd.getChildFile (value);
        else if (option == "--block")
            options.blockSize = value.getIntValue();
        else if (option == "--set")
            options.values.set (value.upToFirstOccurrenceOf ("=", false, false), value.fromFirstOccurrenceOf ("=", false, false));
        else
            return false;
    }

    // A non-numeric block size reads as 0 and is rejected here.
    return options.input.existsAsFile() && options.output != juce::File() && options.blockSize > 0;
}

bool applyValues (KorvaneAudioProcessor& engine, const juce::StringPairArray& values)
{
    for (const auto& name : values.getAllKeys())
    {
        auto found = false;

        for (auto* parameter : engine.getParameters())
        {
            // Every parameter with the name is set, not only the first; a name that matches none
            // fails the whole run.
            if (parameter->getName (128) == name)
            {
                parameter->setValueNotifyingHost (values[name].getFloatValue());
                found = true;
            }
        }

        if (! found)
            return false;
    }

    return true;
}

void process (KorvaneAudioProcessor& engine, juce::AudioBuffer<float>& audio, int blockSize, bool bypass)
{
    juce::MidiBuffer midi;

    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        const auto length = juce::jmin (blockSize, audio.getNumSamples() - start);
        // The block wraps audio's own channel pointers from start onward, so processing writes the
        // result straight into audio without a copy.
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), audio.getNumChannels(), start, length);

        if (bypass)
            engine.processBlockBypassed (block, midi);
        else
            engine.processBlock (block, midi);

        // The MIDI buffer stays empty between blocks; clearing it drops anything the engine left
        // there.
        midi.clear();
    }
}
} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    Options options;
    juce::AudioBuffer<float> audio;
    double sampleRate = 0.0;

    if (! parse (argc, argv, options) || ! WavFile::read (options.input, audio, sampleRate))
    {
        std::cerr << "usage: KorvaneReference --in <in.wav> --out <out.wav> --block <samples> "
                     "[--set <name>=<normalised>]... [--bypass]\n";
        // Exit code 2 means bad arguments or an unreadable input; later failures return 1.
        return 2;
    }

    KorvaneAudioProcessor engine;
    // The engine gets the WAV file's channel count on one input bus and one output bus, and the
    // run stops if the engine rejects that layout.
    const auto channels = juce::AudioChannelSet::canonicalChannelSet (audio.getNumChannels());
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (channels);
    layout.outputBuses.add (channels);

    if (! engine.setBusesLayout (layout))
        return 1;

    // The wrapper prepares on activation and hands the host's parameter changes over with the first block.
    engine.setRateAndBufferSizeDetails (sampleRate, options.blockSize);
    engine.prepareToPlay (sampleRate, options.blockSize);

    if (! applyValues (engine, options.values))
        return 1;

    process (engine, audio, options.blockSize, options.bypass);

    if (! WavFile::write (options.output, audio, sampleRate, floatBitDepth))
        return 1;

    // The latency is read after the whole file has been processed.
    std::cout << "latency " << engine.getLatencySamples() << "\n";
    return 0;
}
