#pragma once

#include "Vst3Sdk.h"

/** A VST3 bundle's shared library, loaded and entered the way a host does it on Linux, with the
    factory it exports. Several modules may load the same bundle; the system counts the loads. */
class Vst3Module final
{
public:
    explicit Vst3Module (const juce::File& bundle);
    ~Vst3Module();

    bool isLoaded() const noexcept { return factory != nullptr; }
    Steinberg::IPluginFactory* getFactory() const noexcept { return factory.get(); }

    /** The factory's class entries that hold the given category, in the factory's order. */
    juce::Array<Steinberg::PClassInfo> findClasses (const char* category) const;

    /** Where a bundle keeps its library for this platform. */
    static juce::File findLibrary (const juce::File& bundle);

private:
    juce::DynamicLibrary library;
    bool entered = false;
    Steinberg::IPtr<Steinberg::IPluginFactory> factory;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Vst3Module)
};
