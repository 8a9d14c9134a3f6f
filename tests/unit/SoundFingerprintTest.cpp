#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>

// The engine's exact output at the rates where its single-precision filters are sound, held as a
// 64-bit hash of every output sample's bits: any change of arithmetic there, however small, shows.
// The hashes hold for the vector tangents of processors with AVX2, which all give the same bits;
// the plain SSE2 kernel rounds a few arguments differently.
namespace
{
struct FingerprintCase
{
    double rate;
    int channels;
    bool hot;
    std::vector<int> blockLengths;
    std::uint64_t hash;
};

std::ostream& operator<< (std::ostream& stream, const FingerprintCase& c)
{
    return stream << c.rate << " Hz, " << c.channels << " channels, " << (c.hot ? "drive 24 / iron 100 / mix 50" : "defaults");
}

// One second of programme: a swelling tone over noise, a clipping noise burst, silence, and noise
// riding on a DC offset under a low sine, slightly different on the second channel.
juce::AudioBuffer<float> programme (int channels, double rate)
{
    const auto length = static_cast<int> (rate);
    auto buffer = noise (channels, length, 1.0f, 11);

    for (int ch = 0; ch < channels; ++ch)
    {
        for (int i = 0; i < length; ++i)
        {
            const auto t = i / rate;
            const auto random = buffer.getSample (ch, i);
            const auto phase = juce::MathConstants<double>::twoPi * t;
            float value = 0.0f;

            if (t < 0.4)
                value = static_cast<float> ((0.5 + 0.4 * std::sin (phase * 3.0)) * std::sin (phase * 220.0 * (ch + 1))) + 0.05f * random;
            else if (t < 0.6)
                value = 1.2f * random;
            else if (t < 0.75)
                value = 0.0f;
            else
                value = 0.3f + 0.2f * random + static_cast<float> (0.3 * std::sin (phase * 40.0));

            buffer.setSample (ch, i, value);
        }
    }

    return buffer;
}

std::uint64_t hashOfBits (const juce::AudioBuffer<float>& buffer)
{
    std::uint64_t hash = 0xcbf29ce484222325ull;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto sample = buffer.getSample (ch, i);
            std::uint32_t bits;
            std::memcpy (&bits, &sample, sizeof (bits));
            hash = (hash ^ bits) * 0x100000001b3ull;
        }
    }

    return hash;
}

class SoundFingerprint : public ::testing::TestWithParam<FingerprintCase>
{
};
} // namespace

TEST_P (SoundFingerprint, OutputStaysBitForBitTheSame)
{
   #if defined(__x86_64__)
    if (! __builtin_cpu_supports ("avx2"))
        GTEST_SKIP() << "the hashes were taken with the AVX2 tangents";
   #endif

    const auto& c = GetParam();
    auto engine = makeEngine (c.channels, c.rate, 512);

    if (c.hot)
    {
        setParameter (*engine, ParameterIds::drive, 24.0f);
        setParameter (*engine, ParameterIds::iron, 100.0f);
        setParameter (*engine, ParameterIds::mix, 50.0f);
        prepare (*engine, c.rate, 512);
    }

    auto signal = programme (c.channels, c.rate);
    process (*engine, signal, c.blockLengths);

    EXPECT_EQ (hashOfBits (signal), c.hash) << std::hex << "0x" << hashOfBits (signal);
}

INSTANTIATE_TEST_SUITE_P (SoundRates, SoundFingerprint, ::testing::Values (
    FingerprintCase { 44100.0, 1, false, { 512 }, 0xea1ee41f03c19b87ull },
    FingerprintCase { 44100.0, 2, false, { 64 }, 0x6026a451ed3ff2dcull },
    FingerprintCase { 44100.0, 1, true, { 1000, 1, 77 }, 0x8af8d4978f5449a5ull },
    FingerprintCase { 44100.0, 2, true, { 512, 4096 }, 0x873795ef0d316a57ull },
    FingerprintCase { 48000.0, 1, false, { 64 }, 0xf3f22a9e3f1d3843ull },
    FingerprintCase { 48000.0, 2, false, { 512 }, 0x93fcdb136c210fe1ull },
    FingerprintCase { 48000.0, 1, true, { 512, 4096 }, 0x44b427200b799befull },
    FingerprintCase { 48000.0, 2, true, { 1000, 1, 77 }, 0x1f3543ba6b0e4244ull },
    FingerprintCase { 32000.0, 1, false, { 512 }, 0xdc1e56d876700f8aull },
    FingerprintCase { 32000.0, 2, true, { 333 }, 0x77196a08230e70d1ull },
    FingerprintCase { 22050.0, 1, true, { 256 }, 0xccc438019acdc3d6ull },
    FingerprintCase { 22050.0, 2, false, { 512 }, 0x8119fd34f0ba5365ull },
    FingerprintCase { 11025.0, 1, false, { 128 }, 0xb95bc0e19acaf9d9ull },
    FingerprintCase { 11025.0, 2, true, { 512 }, 0x58b26298b1a0eaa5ull },
    FingerprintCase { 8000.0, 1, true, { 480 }, 0xe05690df56fbc90dull },
    FingerprintCase { 8000.0, 2, false, { 512 }, 0x36ff253f2fec1606ull }));
