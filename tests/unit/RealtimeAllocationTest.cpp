/*
 * Counts heap allocations and releases on the test thread by replacing malloc, calloc, realloc,
 * free and the global new and delete, each forwarding to the C library's own __libc_ functions.
 * ScopedHeapCount zeroes the count and switches counting on for its lifetime. The first test runs
 * the engine through steady and bypassed blocks and expects no calls; the second shows the count
 * does see a framework buffer, so a zero means no heap use rather than a counter that never runs.
 */
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

// Every heap allocation and release of this program passes through here, counted while the current
// thread asks for it: operator new and delete directly, and the framework's own buffers, which use
// malloc, through the C library's allocation functions.
extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void __libc_free (void*);
}

namespace
{
// thread_local, so allocations made on other threads are never counted.
thread_local bool countingHeapUse = false;
thread_local int heapCalls = 0;

void noteHeapCall() noexcept
{
    if (countingHeapUse)
        ++heapCalls;
}

void* allocateOrThrow (std::size_t size)
{
    noteHeapCall();
    // A zero-size request asks for one byte so new still returns a non-null pointer, and a failed
    // allocation throws as operator new must.
    if (auto* block = __libc_malloc (size == 0 ? 1 : size))
        return block;
    throw std::bad_alloc();
}

struct ScopedHeapCount
{
    ScopedHeapCount() { heapCalls = 0; countingHeapUse = true; }
    ~ScopedHeapCount() { countingHeapUse = false; }
    int calls() const { return heapCalls; }
};
} // namespace

extern "C"
{
void* malloc (size_t size) { noteHeapCall(); return __libc_malloc (size); }
void* calloc (size_t count, size_t size) { noteHeapCall(); return __libc_calloc (count, size); }
void* realloc (void* block, size_t size) { noteHeapCall(); return __libc_realloc (block, size); }
// Freeing null releases nothing and is not counted.
void free (void* block) { if (block != nullptr) noteHeapCall(); __libc_free (block); }
}

void* operator new (std::size_t size) { return allocateOrThrow (size); }
void* operator new[] (std::size_t size) { return allocateOrThrow (size); }
// Deletes go through the replaced free, so each release is counted once.
void operator delete (void* block) noexcept { free (block); }
void operator delete[] (void* block) noexcept { free (block); }
void operator delete (void* block, std::size_t) noexcept { free (block); }
void operator delete[] (void* block, std::size_t) noexcept { free (block); }

// At 192 kHz the transformer's high-passes run in double precision, at 48 kHz in single precision;
// moving iron redesigns them from block to block.
TEST (RealtimeSafety, SteadyAndBypassedBlocksNeitherAllocateNorFree)
{
    for (const auto rate : { 48000.0, 192000.0 })
    {
        for (const auto channels : { 1, 2 })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, " + juce::String (channels) + " channels");
            auto engine = makeEngine (channels, rate, 512);
            setParameter (*engine, ParameterIds::drive, 24.0f);
            setParameter (*engine, ParameterIds::iron, 100.0f);
            setParameter (*engine, ParameterIds::mix, 50.0f);

            auto signal = noise (channels, 512 * 200, 0.8f);
            juce::MidiBuffer midi;

            juce::AudioBuffer<float> first (signal.getArrayOfWritePointers(), channels, 0, 512);
            // The first block runs before counting starts, so any setup the engine does on its
            // first call is left out of the count.
            engine->processBlock (first, midi);

            const ScopedHeapCount count;
            int start = 512;
            // Lengths include 1 and 333, and iron switches every block: 30 blocks of each length
            // end at sample 58502, and the bypassed blocks below end at 66962, inside the 102400
            // samples of noise.
            for (const auto length : { 512, 333, 1, 64, 511, 512 })
            {
                for (int n = 0; n < 30; ++n, start += length)
                {
                    setParameter (*engine, ParameterIds::iron, n % 2 == 0 ? 100.0f : 0.0f);
                    juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), channels, start, length);
                    engine->processBlock (block, midi);
                }
            }

            for (const auto length : { 512, 1, 333 })
            {
                for (int n = 0; n < 10; ++n, start += length)
                {
                    juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), channels, start, length);
                    engine->processBlockBypassed (block, midi);
                }
            }

            // Any allocation or free on this thread after the first block, in processing or in
            // setParameter, fails the test.
            EXPECT_EQ (count.calls(), 0);
        }
    }
}

TEST (RealtimeSafety, CountingSeesTheFrameworksBuffers)
{
    const ScopedHeapCount count;
    // The buffer allocates storage for its channels, so a working counter must see at least one
    // call.
    juce::AudioBuffer<float> buffer (2, 1024);
    EXPECT_GT (count.calls(), 0);
}
