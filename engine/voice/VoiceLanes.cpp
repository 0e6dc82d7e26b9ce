#include "engine/voice/VoiceLanes.h"

#include "engine/voice/LaneStretchSetup.h"
#include "engine/voice/LaneVoiceTransfer.h"

#include "engine/Phase.h"
#include "engine/filters/CutoffLimit.h"
#include "engine/layers/TextureGates.h"
#include "engine/modulators/GlobalModulators.h"
#include "engine/modulators/UnitShaping.h"
#include "engine/noise/NoiseSource.h"
#include "engine/oscillators/MorphWavetables.h"
#include "engine/oscillators/WaveShapes.h"
#include "engine/output/OutputStage.h"
#include "engine/output/Sparkle.h"
#include "engine/voice/VoicePool.h"
#include "engine/voice/VoiceRetirement.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double pi = juce::MathConstants<double>::pi;

/** sin and cos of an angle by rotation, in double precision: the slow LFO's phase steps by
    a fixed amount within a stretch, so the sines read from it need no sine call per sample. */
struct Rotation
{
    double sine = 0.0, cosine = 1.0;

    void start (double angle) noexcept
    {
        sine = std::sin (angle);
        cosine = std::cos (angle);
    }

    void rotate (const Rotation& by) noexcept
    {
        const auto s = sine * by.cosine + cosine * by.sine;
        cosine = cosine * by.cosine - sine * by.sine;
        sine = s;
    }
};

/** The slow LFO and the sines of its phase's multiples that the voices read. */
struct SlowLfoRotations
{
    static constexpr double multiples[]{1.0, 0.37, 0.61, 0.42, 0.52};
    Rotation angle[5], step[5], unwrap[5];
    double phaseStep = 0.0;

    void start (double phase, double newPhaseStep) noexcept
    {
        phaseStep = newPhaseStep;

        for (int i = 0; i < 5; ++i)
        {
            angle[i].start (multiples[i] * phase + (i == 1 ? 1.4 : 0.0));
            step[i].start (multiples[i] * phaseStep);
            // Wrapping the phase by 2π turns each multiple back by its share of 2π.
            unwrap[i].start (-multiples[i] * twoPi);
        }
    }

    void advance (bool wrapped) noexcept
    {
        for (int i = 0; i < 5; ++i)
        {
            angle[i].rotate (step[i]);

            if (wrapped && i != 0)
                angle[i].rotate (unwrap[i]);
        }
    }
};

/** sin and cos of |x| up to 0.1 by their series, to double precision (the terms scaled by
    products, not divided: this runs every sample, and the results are used as floats). */
void smallSinCos (double x, double& sine, double& cosine) noexcept
{
    const auto x2 = x * x;
    sine = x *
           (1.0 - x2 * (1.0 / 6.0) * (1.0 - x2 * (1.0 / 20.0) * (1.0 - x2 * (1.0 / 42.0) * (1.0 - x2 * (1.0 / 72.0)))));
    cosine = 1.0 - x2 * 0.5 *
                       (1.0 - x2 * (1.0 / 12.0) *
                                  (1.0 - x2 * (1.0 / 30.0) * (1.0 - x2 * (1.0 / 56.0) * (1.0 - x2 * (1.0 / 90.0)))));
}
} // namespace

namespace
{
/** The chunk's draws from the shared stream, in order: noise, then hiss, at each position. */
void drawNoise (NoiseSource& noise, const PresetRecord& patch, const TextureGates& gates, bool noiseOn, float* noiseTable,
                float* hissTable, const int* positions, int count) noexcept
{
    auto stream = noise; // a copy the compiler can keep in registers
    const auto hissOn = gates.hissOn;

    if (noiseOn && hissOn)
    {
        for (int i = 0; i < count; ++i)
        {
            noiseTable[positions[i]] = stream.nextNoiseSample (patch);
            hissTable[positions[i]] = stream.renderHissLayer (gates);
        }
    }
    else if (noiseOn)
    {
        for (int i = 0; i < count; ++i)
            noiseTable[positions[i]] = stream.nextNoiseSample (patch);
    }
    else if (hissOn)
    {
        for (int i = 0; i < count; ++i)
            hissTable[positions[i]] = stream.renderHissLayer (gates);
    }

    noise = stream;
}
} // namespace

