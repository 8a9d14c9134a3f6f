#pragma once

#include <juce_dsp/juce_dsp.h>

/**
    Values of a fused loop: one channel in a float, or a stereo pair in the first two lanes of a
    vector, so that both channels' recurrences advance in the same instructions.
*/
namespace Lanes
{
using Float4 = float __attribute__ ((vector_size (16)));
using Double2 = double __attribute__ ((vector_size (16)));

inline void set (float& value, size_t, float x) noexcept { value = x; }
inline void set (Float4& value, size_t lane, float x) noexcept { value[lane] = x; }
inline void set (double& value, size_t, double x) noexcept { value = x; }
inline void set (Double2& value, size_t lane, double x) noexcept { value[lane] = x; }
inline float get (float value, size_t) noexcept { return value; }
inline float get (const Float4& value, size_t lane) noexcept { return value[lane]; }
inline double get (double value, size_t) noexcept { return value; }
inline double get (const Double2& value, size_t lane) noexcept { return value[lane]; }
} // namespace Lanes

namespace BiquadState
{
/** The two state values of a second-order filter, which the filter keeps private. */
float* of (const juce::dsp::IIR::Filter<float>& filter) noexcept;
double* of (const juce::dsp::IIR::Filter<double>& filter) noexcept;
} // namespace BiquadState

/**
    Second-order juce::dsp::IIR::Filters taken into local variables for a fused loop, one per lane of
    Value, which has the filters' precision: float or a vector of floats for Filter<float>, double or
    a vector of doubles for Filter<double>.

    The filter's own block call runs one filter over a whole buffer, so a cascade runs its filters one
    after another and each waits on its own serial recurrence. Held here, in registers, several filters
    and channels advance together in one loop, which overlaps their recurrences. Each step does exactly
    the arithmetic of the filter's transposed direct form II, in the same order and precision, and
    store() snaps and writes the state back as the filter's block call does, so each filter goes on as
    if it had processed the samples itself.
*/
template <typename Value>
class BiquadKernel
{
public:
    template <typename Sample>
    void load (const juce::dsp::IIR::Filter<Sample>& filter, size_t lane) noexcept
    {
        jassert (filter.coefficients->getFilterOrder() == 2);

        const auto* c = filter.coefficients->getRawCoefficients();
        Lanes::set (b0, lane, c[0]);
        Lanes::set (b1, lane, c[1]);
        Lanes::set (b2, lane, c[2]);
        Lanes::set (a1, lane, c[3]);
        Lanes::set (a2, lane, c[4]);

        const auto* state = BiquadState::of (filter);
        Lanes::set (lv1, lane, state[0]);
        Lanes::set (lv2, lane, state[1]);
    }

    template <typename Sample>
    void store (juce::dsp::IIR::Filter<Sample>& filter, size_t lane) const noexcept
    {
        auto* state = BiquadState::of (filter);
        state[0] = Lanes::get (lv1, lane);
        state[1] = Lanes::get (lv2, lane);
        filter.snapToZero();
    }

    Value processSample (Value input) noexcept
    {
        const auto output = (input * b0) + lv1;
        lv1 = (input * b1) - (output * a1) + lv2;
        lv2 = (input * b2) - (output * a2);
        return output;
    }

private:
    Value b0 {}, b1 {}, b2 {}, a1 {}, a2 {};
    Value lv1 {}, lv2 {};
};
