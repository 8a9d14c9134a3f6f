#pragma once

/**
    Single-precision hyperbolic tangents over arrays, for the saturation stages.

    Uses SLEEF's vector tanh (at most one unit in the last place from the exact result) with the widest
    instruction set the processor offers, chosen once at load time; the saturators would otherwise spend
    most of the block's time in scalar tanh calls.
*/
namespace VectorTanh
{
/** Replaces each of the count values with its hyperbolic tangent. */
void apply (float* values, int count) noexcept;
} // namespace VectorTanh
