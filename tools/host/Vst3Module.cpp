/*
 * Opens a bundle's Linux library, calls its optional entry function and keeps the plug-in factory
 * it exports; the destructor releases the factory and calls the exit function before the library
 * member closes.
 */
#include "Vst3Module.h"

namespace
{
using ModuleEntryFunction = bool (*) (void*);
using ModuleExitFunction = bool (*)();
using GetFactoryFunction = Steinberg::IPluginFactory* (PLUGIN_API*) ();
} // namespace

Vst3Module::Vst3Module (const juce::File& bundle)
{
    const auto libraryFile = findLibrary (bundle);

    if (! libraryFile.existsAsFile() || ! library.open (libraryFile.getFullPathName()))
        return;

    // ModuleEntry is optional. If it is present and fails, no factory is fetched, and entered
    // ensures that ModuleExit only follows a successful entry.
    if (auto entry = reinterpret_cast<ModuleEntryFunction> (library.getFunction ("ModuleEntry")))
    {
        if (! entry (library.getNativeHandle()))
            return;

        entered = true;
    }

    if (auto getFactory = reinterpret_cast<GetFactoryFunction> (library.getFunction ("GetPluginFactory")))
        factory = Steinberg::owned (getFactory());
}

Vst3Module::~Vst3Module()
{
    factory = nullptr;

    if (entered)
        if (auto exit = reinterpret_cast<ModuleExitFunction> (library.getFunction ("ModuleExit")))
            exit();
}

juce::Array<Steinberg::PClassInfo> Vst3Module::findClasses (const char* category) const
{
    juce::Array<Steinberg::PClassInfo> classes;

    if (factory == nullptr)
        return classes;

    for (Steinberg::int32 index = 0; index < factory->countClasses(); ++index)
    {
        Steinberg::PClassInfo info {};

        // The category field has a fixed size, so the comparison stops at its end.
        if (factory->getClassInfo (index, &info) == Steinberg::kResultOk
            && std::strncmp (info.category, category, sizeof (info.category)) == 0)
            classes.add (info);
    }

    return classes;
}

juce::File Vst3Module::findLibrary (const juce::File& bundle)
{
    // For example, Foo.vst3 maps to Foo.vst3/Contents/x86_64-linux/Foo.so.
    return bundle.getChildFile ("Contents")
        .getChildFile ("x86_64-linux")
        .getChildFile (bundle.getFileNameWithoutExtension() + ".so");
}
