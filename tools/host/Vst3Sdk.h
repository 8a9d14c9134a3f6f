#pragma once

// The VST3 SDK's interfaces, from the copy inside the framework's module tree. The framework's
// hosting build compiles their interface IDs and the SDK's host helper classes once, so the host's
// own sources take the headers alone.
#include <juce_core/juce_core.h>

#ifndef JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY
 #define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#endif
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wnon-virtual-dtor", "-Wsign-conversion", "-Wunused-parameter",
                                     "-Wzero-as-null-pointer-constant", "-Woverloaded-virtual", "-Wextra-semi")
#include <public.sdk/source/vst/hosting/hostclasses.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

namespace Vst3Text
{
/** Converts one of the SDK's fixed UTF-16 text fields. */
inline juce::String fromUtf16 (const Steinberg::char16* text)
{
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)));
}
} // namespace Vst3Text
