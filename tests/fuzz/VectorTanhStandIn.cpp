#include "VectorTanh.h"

#include <algorithm>
#include <cmath>

// The fuzzer never runs the signal chain, and the engine's vector kernels need per-function
// instruction-set pragmas that only the plug-in's own compiler reads: plain tangents stand in.
void VectorTanh::apply (float* values, int count) noexcept
{
    std::transform (values, values + count, values, [] (float x) { return std::tanh (x); });
}
