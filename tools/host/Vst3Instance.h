#pragma once

#include "Vst3Module.h"

/** One plug-in instance driven through the raw VST3 interfaces, for the details that the
    framework's hosting classes keep to themselves: the component and its edit controller are
    created from the factory, initialised with a host context and connected to each other. */
class Vst3Instance final
{
public:
    explicit Vst3Instance (const Vst3Module& module);
    ~Vst3Instance();

    bool isValid() const noexcept { return component != nullptr && processor != nullptr && controller != nullptr; }

    Steinberg::Vst::IComponent& getComponent() const noexcept { return *component; }
    Steinberg::Vst::IAudioProcessor& getProcessor() const noexcept { return *processor; }
    Steinberg::Vst::IEditController& getController() const noexcept { return *controller; }

    /** Sets up 32-bit real-time processing and activates the component. */
    bool activate (double sampleRate, int maximumBlockSize);
    void deactivate();

    /** The component's saved state, as the host would store it in a project. */
    juce::MemoryBlock getState() const;

    /** Restores a saved state into the component and then into the edit controller. */
    bool setState (const juce::MemoryBlock& state);

    /** The same from a stream of the host's, which both read from its start. */
    bool setState (Steinberg::IBStream& stream);

private:
    // The SDK's host context counts no references and never deletes itself: held by value, declared
    // first so that it outlives the component and the controller that were given it.
    Steinberg::Vst::HostApplication hostContext;
    Steinberg::IPtr<Steinberg::Vst::IComponent> component;
    Steinberg::IPtr<Steinberg::Vst::IAudioProcessor> processor;
    Steinberg::IPtr<Steinberg::Vst::IEditController> controller;
    Steinberg::IPtr<Steinberg::Vst::IConnectionPoint> componentConnection;
    Steinberg::IPtr<Steinberg::Vst::IConnectionPoint> controllerConnection;
    bool active = false;

    void createController (Steinberg::IPluginFactory& factory);
    void connect();
    bool handStateToController (Steinberg::IBStream& stream);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Vst3Instance)
};
