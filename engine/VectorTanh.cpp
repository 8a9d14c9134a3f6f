#include "VectorTanh.h"

#include <algorithm>
#include <cmath>

#if defined(__x86_64__)
 #include <immintrin.h>
 #include <sleef.h>
#endif

#if defined(__x86_64__)
// sleef.h declares its wider kernels only when the whole program is built for those instruction
// sets; here they are called from functions built for them alone, after a run-time check.
 #pragma GCC push_options
 #pragma GCC target("avx2,fma,avx512f")
extern "C"
{
__m256 Sleef_tanhf8_u10avx2 (__m256);
__m512 Sleef_tanhf16_u10avx512f (__m512);
}
 #pragma GCC pop_options
#endif

namespace
{
#if defined(__x86_64__)
// Each kernel works in full vectors and finishes the last partial vector in a zero-padded copy, so
// it never reads or writes past the caller's values.

__attribute__ ((target ("avx512f"))) void applyAvx512 (float* values, int count) noexcept
{
    constexpr int width = 16;
    int i = 0;

    for (; i + width <= count; i += width)
        _mm512_storeu_ps (values + i, Sleef_tanhf16_u10avx512f (_mm512_loadu_ps (values + i)));

    if (i < count)
    {
        float tail[width] {};
        std::copy (values + i, values + count, tail);
        _mm512_storeu_ps (tail, Sleef_tanhf16_u10avx512f (_mm512_loadu_ps (tail)));
        std::copy (tail, tail + (count - i), values + i);
    }
}

__attribute__ ((target ("avx2,fma"))) void applyAvx2 (float* values, int count) noexcept
{
    constexpr int width = 8;
    int i = 0;

    for (; i + width <= count; i += width)
        _mm256_storeu_ps (values + i, Sleef_tanhf8_u10avx2 (_mm256_loadu_ps (values + i)));

    if (i < count)
    {
        float tail[width] {};
        std::copy (values + i, values + count, tail);
        _mm256_storeu_ps (tail, Sleef_tanhf8_u10avx2 (_mm256_loadu_ps (tail)));
        std::copy (tail, tail + (count - i), values + i);
    }
}

void applySse2 (float* values, int count) noexcept
{
    constexpr int width = 4;
    int i = 0;

    for (; i + width <= count; i += width)
        _mm_storeu_ps (values + i, Sleef_tanhf4_u10sse2 (_mm_loadu_ps (values + i)));

    if (i < count)
    {
        float tail[width] {};
        std::copy (values + i, values + count, tail);
        _mm_storeu_ps (tail, Sleef_tanhf4_u10sse2 (_mm_loadu_ps (tail)));
        std::copy (tail, tail + (count - i), values + i);
    }
}

using Kernel = void (*) (float*, int) noexcept;

Kernel chooseKernel() noexcept
{
    __builtin_cpu_init();

    if (__builtin_cpu_supports ("avx512f"))
        return applyAvx512;

    if (__builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma"))
        return applyAvx2;

    return applySse2;
}

const Kernel kernel = chooseKernel();
#endif
} // namespace

void VectorTanh::apply (float* values, int count) noexcept
{
#if defined(__x86_64__)
    kernel (values, count);
#else
    std::transform (values, values + count, values, [] (float x) { return std::tanh (x); });
#endif
}
