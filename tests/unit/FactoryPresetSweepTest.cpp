/*
 * Runs every factory preset through the engine in mono and in stereo with loud noise plus a low
 * sine, then checks every output sample and the six level meters. A separate listing engine only
 * supplies the preset names. Each preset and channel count gets a fresh engine, so no filter or
 * meter state carries over from one case to the next.
 */
#include "EngineTestSupport.h"
#include "PresetManager.h"
#include "ScopedTemporaryHome.h"

#include <gtest/gtest.h>

// Every factory preset, stereo and mono, through loud noise and a hot low sine: the output stays
// finite, under the soft clipper's ceiling, audible, and the meters stay on their scale.
TEST (FactoryPresetSweep, EveryPresetGivesFiniteAudibleOutputUnderTheCeiling)
{
    constexpr float ceiling = 0.912012f;
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int length = 24000;

    // Keeps the preset folders that PresetManager construction creates inside a temporary home for
    // the length of the test.
    ScopedTemporaryHome home;
    KorvaneAudioProcessor listingEngine;
    PresetManager library (listingEngine.apvts, listingEngine.getName());
    ASSERT_EQ (library.factoryNames.size(), 17);

    for (const auto& name : library.factoryNames)
    {
        for (const int channels : { 1, 2 })
        {
            auto engine = makeEngine (channels, rate, blockSize);
            PresetManager presets (engine->apvts, engine->getName());
            presets.loadFactoryPreset (name);

            // The seed is the channel count, so mono and stereo use different noise. With the sine
            // added, input peaks can approach 3.5.
            auto signal = noise (channels, length, 1.5f, channels);
            auto low = sine (channels, length, 2.0f, 55.0, rate);
            for (int ch = 0; ch < channels; ++ch)
                signal.addFrom (ch, 0, low, ch, 0, length);

            process (*engine, signal, { blockSize });

            for (int ch = 0; ch < channels; ++ch)
            {
                const auto* samples = signal.getReadPointer (ch);
                // Compared with <=, so a sample exactly at the ceiling passes. The message names
                // the preset, the channel count and the first failing sample.
                for (int i = 0; i < length; ++i)
                    ASSERT_TRUE (std::isfinite (samples[i]) && std::abs (samples[i]) <= ceiling)
                        << name << ", " << channels << " channels, sample " << i << ": " << samples[i];

                // RMS is taken over the second half only, samples 12000 to 23999, and must stay
                // above 0.01.
                EXPECT_GT (rms (signal, ch, length / 2, length / 2), 0.01f) << name;
            }

            for (const auto* level : { &engine->inputRmsLevel, &engine->inputPeakLevel, &engine->outputRmsLevel,
                                       &engine->outputPeakLevel, &engine->inputEnvelope, &engine->outputEnvelope })
            {
                // Every meter must read within 0..1 after the whole signal has been processed.
                EXPECT_GE (level->load(), 0.0f) << name;
                EXPECT_LE (level->load(), 1.0f) << name;
            }
        }
    }
}
