#pragma once

// The parameter identifiers; the host derives its parameter IDs from these strings, so they never change.
namespace ParameterIds
{
inline constexpr const char* inputTrim = "inputTrim";
inline constexpr const char* drive = "drive";
inline constexpr const char* autoGain = "autoGain";
inline constexpr const char* output = "output";
inline constexpr const char* mix = "mix";
inline constexpr const char* toneCustom = "toneCustom";
inline constexpr const char* tone = "tone";
inline constexpr const char* character = "character";
inline constexpr const char* iron = "iron";
} // namespace ParameterIds