struct VoiceLanes::Storage
{
    VoiceLaneState state;
    LaneVoiceConstants voices;
    LaneStretchConstants stretch;
    LaneChunk chunk;
    LaneOutput output;
    LaneWavetables wavetables;

    int laneVoice[laneVoiceCount]{}; // the voice index of each lane
    bool alive[laneVoiceCount]{};    // not yet retired in this stretch
    bool anySounding[laneChunkLength]{};
    int drawAt[laneChunkLength * laneVoiceCount]{}; // the chunk's noise draws, in order
    SlowLfoRotations slowLfo;
};

VoiceLanes::VoiceLanes() : storage (std::make_unique<Storage>())
{
    fillLaneWavetables (storage->wavetables);
    setPath (getChosenSimdPath());
}

VoiceLanes::~VoiceLanes() = default;

void VoiceLanes::setPath (SimdPath newPath) noexcept
{
    path = isSimdPathSupported (newPath) ? newPath : SimdPath::scalar;
    kernels = getLaneKernels (path);

    if (kernels == nullptr)
    {
        path = SimdPath::scalar;
        kernels = getLaneKernels (path);
    }

    const auto narrow = path == SimdPath::avx512 ? SimdPath::avx2 : (path == SimdPath::emulated16 ? SimdPath::emulated8 : path);
    narrowKernels = narrow != path && isSimdPathSupported (narrow) ? getLaneKernels (narrow) : nullptr;
}


