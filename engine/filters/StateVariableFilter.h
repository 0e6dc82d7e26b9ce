#pragma once

/*  The state-variable filter in JUCE's topology-preserving form, written once for a sample or
    a register of them (a kernel includes engine/simd/LaneMath.h first): VoiceFilter keeps one
    voice's, the lane kernel a register of voices' in its state.
*/

#include "engine/filters/FilterMath.h"

namespace
{
template <typename T>
struct StateVariableCoefficients
{
    T g, r2, h;
};

/** The coefficients for a cutoff already kept below Nyquist (limitFilterCutoff) and a
    resonance above 0; piOverSampleRate is π / the sample rate. */
template <typename T>
inline StateVariableCoefficients<T> makeStateVariableCoefficients (T cutoffHz, T resonance,
                                                                   float piOverSampleRate) noexcept
{
    const auto g = laneTan (cutoffHz * T (piOverSampleRate));
    const auto r2 = T (1.0f) / resonance;
    return {g, r2, T (1.0f) / (T (1.0f) + r2 * g + g * g)};
}

template <typename T>
struct StateVariableOutputs
{
    T low, band, high;
};

/** One sample through the filter, s1 and s2 its state; every type's output at once. */
template <typename T>
inline StateVariableOutputs<T> processStateVariable (T input, const StateVariableCoefficients<T>& k, T& s1,
                                                     T& s2) noexcept
{
    const auto high = k.h * (input - s1 * (k.g + k.r2) - s2);
    const auto band = high * k.g + s1;
    s1 = high * k.g + band;
    const auto low = band * k.g + s2;
    s2 = band * k.g + low;
    return {low, band, high};
}
} // namespace
