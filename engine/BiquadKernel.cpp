#include "BiquadKernel.h"

namespace
{
using Filter = juce::dsp::IIR::Filter<float>;
using StateMember = float* Filter::*;

float* stateOf (const Filter& filter) noexcept;

// The filter offers its state to no caller; an explicit instantiation may name a private member,
// which is the one standard way to reach it without copying the filter's implementation.
template <StateMember member>
struct StateAccess
{
    friend float* stateOf (const Filter& filter) noexcept { return filter.*member; }
};

template struct StateAccess<&Filter::state>;
} // namespace

float* BiquadState::of (const juce::dsp::IIR::Filter<float>& filter) noexcept
{
    return stateOf (filter);
}
