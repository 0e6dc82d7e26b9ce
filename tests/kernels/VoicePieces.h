/*
 * Runs one step of one voice piece for one case by switching on job.piece and calling the engine's
 * filter, clip, blend, DC-blocker, pan or side-signal routine. Inputs come in through in, settings
 * come through job.settings, and results go into out. How many slots a piece reads and writes
 * differs from piece to piece. VoicePieceState holds the filter and DC memories between calls, so
 * a case's steps must run in order on the same state, starting from zero.
 */
#pragma once

/*  One step of each voice piece written once on its sample type, for a float or a register of
    cases: the tests run a path's instantiation through its probes (evaluateVoicePiece,
    KernelProbes.h) and the float one here, on the same cases. A path's probes include
    LaneMath.h first.
*/

#include "engine/filters/CutoffLimit.h"
#include "engine/filters/FilterSectionSteps.h"
#include "engine/filters/LadderFilter.h"
#include "engine/filters/RippleFilter.h"
#include "engine/filters/StateVariableFilter.h"
#include "engine/layers/EngineRecipes.h"
#include "engine/voice/VoicePanLaw.h"
#include "tests/kernels/KernelProbes.h"

#include <array>

namespace
{
/** A case's state, fresh (all 0) at its first step. */
template <typename T>
struct VoicePieceState
{
    // The ladder's four memories; only the ladder piece reads or changes them.
    std::array<T, 4> ladder{T (0.0f), T (0.0f), T (0.0f), T (0.0f)};
    // The ripple's five memories; only the ripple piece touches them.
    std::array<T, 5> ripple{T (0.0f), T (0.0f), T (0.0f), T (0.0f), T (0.0f)};
    // s1 and s2 go only to processStateVariable, and dcInput and dcOutput only to blockDc, all by
    // reference; the other pieces leave them as they are.
    T s1 = T (0.0f), s2 = T (0.0f), dcInput = T (0.0f), dcOutput = T (0.0f);
};

template <typename T>
inline void stepVoicePiece (const VoicePieceJob& job, VoicePieceState<T>& state, const T* in, T* out) noexcept
{
    // Each case reads a fixed set of indices from k, so a job must carry at least that many
    // settings: engineBlend reads nine, k[0] to k[8].
    const auto* k = job.settings;

    // There is no default branch, so a piece value not listed here leaves out unwritten.
    switch (job.piece)
    {
        case VoicePiece::ladder:
            out[0] = processLadder (state.ladder, in[0], in[1], in[2], k[0]);
            break;
        case VoicePiece::ripple:
        {
            // Any nonzero k[0] picks the orvast shape, and k[1] then feeds both the wet mix and,
            // together with in[2], the feedback depth.
            const auto& shape = k[0] != 0.0f ? orvastModeRipple : normalModeRipple;
            const RippleSettings settings{k[2], rippleWetMix (shape, k[1]), job.table};
            out[0] = processRipple (state.ripple, in[0], in[1], rippleFeedbackDepth (shape, k[1], in[2]), settings);
            break;
        }
        case VoicePiece::stateVariable:
        {
            // The coefficients are rebuilt from in[1], in[2] and k[0] on every step, so a change
            // in any of them takes effect on the same sample.
            const auto y =
                processStateVariable (in[0], makeStateVariableCoefficients (in[1], in[2], k[0]), state.s1, state.s2);
            out[0] = y.low;
            out[1] = y.band;
            out[2] = y.high;
            break;
        }
        case VoicePiece::cutoffLimits:
            // Both outputs read the same in[0], and the second ignores the settings.
            out[0] = limitFilterCutoff (in[0], k[0], k[1]);
            out[1] = limitToAudioRange (in[0]);
            break;
        // All three stages read in[0] directly, so no stage feeds another; each out slot is a
        // separate reading.
        case VoicePiece::clipAndSaturation:
            out[0] = softClipStage (in[0]);
            out[1] = voiceSaturation (in[0], k[0]);
            out[2] = driveVoice (in[0], k[1], k[2], k[0]);
            break;
        case VoicePiece::secondFilter:
            // k[2] and k[3] are first combined by cutoffMovement, and the result becomes the fifth
            // argument.
            out[0] = normalModeFilter2Cutoff (k[0], in[0], in[1], k[1], cutoffMovement (k[2], k[3]));
            out[1] = normalModeFilter2Resonance (in[2], k[4]);
            break;
        case VoicePiece::engineBlend:
        {
            // The six modulators sit after the three mixes, in k[3] to k[8]. in[5] takes the place
            // that voice.env3Smoothed holds in renderEngineLayers.
            const EngineWeightModulation m{k[3], k[4], k[5], k[6], k[7], k[8]};
            const auto w = computeEngineWeights ({k[0], k[1], k[2]}, m, in[5]);
            // The weights are also copied to out[1] to out[3], so a test can check them apart from
            // the blend.
            out[0] = blendEngineRecipes (job.modes, EngineSources<T>{in[0], in[1], in[2], in[3], in[4]}, w);
            out[1] = w.w1;
            out[2] = w.w2;
            out[3] = w.w3;
            break;
        }
        case VoicePiece::dcBlocker:
            // The blocker's memory lives in state, so a case's samples must arrive in order.
            out[0] = blockDc (in[0], state.dcInput, state.dcOutput, k[0]);
            break;
        case VoicePiece::pan:
            out[0] = panTarget (in[0], in[1], in[2], k[0], k[1], k[2]);
            // in[3] drives equalPowerGains, which is handed out[1] and out[2] as its two gain
            // slots.
            equalPowerGains (in[3], out[1], out[2]);
            break;
        case VoicePiece::sideSignal:
            // k[0] is read as a flag, where any nonzero value means true.
            out[0] = sideSignalBase (k[0] != 0.0f, in[0], in[1], k[1]);
            break;
    }
}
} // namespace
