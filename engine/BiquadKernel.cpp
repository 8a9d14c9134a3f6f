#include "BiquadKernel.h"

namespace
{
template <typename Sample>
using Filter = juce::dsp::IIR::Filter<Sample>;

template <typename Sample>
using StateMember = Sample* Filter<Sample>::*;

float* stateOf (const Filter<float>& filter) noexcept;
double* stateOf (const Filter<double>& filter) noexcept;

// The filter offers its state to no caller; an explicit instantiation may name a private member,
// which is the one standard way to reach it without copying the filter's implementation.
template <typename Sample, StateMember<Sample> member>
struct StateAccess
{
    friend Sample* stateOf (const Filter<Sample>& filter) noexcept { return filter.*member; }
};

template struct StateAccess<float, &Filter<float>::state>;
template struct StateAccess<double, &Filter<double>::state>;
} // namespace

float* BiquadState::of (const juce::dsp::IIR::Filter<float>& filter) noexcept
{
    return stateOf (filter);
}

double* BiquadState::of (const juce::dsp::IIR::Filter<double>& filter) noexcept
{
    return stateOf (filter);
}