//==============================================================================
void VoiceLanes::render (juce::AudioBuffer<float>& view, const PresetRecord& patch, const MacroSnapshot& snapshot,
                         const VoiceRenderConstants& c, VoicePool& pool, GlobalModulators& modulators,
                         NoiseSource& noise, Sparkle& sparkle, OutputStage& output) noexcept
{
    auto& st = *storage;
    const auto numSamples = view.getNumSamples();
    const auto sampleRate = pool.sampleRate;
    lastRenderedPath = path;

    // The lanes: the active voices, in voice order.
    auto numLanes = 0;

    for (int i = 0; i < VoicePool::numVoices; ++i)
    {
        if (pool.voices[(size_t) i].active)
        {
            st.laneVoice[numLanes] = i;
            st.alive[numLanes] = true;
            ++numLanes;
        }
    }

    loadStretchConstants (st.stretch, c, snapshot, patch, pool, sampleRate);
    const auto* stretchKernels = kernels;
    st.stretch.copyMajor = runsCopyMajor (st.stretch, numLanes, kernels->floatLanes);

    if (narrowsFewVoices && narrowKernels != nullptr && numLanes <= narrowKernels->floatLanes &&
        (!st.stretch.copyMajor || st.stretch.unison <= narrowKernels->floatLanes))
    {
        stretchKernels = narrowKernels;
        st.stretch.copyMajor = runsCopyMajor (st.stretch, numLanes, stretchKernels->floatLanes);
    }

    lastRenderedLanes = stretchKernels->floatLanes;

    for (int lane = 0; lane < numLanes; ++lane)
        loadVoice (st.state, st.voices, lane, pool.voices[(size_t) st.laneVoice[lane]], st.laneVoice[lane], c,
                   st.stretch, snapshot, patch, sampleRate);

    const auto groupLanes = stretchKernels->floatLanes;
    const auto usedLanes = (numLanes + groupLanes - 1) / groupLanes * groupLanes;
    fillUnusedLanes (st.state, st.voices, st.stretch.copyMajor, numLanes, usedLanes);

    // The slow LFO's rate and depth are fixed for the stretch, so its sines rotate.
    const auto& setup = c.modulators;
    const auto [slowRate, slowDepth] =
        GlobalModulators::computeSlowLfoSetting (snapshot, setup.motionSoft, setup.driftSoft);
    const auto slowStep = (double) slowRate * twoPi / sampleRate;
    st.slowLfo.start (modulators.slowLfoPhase, slowStep);

    const auto internalMotion2 = clamp01 (patch.internalMotion2);
    const auto& gates = c.gates;

    LaneRenderJob job{&st.state, &st.voices, &st.stretch, &st.chunk, &st.wavetables, &st.output, numLanes, 0, 0};

    for (int chunkStart = 0; chunkStart < numSamples; chunkStart += laneChunkLength)
    {
        const auto rows = std::min (laneChunkLength, numSamples - chunkStart);
        auto& k = st.chunk;

        // The scalar pre-pass: first the shared modulators of every sample.
        for (int row = 0; row < rows; ++row)
        {
            const auto lfo1 = modulators.tickLfo1 (patch);
            const auto lfo2 = modulators.tickLfo2 (patch);

            const auto before = modulators.slowLfoPhase;
            advancePhase (modulators.slowLfoPhase, slowStep);
            st.slowLfo.advance (modulators.slowLfoPhase < before);
            const auto slowLfoOut =
                (float) (0.32 * st.slowLfo.angle[1].sine + 0.68 * st.slowLfo.angle[0].sine) * slowDepth;

            modulators.tickLfo3 (patch);
            modulators.tickRandomModulators (setup.rnd1Rate, setup.rnd2Rate, setup.rnd3Rate);

            k.lfo1Value[row] = lfo1;
            k.lfo2Value[row] = lfo2;
            k.lfo3Out[row] = setup.lfo3Level * modulators.lfo3Smoothed;
            k.slowLfoOut[row] = slowLfoOut;
            k.rnd1Out[row] = modulators.rnd1Value * setup.rnd1Depth;
            k.rnd2Out[row] = modulators.rnd2Value * setup.rnd2Depth;
            k.rnd3Out[row] = modulators.rnd3Value * setup.rnd3Depth;
            k.wavetableRatio[row] = std::exp2 ((0.1f * snapshot.aether + 0.08f) * k.lfo3Out[row] / 12.0f);

            k.panLfoSin[row] = st.slowLfo.angle[2].sine;
            k.panLfoCos[row] = st.slowLfo.angle[2].cosine;
            k.breatheLfoSin[row] = st.slowLfo.angle[3].sine;
            k.breatheLfoCos[row] = st.slowLfo.angle[3].cosine;
            k.cutoffLfoSin[row] = st.slowLfo.angle[4].sine;
            k.cutoffLfoCos[row] = st.slowLfo.angle[4].cosine;

            smallSinCos (0.18 * (double) slowLfoOut, k.partialOffsetSin[row], k.partialOffsetCos[row]);
            const auto airTextureAngle = (float) (5.0 * (double) slowLfoOut);
            k.airTextureLfoSin[row] = std::sin (airTextureAngle);
            k.airTextureLfoCos[row] = std::cos (airTextureAngle);
            const auto airDriftAngle = (float) (1.3 * (double) slowLfoOut);
            k.airDriftLfoSin[row] = std::sin (airDriftAngle);
            k.airDriftLfoCos[row] = std::cos (airDriftAngle);
            k.airNoiseStep[row] =
                (double) (0.72f * snapshot.motion + 0.18f + 0.36f * internalMotion2 + 0.08f * slowLfoOut) *
                c.phaseScale;
            double stepSin, stepCos;
            smallSinCos (k.airNoiseStep[row], stepSin, stepCos);
            k.airNoiseStepSin[row] = (float) stepSin;
            k.airNoiseStepCos[row] = (float) stepCos;

            // The control tick's resonance target is the same for every voice.
            if (!c.economy && (c.orvastMode || ((chunkStart + row) % 2) == 0))
            {
                auto resonanceSum = 0.03f * slowLfoOut;

                if (!c.orvastMode)
                    resonanceSum += 0.03f * snapshot.motionBipolar;

                if (c.lfo1Resonance)
                    resonanceSum += 0.35f * lfo1 * c.lfo1Depth;

                if (c.lfo2Resonance)
                    resonanceSum += 0.35f * lfo2 * c.lfo2Depth;

                const auto r = clamp01 (((resonanceSum + 1.0f) * patch.resonance - 0.01f) / 1.99f);
                k.resonanceTarget[row] =
                    juce::jlimit (0.01f, c.rMax, std::pow (r, 0.78f) * c.outDrive * (c.rMax - 0.01f) + 0.01f);
            }
        }

        // Each voice's envelopes, amplitude and end, then its draws from the one noise stream:
        // in every sample each voice that is active when the sample starts takes its noise,
        // then its hiss, in voice order. The envelope pass notes who draws where; the draws
        // then run in that order in a loop of their own, where the stream's state stays in
        // registers (it is one long chain of dependent steps, which the envelopes' work
        // between draws would otherwise keep spilling).
        std::fill (std::begin (st.anySounding), std::end (st.anySounding), false);
        const auto velocityToAmp = patch.velocityToAmp;
        auto numDraws = 0;

        for (int row = 0; row < rows; ++row)
        {
            for (int lane = 0; lane < usedLanes; ++lane)
            {
                const auto l = (size_t) lane;
                k.noise[row][l] = k.hiss[row][l] = 0.0f;

                if (lane >= numLanes || !st.alive[lane])
                {
                    k.amp[row][l] = k.env2[row][l] = k.env3[row][l] = k.level[row][l] = 0.0f;
                    k.sounding[row][l] = 0.0f;
                    continue;
                }

                auto& voice = pool.voices[(size_t) st.laneVoice[lane]];
                const auto ampValue = voice.ampEnvelope.getNextSample();
                k.amp[row][l] = ampValue;
                k.env2[row][l] = voice.env2.getNextSample();
                k.env3[row][l] = voice.env3.getNextSample();
                st.drawAt[numDraws++] = row * laneVoiceCount + lane;

                stepVoiceLevel (voice, ampValue, velocityToAmp, c.levelRise, c.levelFall);
                k.level[row][l] = voice.level;

                if (isVoiceSounding (voice))
                    st.anySounding[row] = true;

                if (endsBeforeSample (voice, ampValue))
                {
                    // Retired before it adds anything to this sample (it has drawn its noise).
                    voice.reset();
                    st.alive[lane] = false;
                    k.sounding[row][l] = 0.0f;
                    continue;
                }

                k.sounding[row][l] = 1.0f;

                if (endsAfterSample (voice))
                {
                    voice.reset();
                    st.alive[lane] = false;
                }
            }
        }

        drawNoise (noise, patch, gates, !c.economy, &k.noise[0][0], &k.hiss[0][0], st.drawAt, numDraws);

        job.numSamples = rows;
        job.chunkStart = chunkStart;
        stretchKernels->renderVoices (job);

        // The voices' sums in voice order, then the glints and the output stage.
        for (int row = 0; row < rows; ++row)
        {
            auto left = 0.0f, right = 0.0f;

            for (int lane = 0; lane < numLanes; ++lane)
            {
                left += st.output.left[row][(size_t) lane];
                right += st.output.right[row][(size_t) lane];
            }

            sparkle.renderSparkle (left, right, snapshot, st.anySounding[row], k.slowLfoOut[row]);
            output.finishOutputSample (view, chunkStart + row, left, right, snapshot, c.economy, patch);
        }
    }

    for (int lane = 0; lane < numLanes; ++lane)
        if (st.alive[lane])
            storeVoice (st.state, st.stretch.copyMajor, lane, pool.voices[(size_t) st.laneVoice[lane]]);
}
