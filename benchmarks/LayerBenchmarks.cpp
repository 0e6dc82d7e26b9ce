/*
 * Times the per-voice, per-sample cost of the texture layers and of the engine blend. Each
 * benchmark builds its snapshot, patch settings and voice once, then calls one render function on
 * that same voice for every iteration. textureLayers takes one argument: 1 for the rich case, 0
 * for the plain one.
 */
#include <benchmark/benchmark.h>

#include "engine/layers/EngineLayers.h"
#include "engine/layers/TextureLayers.h"
#include "support/TypicalSnapshot.h"

/*  Per voice and sample: the texture layers with every layer running (the heaviest case
    the renderer meets outside the economy state), a plain patch that runs only the cheap
    layers, and the engine blend. Items are voice-samples. */

namespace
{
constexpr double benchRate = 48000.0;

// Sets up the voice as a gated, active note at 220 Hz with fixed random and spread values, so
// every run starts from the same voice state.
SynthVoice benchVoice()
{
    SynthVoice v;
    v.active = v.gate = true;
    v.frequency = 220.0;
    v.randomState = 0x2545F491u;
    v.spreadSeed = 0.3f;
    v.env2Follower = v.env3Follower = 0.6f;
    v.grainMorphs = { 0.2f, 0.7f };
    return v;
}

void textureLayers (benchmark::State& state)
{
    const auto rich = state.range (0) != 0;
    auto snapshot = rich ? makeTypicalSnapshot() : makeSilentSnapshot();
    PresetRecord patch;

    if (rich)
    {
        snapshot.aether = snapshot.air = snapshot.tone = snapshot.glow = 0.9f;
        // Kept consistent with air: 0.9 squared is 0.81.
        snapshot.airSquared = 0.81f;
    }
    else
    {
        // Zeroing these patch amounts is what leaves only the cheap layers running in the plain
        // case.
        patch.auraAmount = patch.auraMorph = patch.harmonicGlowAmount = patch.airTextureAmount = 0.0f;
        patch.airTextureColor = patch.env2Amount = patch.internalMotion1 = patch.internalMotion2 = 0.0f;
        patch.internalMotion3 = patch.slowDriftAmount = patch.voiceVariation = 0.0f;
    }

    const TextureContext context { snapshot, patch, benchRate, 0.05f, 0.45f, 0.3f };
    // The gates are computed once, outside the timed loop, so only the layer rendering is
    // measured.
    const auto gates = computeTextureGates (snapshot, patch, 0.45f, 4);
    auto voice = benchVoice();

    // One call renders one sample for one voice, which is why the item count equals the iteration
    // count.
    for (auto _ : state)
        benchmark::DoNotOptimize (renderTextureLayers (voice, context, gates, 0.8f));

    state.SetItemsProcessed (state.iterations());
}

void engineLayers (benchmark::State& state)
{
    const auto snapshot = makeTypicalSnapshot();
    const auto settings = makeEngineLayerSettings (PresetRecord {});
    ModulatorFrame modulators;
    modulators.lfo3Out = 0.2f;
    auto voice = benchVoice();

    for (auto _ : state)
        benchmark::DoNotOptimize (renderEngineLayers (voice, snapshot, settings, benchRate, 0.3f, modulators, 0.45f));

    state.SetItemsProcessed (state.iterations());
}
} // namespace

BENCHMARK (textureLayers)->Arg (1)->Arg (0);
BENCHMARK (engineLayers);
