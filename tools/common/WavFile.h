#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

// WAV files between the host, the in-process reference and the tests. Each of them is built against
// its own copy of the framework, so these stay inline in a header.
namespace WavFile
{
/** Writes the buffer, replacing any existing file; true when every sample was written. */
inline bool write (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate, int bitDepth)
{
    file.deleteFile();
    auto stream = file.createOutputStream();

    if (stream == nullptr)
        return false;

    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (
        stream.get(), sampleRate, static_cast<unsigned int> (buffer.getNumChannels()), bitDepth, {}, 0));

    if (writer == nullptr)
        return false;

    stream.release();
    return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

/** Reads the whole file into the buffer; true when it could be read. */
inline bool read (const juce::File& file, juce::AudioBuffer<float>& buffer, double& sampleRate)
{
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (file.createInputStream().release(), true));

    if (reader == nullptr)
        return false;

    buffer.setSize (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
    sampleRate = reader->sampleRate;
    return reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
}
} // namespace WavFile
