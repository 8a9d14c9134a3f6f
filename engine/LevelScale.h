#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

// Levels in dB with the meters' -60 dB floor, and the normalised meter scale built on them; the
// engine publishes on this scale and the editor draws on it, so both must agree to the bit.
namespace LevelScale
{
inline constexpr float floorDb = -60.0f;

/** 20 log10 of a linear level, at least floorDb; silence is floorDb. */
inline float toDb (float level) noexcept
{
    return level > 0.0f ? juce::jmax (20.0f * std::log10 (level), floorDb) : floorDb;
}

/** A linear level on the meter scale: floorDb and below is 0, full scale and above is 1. */
inline float toMeter (float level) noexcept
{
    return juce::jlimit (0.0f, 1.0f, (toDb (level) - floorDb) / -floorDb);
}
} // namespace LevelScale
