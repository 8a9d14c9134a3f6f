/*
 * This is an in-memory VST3 stream that caps each read or write at maxBytesPerTransfer bytes and
 * refuses writes once position reaches capacity. Reads copy from content at position. Writes grow
 * content only to position plus the bytes moved, zero-filling any gap left by an earlier seek past
 * the end. Seek may leave position beyond content, where reads then move nothing. References are
 * counted atomically, and the object deletes itself when the count reaches zero.
 */
#include "ChunkedMemoryStream.h"

ChunkedMemoryStream::ChunkedMemoryStream (const juce::MemoryBlock& contentIn, int maxBytesPerTransferIn)
    : content (contentIn),
      maxBytesPerTransfer (static_cast<size_t> (juce::jmax (0, maxBytesPerTransferIn)))
{
}

ChunkedMemoryStream::ChunkedMemoryStream (int maxBytesPerTransferIn, size_t capacityIn)
    : maxBytesPerTransfer (static_cast<size_t> (juce::jmax (0, maxBytesPerTransferIn))),
      capacity (capacityIn)
{
}

size_t ChunkedMemoryStream::transferSize (Steinberg::int32 numBytes, size_t available) const noexcept
{
    // Takes the smallest of the request, the per-transfer limit and the room left, counting a
    // negative request as zero. For example, a request of 1000 with a limit of 256 and 100 bytes
    // left gives 100.
    return juce::jmin (static_cast<size_t> (juce::jmax (0, numBytes)), maxBytesPerTransfer, available);
}

Steinberg::tresult PLUGIN_API ChunkedMemoryStream::read (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead)
{
    // The inner jmin keeps the subtraction from wrapping when position lies past the end, so
    // nothing is available there.
    const auto count = transferSize (numBytes, content.getSize() - juce::jmin (position, content.getSize()));

    if (count > 0)
        std::memcpy (buffer, juce::addBytesToPointer (content.getData(), position), count);

    position += count;

    if (numBytesRead != nullptr)
        *numBytesRead = static_cast<Steinberg::int32> (count);

    // Short and empty reads still return kResultOk; the caller learns the count from numBytesRead
    // and must keep reading.
    return Steinberg::kResultOk;
}

Steinberg::tresult PLUGIN_API ChunkedMemoryStream::write (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesWritten)
{
    if (numBytesWritten != nullptr)
        *numBytesWritten = 0;

    // At or past capacity a non-empty write fails, while a zero-byte write still succeeds.
    if (numBytes > 0 && position >= capacity)
        return Steinberg::kResultFalse;

    const auto count = transferSize (numBytes, capacity - position);

    // Content only ever grows here; bytes already beyond the written range are kept.
    if (position + count > content.getSize())
        content.setSize (position + count, true);

    if (count > 0)
        std::memcpy (juce::addBytesToPointer (content.getData(), position), buffer, count);

    position += count;

    if (numBytesWritten != nullptr)
        *numBytesWritten = static_cast<Steinberg::int32> (count);

    return Steinberg::kResultOk;
}

Steinberg::tresult PLUGIN_API ChunkedMemoryStream::seek (Steinberg::int64 offset, Steinberg::int32 mode, Steinberg::int64* result)
{
    // Any mode other than set or current measures from the end; out-of-range modes are rejected
    // just below.
    const auto origin = mode == kIBSeekSet ? 0
                      : mode == kIBSeekCur ? static_cast<Steinberg::int64> (position)
                                           : static_cast<Steinberg::int64> (content.getSize());
    const auto target = origin + offset;

    // A target past the end is accepted; only negative targets are refused.
    if (mode < kIBSeekSet || mode > kIBSeekEnd || target < 0)
        return Steinberg::kInvalidArgument;

    position = static_cast<size_t> (target);

    if (result != nullptr)
        *result = target;

    return Steinberg::kResultOk;
}

Steinberg::tresult PLUGIN_API ChunkedMemoryStream::tell (Steinberg::int64* result)
{
    if (result == nullptr)
        return Steinberg::kInvalidArgument;

    *result = static_cast<Steinberg::int64> (position);
    return Steinberg::kResultOk;
}

Steinberg::tresult PLUGIN_API ChunkedMemoryStream::getStreamSize (Steinberg::int64& size)
{
    size = static_cast<Steinberg::int64> (content.getSize());
    return Steinberg::kResultOk;
}

Steinberg::tresult PLUGIN_API ChunkedMemoryStream::setStreamSize (Steinberg::int64 size)
{
    if (size < 0)
        return Steinberg::kInvalidArgument;

    // Position is left where it is, so after shrinking, reads from beyond the new end return
    // nothing.
    content.setSize (static_cast<size_t> (size), true);
    return Steinberg::kResultOk;
}

Steinberg::tresult PLUGIN_API ChunkedMemoryStream::queryInterface (const Steinberg::TUID iid, void** object)
{
    const auto is = [&iid] (const Steinberg::TUID other) { return Steinberg::FUnknownPrivate::iidEqual (iid, other); };

    // FUnknown and IBStream requests share the IBStream base pointer, while ISizeableStream gets
    // the other base's pointer.
    if (is (Steinberg::FUnknown::iid) || is (Steinberg::IBStream::iid))
        *object = static_cast<Steinberg::IBStream*> (this);
    else if (is (Steinberg::ISizeableStream::iid))
        *object = static_cast<Steinberg::ISizeableStream*> (this);
    else
        *object = nullptr;

    if (*object == nullptr)
        return Steinberg::kNoInterface;

    // Each successful query adds a reference that the caller must release.
    addRef();
    return Steinberg::kResultOk;
}

Steinberg::uint32 PLUGIN_API ChunkedMemoryStream::addRef()
{
    return ++references;
}

Steinberg::uint32 PLUGIN_API ChunkedMemoryStream::release()
{
    const auto remaining = --references;

    // The count starts at one, so the release that balances creation deletes the object.
    if (remaining == 0)
        delete this;

    return remaining;
}
