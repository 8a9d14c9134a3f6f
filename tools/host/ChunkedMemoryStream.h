#pragma once

#include <juce_core/juce_core.h>

#ifndef JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY
 #define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#endif
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include <atomic>
#include <limits>

/** A stream in memory that tells its size, as the project streams of most hosts do, and moves at
    most a given number of bytes per read or write, which VST3 allows any stream to do. A plug-in
    must keep reading or writing until all bytes have moved. Writing past a given capacity fails,
    as on a full disk. Created with a reference count of one: hand it to Steinberg::owned. */
class ChunkedMemoryStream final : public Steinberg::IBStream, public Steinberg::ISizeableStream
{
public:
    /** A stream holding a copy of the bytes, to be read. */
    ChunkedMemoryStream (const juce::MemoryBlock& content, int maxBytesPerTransfer);

    /** An empty stream to be written to. */
    ChunkedMemoryStream (int maxBytesPerTransfer, size_t capacity = std::numeric_limits<size_t>::max());

    virtual ~ChunkedMemoryStream() = default;

    /** Everything written so far, or the bytes the stream was made with. */
    const juce::MemoryBlock& getContent() const noexcept { return content; }

    Steinberg::tresult PLUGIN_API read (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override;
    Steinberg::tresult PLUGIN_API write (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesWritten) override;
    Steinberg::tresult PLUGIN_API seek (Steinberg::int64 offset, Steinberg::int32 mode, Steinberg::int64* result) override;
    Steinberg::tresult PLUGIN_API tell (Steinberg::int64* result) override;

    Steinberg::tresult PLUGIN_API getStreamSize (Steinberg::int64& size) override;
    Steinberg::tresult PLUGIN_API setStreamSize (Steinberg::int64 size) override;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

private:
    juce::MemoryBlock content;
    size_t position = 0;
    size_t maxBytesPerTransfer;
    size_t capacity = std::numeric_limits<size_t>::max();
    std::atomic<Steinberg::uint32> references { 1 };

    size_t transferSize (Steinberg::int32 numBytes, size_t available) const noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChunkedMemoryStream)
};
