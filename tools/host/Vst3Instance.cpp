/*
 * Builds one plug-in instance from a loaded module's factory. The first audio effect class becomes
 * the component and its audio processor interface is queried. The controller class that the
 * component names is then created, both are initialised with the same host context and connected,
 * and the component's state is copied into the controller. Any failed step leaves the instance
 * invalid instead of throwing. The accessors dereference without checks, so isValid must hold
 * before they are used.
 */
#include "Vst3Instance.h"

namespace
{
template <typename Interface>
Steinberg::IPtr<Interface> queryInterface (Steinberg::FUnknown* object)
{
    Interface* result = nullptr;

    // queryInterface adds a reference on success, and owned adopts it so that the pointer is
    // released exactly once; a null object or an unsupported interface gives an empty pointer.
    if (object != nullptr && object->queryInterface (Interface::iid, reinterpret_cast<void**> (&result)) == Steinberg::kResultOk)
        return Steinberg::owned (result);

    return {};
}
} // namespace

Vst3Instance::Vst3Instance (const Vst3Module& module)
{
    auto* factory = module.getFactory();
    const auto effects = module.findClasses (kVstAudioEffectClass);

    // Without a factory or an effect class, every pointer stays null.
    if (factory == nullptr || effects.isEmpty())
        return;

    Steinberg::Vst::IComponent* createdComponent = nullptr;

    if (factory->createInstance (effects.getReference (0).cid, Steinberg::Vst::IComponent::iid,
                                 reinterpret_cast<void**> (&createdComponent)) != Steinberg::kResultOk
        || createdComponent == nullptr)
        return;

    component = Steinberg::owned (createdComponent);

    // A component that refuses initialisation is released at once, which is enough to make isValid
    // fail.
    if (component->initialize (&hostContext) != Steinberg::kResultOk)
    {
        component = nullptr;
        return;
    }

    processor = queryInterface<Steinberg::Vst::IAudioProcessor> (component.get());
    createController (*factory);
    connect();

    // A host hands the component's state to a fresh controller so both start in agreement.
    if (controller != nullptr)
    {
        auto state = getState();
        auto stream = Steinberg::owned (new Steinberg::MemoryStream (state.getData(), static_cast<Steinberg::TSize> (state.getSize())));
        handStateToController (*stream);
    }
}

Vst3Instance::~Vst3Instance()
{
    // Deactivation comes first. The connections are then cut in both directions before the
    // controller and the component are terminated, the reverse of the order in which the
    // constructor set them up.
    deactivate();

    if (componentConnection != nullptr && controllerConnection != nullptr)
    {
        componentConnection->disconnect (controllerConnection.get());
        controllerConnection->disconnect (componentConnection.get());
    }

    componentConnection = nullptr;
    controllerConnection = nullptr;

    if (controller != nullptr)
        controller->terminate();

    if (component != nullptr)
        component->terminate();

    processor = nullptr;
    controller = nullptr;
    component = nullptr;
}

void Vst3Instance::createController (Steinberg::IPluginFactory& factory)
{
    Steinberg::TUID controllerId {};

    // When the component names no controller class, controller stays null and the instance is
    // invalid.
    if (component->getControllerClassId (controllerId) != Steinberg::kResultOk)
        return;

    Steinberg::Vst::IEditController* createdController = nullptr;

    if (factory.createInstance (controllerId, Steinberg::Vst::IEditController::iid,
                                reinterpret_cast<void**> (&createdController)) != Steinberg::kResultOk
        || createdController == nullptr)
        return;

    controller = Steinberg::owned (createdController);

    if (controller->initialize (&hostContext) != Steinberg::kResultOk)
        controller = nullptr;
}

void Vst3Instance::connect()
{
    componentConnection = queryInterface<Steinberg::Vst::IConnectionPoint> (component.get());
    controllerConnection = queryInterface<Steinberg::Vst::IConnectionPoint> (controller.get());

    // Each side connects to the other; if either lacks a connection point, neither is connected.
    if (componentConnection != nullptr && controllerConnection != nullptr)
    {
        componentConnection->connect (controllerConnection.get());
        controllerConnection->connect (componentConnection.get());
    }
}

bool Vst3Instance::activate (double sampleRate, int maximumBlockSize)
{
    if (! isValid())
        return false;

    Steinberg::Vst::ProcessSetup setup {};
    setup.processMode = Steinberg::Vst::kRealtime;
    setup.symbolicSampleSize = Steinberg::Vst::kSample32;
    setup.maxSamplesPerBlock = maximumBlockSize;
    setup.sampleRate = sampleRate;

    // The processing setup must be accepted before the component is activated; active records
    // success, so deactivate only undoes an activation that took place.
    if (processor->setupProcessing (setup) != Steinberg::kResultOk)
        return false;

    active = component->setActive (true) == Steinberg::kResultOk;
    return active;
}

void Vst3Instance::deactivate()
{
    if (active)
        component->setActive (false);

    active = false;
}

juce::MemoryBlock Vst3Instance::getState() const
{
    auto stream = Steinberg::owned (new Steinberg::MemoryStream());

    if (component == nullptr || component->getState (stream.get()) != Steinberg::kResultOk)
        return {};

    return { stream->getData(), static_cast<size_t> (stream->getSize()) };
}

bool Vst3Instance::setState (const juce::MemoryBlock& state)
{
    // The stream reads the copy's memory, so the copy is declared first and outlives it.
    juce::MemoryBlock copy (state);
    auto stream = Steinberg::owned (new Steinberg::MemoryStream (copy.getData(), static_cast<Steinberg::TSize> (copy.getSize())));
    return setState (*stream);
}

bool Vst3Instance::setState (Steinberg::IBStream& stream)
{
    return isValid() && component->setState (&stream) == Steinberg::kResultOk && handStateToController (stream);
}

bool Vst3Instance::handStateToController (Steinberg::IBStream& stream)
{
    // component->setState has already read from the stream, so it is rewound and the controller
    // reads the same state from the start.
    return stream.seek (0, Steinberg::IBStream::kIBSeekSet, nullptr) == Steinberg::kResultOk
        && controller->setComponentState (&stream) == Steinberg::kResultOk;
}
