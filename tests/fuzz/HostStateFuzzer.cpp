#include "ChunkedMemoryStream.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

// Feeds every input to the plug-in's VST3 component as a host restores a project: through
// IComponent::setState of the framework's wrapper, which splits off its own trailer before the
// engine sees the bytes. The wrapper is compiled in, so the sanitizers watch it as well. The state
// the component then saves is restored once more, as the next project load would. A second
// component restores and saves the same bytes through a stream that tells its size and moves at
// most as many bytes per call as the input's first byte says, as VST3 allows; it must end up with
// exactly the state the first one saves.
extern "C" bool ModuleEntry (void*);
extern "C" Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory();

namespace
{
class Plugin final
{
public:
    Plugin()
    {
        if (! ModuleEntry (nullptr))
            std::abort();

        factory = Steinberg::owned (GetPluginFactory());

        for (Steinberg::int32 i = 0; i < factory->countClasses(); ++i)
        {
            Steinberg::PClassInfo info {};

            if (factory->getClassInfo (i, &info) == Steinberg::kResultOk
                && std::strcmp (info.category, kVstAudioEffectClass) == 0)
                std::memcpy (componentId, info.cid, sizeof (Steinberg::TUID));
        }
    }

    Steinberg::IPtr<Steinberg::Vst::IComponent> createComponent() const
    {
        Steinberg::Vst::IComponent* component = nullptr;

        if (factory->createInstance (componentId, Steinberg::Vst::IComponent::iid, reinterpret_cast<void**> (&component))
                != Steinberg::kResultOk
            || component == nullptr || component->initialize (nullptr) != Steinberg::kResultOk)
            std::abort();

        return Steinberg::owned (component);
    }

private:
    Steinberg::IPtr<Steinberg::IPluginFactory> factory;
    Steinberg::TUID componentId {};
};

void restore (Steinberg::Vst::IComponent& component, std::vector<uint8_t> bytes)
{
    auto stream = Steinberg::owned (new Steinberg::MemoryStream (bytes.data(), static_cast<Steinberg::TSize> (bytes.size())));
    component.setState (stream.get());
}

std::vector<uint8_t> save (Steinberg::Vst::IComponent& component)
{
    auto stream = Steinberg::owned (new Steinberg::MemoryStream());

    if (component.getState (stream.get()) != Steinberg::kResultOk)
        std::abort();

    const auto* data = reinterpret_cast<const uint8_t*> (stream->getData());
    return { data, data + stream->getSize() };
}

std::vector<uint8_t> restoreAndSaveInChunks (Steinberg::Vst::IComponent& component, const uint8_t* data, size_t size, int bytesPerCall)
{
    const auto source = Steinberg::owned (new ChunkedMemoryStream (juce::MemoryBlock (data, size), bytesPerCall));
    component.setState (source.get());

    const auto target = Steinberg::owned (new ChunkedMemoryStream (bytesPerCall));

    if (component.getState (target.get()) != Steinberg::kResultOk)
        std::abort();

    const auto* saved = static_cast<const uint8_t*> (target->getContent().getData());
    return { saved, saved + target->getContent().getSize() };
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const Plugin plugin;
    constexpr int largestChunk = 128;

    const auto component = plugin.createComponent();
    restore (*component, { data, data + size });
    const auto saved = save (*component);

    if (size > 0)
    {
        const auto chunked = plugin.createComponent();

        if (restoreAndSaveInChunks (*chunked, data, size, 1 + data[0] % largestChunk) != saved)
            std::abort();

        chunked->terminate();
    }

    restore (*component, saved);
    component->terminate();
    return 0;
}
