/*
 * Builds console text for a loaded VST3 plug-in from two sides: the raw factory the module
 * exports, and the instance as the framework's hosting layer presents it. describeFactory prints
 * the factory's own fields and then, only when the factory also answers to IPluginFactory2, one
 * block per class through describeClass. describeInstance lists the parameters, then input and
 * output buses, then latency. Every line ends in a newline, so the pieces concatenate directly.
 */
#include "HostReport.h"

namespace
{
juce::String describeClass (Steinberg::IPluginFactory2& factory, Steinberg::int32 index)
{
    Steinberg::PClassInfo2 info {};

    // A class whose info cannot be fetched still gets a line, so the printed indices stay in
    // sequence.
    if (factory.getClassInfo2 (index, &info) != Steinberg::kResultOk)
        return "  class " + juce::String (index) + ": unavailable\n";

    juce::String text;
    text << "  class " << index << ": \"" << info.name << "\"\n"
         << "    category:       " << info.category << "\n"
         << "    class ID:       " << HostReport::formatClassId (info.cid) << "\n"
         << "    cardinality:    0x" << juce::String::toHexString (info.cardinality).toUpperCase() << "\n"
         << "    vendor:         " << info.vendor << "\n"
         << "    version:        " << info.version << "\n"
         << "    sub-categories: " << info.subCategories << "\n"
         << "    SDK version:    " << info.sdkVersion << "\n"
         << "    class flags:    " << static_cast<int> (info.classFlags) << "\n";
    return text;
}

juce::String describeBuses (juce::AudioProcessor& processor, bool isInput)
{
    juce::String text;

    for (int index = 0; index < processor.getBusCount (isInput); ++index)
    {
        auto* bus = processor.getBus (isInput, index);
        text << "  " << (isInput ? "input " : "output ") << index << ": \"" << bus->getName() << "\", "
             << bus->getCurrentLayout().getDescription() << " (" << bus->getNumberOfChannels() << " channels), "
             << (bus->isEnabledByDefault() ? "active by default" : "inactive by default") << "\n";
    }

    return text;
}
} // namespace

juce::String HostReport::describeFactory (const Vst3Module& module)
{
    auto* factory = module.getFactory();

    if (factory == nullptr)
        return "No VST3 factory\n";

    Steinberg::PFactoryInfo info {};
    // The result goes unchecked; because info is zero-initialised, a failed call prints empty
    // fields.
    factory->getFactoryInfo (&info);

    juce::String text;
    text << "Factory\n"
         << "  vendor: " << info.vendor << "\n"
         << "  url:    " << info.url << "\n"
         << "  e-mail: \"" << info.email << "\"\n"
         << "  flags:  " << static_cast<int> (info.flags) << "\n"
         << "Classes: " << factory->countClasses() << "\n";

    // FUnknownPtr queries the factory for the interface and is null when the factory does not
    // offer it; then only the class count is printed.
    Steinberg::FUnknownPtr<Steinberg::IPluginFactory2> factory2 (factory);

    if (factory2 == nullptr)
        return text;

    for (Steinberg::int32 index = 0; index < factory->countClasses(); ++index)
        text << describeClass (*factory2, index);

    return text;
}

juce::String HostReport::describeInstance (juce::AudioPluginInstance& instance)
{
    juce::String text;
    const auto& parameters = instance.getParameters();
    text << "Parameters: " << parameters.size() << "\n";

    for (auto* parameter : parameters)
    {
        // Only parameters the hosting layer wraps as HostedAudioProcessorParameter expose an ID;
        // the rest print "?".
        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter);
        const auto defaultValue = parameter->getDefaultValue();
        text << "  " << parameter->getParameterIndex() << ": \"" << parameter->getName (128) << "\""
             << "  ID " << (hosted != nullptr ? hosted->getParameterID() : juce::String ("?"))
             << "  default " << juce::String (defaultValue, 7)
             << " (\"" << parameter->getText (defaultValue, 128) << "\")\n";
    }

    text << "Buses\n" << describeBuses (instance, true) << describeBuses (instance, false);
    text << "Latency: " << instance.getLatencySamples() << " samples\n";
    return text;
}

juce::String HostReport::formatClassId (const Steinberg::TUID classId)
{
    juce::StringArray bytes;

    // Each byte becomes two uppercase hex digits, with paddedLeft supplying the leading zero, so a
    // byte of 0x0A prints as "0A".
    for (int index = 0; index < 16; ++index)
        bytes.add (juce::String::toHexString (static_cast<juce::uint8> (classId[index])).paddedLeft ('0', 2).toUpperCase());

    return bytes.joinIntoString (" ");
}
