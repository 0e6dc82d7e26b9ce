/*
 * Starts, releases and resets the pooled voice record. A start draws the voice's random phases and
 * per-voice variations from the shared generator in a fixed order through StartDraws. It then
 * starts the three envelopes from the parameter copies the caller stored on the voice beforehand.
 * A release closes the gate and sends each envelope into its release while the voice stays active.
 * A reset returns every field to its idle value without touching envelope settings, and
 * clearSignalState holds the fields that start and reset both clear.
 */
#include "engine/voice/SynthVoice.h"

#include "engine/Phase.h"

#include <cmath>
#include <limits>

namespace
{
/** juce::Random's generator and draws, inline: the same steps of the seed and the same values,
    without a call into the library for each of a start's eighty-odd draws. The seed is taken
    from the generator at the start and handed back at the end. */
class StartDraws
{
public:
    // Takes the generator's seed at construction and writes the advanced seed back in the
    // destructor, so the next start draws where this one stopped. Any draw made directly from the
    // generator while this object lives is overwritten by that write-back.
    explicit StartDraws (juce::Random& r) noexcept : random (r), seed ((juce::uint64) r.getSeed()) {}
    ~StartDraws() { random.setSeed ((juce::int64) seed); }

    int nextInt() noexcept
    {
        // One step of the linear congruential sequence, kept to its low 48 bits; the result is the
        // top 32 of those bits.
        seed = (seed * 0x5deece66dULL + 11) & 0xffffffffffffULL;
        return (int) (juce::uint32) (seed >> 16);
    }

    int nextInt (int maxValue) noexcept
    {
        // Scales a 32-bit draw into 0..maxValue-1 by taking the high half of the 64-bit product. A
        // maxValue of 2147483646 gives 0..2147483645.
        return (int) ((((juce::uint64) (juce::uint32) nextInt()) * (juce::uint64) maxValue) >> 32);
    }

    float nextFloat() noexcept
    {
        // Divides by 2^32. Rounding to float can still give exactly 1.0, which is pulled just
        // below 1 so the range stays [0, 1).
        const auto result =
            (float) (juce::uint32) nextInt() / ((float) std::numeric_limits<juce::uint32>::max() + 1.0f);
        return result == 1.0f ? 1.0f - std::numeric_limits<float>::epsilon() : result;
    }

    double nextDouble() noexcept
    {
        // In double, dividing by 2^32 always stays below 1, so no clamp is needed here.
        return (juce::uint32) nextInt() / ((double) std::numeric_limits<juce::uint32>::max() + 1.0);
    }

    /** One uniform draw in -1..1. */
    float nextBipolar() noexcept { return 2.0f * nextFloat() - 1.0f; }

private:
    juce::Random& random;
    juce::uint64 seed;

    JUCE_DECLARE_NON_COPYABLE (StartDraws)
};

// The reset before noteOn makes a reused voice's envelope start from zero rather than from where
// its last note left it.
void startEnvelope (juce::ADSR& envelope, const juce::ADSR::Parameters& settings) noexcept
{
    envelope.setParameters (settings);
    envelope.reset();
    envelope.noteOn();
}
} // namespace

void SynthVoice::clearSignalState() noexcept
{
    pulseWidth = 0.5f;
    startRamp = 0.0f;
    stealOffset = 0.0f;
    sideSignal = 0.0f;
    pan = 0.0f;
    textureSum = 0.0f;
    dcInput = 0.0f;
    dcOutput = 0.0f;
    ladderStages.fill (0.0f);
    level = 0.0f;
    env2Follower = 0.0f;
    env3Follower = 0.0f;
    env3Smoothed = 0.0f;
}

void SynthVoice::start (int noteNumber, float noteVelocity, double sampleRate, juce::Random& generator,
                        const PresetRecord& patch)
{
    // Constructed first, so its destructor hands the seed back after every draw below.
    StartDraws random (generator);

    note = noteNumber;
    velocity = juce::jlimit (0.0f, 1.0f, noteVelocity);
    active = true;
    released = false;
    gate = true;

    // Equal temperament from note 69 at 440 Hz; for example, note 57 gives 220 Hz.
    frequency = 440.0 * std::pow (2.0, (noteNumber - 69) / 12.0);

    // Clears smoothers and levels before the draws; the pan set below overrides its 0.
    clearSignalState();

    // The order and number of draws below decide what a preset's seed sounds like:
    // never reorder, add or drop one.
    const auto variation = juce::jlimit (0.0f, 1.0f, patch.voiceVariation);

    for (auto* phase : { &corePhase, &glowPhase, &harmonicPhase, &subPhase, &wavetablePhase, &partialPhase,
                         &auraPhase, &auraLfoPhase, &sinePhases[0], &sinePhases[1], &sinePhases[2], &detunedPhase })
        *phase = twoPi * random.nextDouble();

    // Every one of the maxUnison copies draws, whatever the patch's unison count, so the number of
    // draws never depends on the patch. That gives 12 layer phases, 48 draws here and 23 after, 83
    // in all.
    for (size_t i = 0; i < (size_t) maxUnison; ++i)
    {
        osc1Phases[i] = twoPi * random.nextDouble();
        osc2Phases[i] = twoPi * random.nextDouble();
        osc1Increments[i] = 0.0;
        osc2Increments[i] = 0.0;
        random.nextFloat(); // a spare draw per copy, kept so that seeds keep their sound
    }

    // nextInt (2147483646) + 1 lies in 1..2147483646, so the lanes' random state never starts at
    // 0.
    randomState = (juce::uint32) (random.nextInt (2147483646) + 1);

    wobblePhase = twoPi * random.nextDouble();
    breathePhase = twoPi * random.nextDouble();
    flutterNoise = 0.0f;
    airTextureState.fill (0.0f);
    airNoiseState.fill (0.0f);
    airDriftState.fill (0.0f);
    airNoisePhase = twoPi * random.nextDouble();

    grainPosition = random.nextDouble();
    grainStarts[0] = random.nextFloat();
    grainStarts[1] = random.nextFloat();

    // Each morph adds up to 0.25 of a draw on top of its share of the patch's aether, clamped to
    // 0..1.
    grainMorphs[0] = juce::jlimit (0.0f, 1.0f, 0.25f * random.nextFloat() + 0.7f * patch.aether);
    grainMorphs[1] = juce::jlimit (0.0f, 1.0f, 0.25f * random.nextFloat() + 0.4f * patch.aether + 0.35f);

    driftA = random.nextBipolar();
    driftATarget = random.nextBipolar();
    driftB = random.nextBipolar();
    driftBTarget = random.nextBipolar();

    spreadSeed = random.nextBipolar();
    pan = 0.04f * spreadSeed;

    // Each spread scales a -1..1 draw by a width that grows with voiceVariation. Detune, for
    // example, is ±0.5 cents at variation 0 and ±5.5 cents at variation 1.
    detuneCents = random.nextBipolar() * (5.0f * variation + 0.5f);
    panOffset = random.nextBipolar() * (0.1f * variation + 0.01f);
    cutoffVariation = random.nextBipolar() * (0.055f * variation + 0.005f);
    attackScale = 1.0f + random.nextBipolar() * (0.12f * variation + 0.015f);
    releaseScale = 1.0f + random.nextBipolar() * (0.16f * variation + 0.02f);
    phaseVariation = random.nextBipolar() * (0.24f * variation + 0.02f);
    rateVariation = random.nextBipolar() * (0.18f * variation + 0.01f);

    slowDrift = random.nextBipolar();
    slowDriftTarget = random.nextBipolar();

    for (auto* envelope : { &ampEnvelope, &env2, &env3 })
        envelope->setSampleRate (sampleRate);

    // attackScale and releaseScale apply only to the amp envelope, which is clamped to 0.001..12 s
    // of attack and 0.05..18 s of release. Reads ampParameters, which the caller must set before
    // start.
    const auto ampAttack = juce::jlimit (0.001f, 12.0f, ampParameters.attack * attackScale);
    const auto ampRelease = juce::jlimit (0.05f, 18.0f, ampParameters.release * releaseScale);

    startEnvelope (ampEnvelope, { ampAttack, ampParameters.decay, ampParameters.sustain, ampRelease });

    // The filter envelope plays its own attack and release, so that its controls shape the sound.
    startEnvelope (env2, env2Parameters);

    // The third envelope's attack and release lengthen with variation, by up to 18% and 20%; its
    // decay is only clamped.
    startEnvelope (env3, { juce::jlimit (0.02f, 16.0f, env3Parameters.attack * (1.0f + 0.18f * variation)),
                           juce::jlimit (0.03f, 20.0f, env3Parameters.decay),
                           env3Parameters.sustain,
                           juce::jlimit (0.05f, 22.0f, env3Parameters.release * (1.0f + 0.2f * variation)) });

    filter1.reset();
    filter2.reset();
}

void SynthVoice::release()
{
    // active stays true, so the voice keeps sounding through its release until noteOn frees it.
    released = true;
    gate = false;

    ampEnvelope.noteOff();
    env2.noteOff();
    env3.noteOff();
}

void SynthVoice::reset()
{
    // Field by field: the filters own their state buffers, and a reset must not allocate.
    note = -1;
    velocity = 0.0f;
    active = false;
    released = false;
    gate = false;
    frequency = 440.0;

    osc1Phases.fill (0.0);
    osc1Increments.fill (0.0);
    osc2Phases.fill (0.0);
    osc2Increments.fill (0.0);

    detuneCents = 0.0f;
    panOffset = 0.0f;
    cutoffVariation = 0.0f;
    attackScale = 1.0f;
    releaseScale = 1.0f;
    phaseVariation = 0.0f;
    rateVariation = 0.0f;
    spreadSeed = 0.0f;

    corePhase = 0.0;
    glowPhase = 0.0;
    harmonicPhase = 0.0;
    subPhase = 0.0;
    wavetablePhase = 0.0;
    partialPhase = 0.0;
    auraPhase = 0.0;
    auraLfoPhase = 0.0;
    sinePhases.fill (0.0);
    detunedPhase = 0.0;
    wobblePhase = 0.0;
    breathePhase = 0.0;
    airNoisePhase = 0.0;
    grainPosition = 0.0;
    randomState = 1;
    flutterNoise = 0.0f;
    airTextureState.fill (0.0f);
    airNoiseState.fill (0.0f);
    airDriftState.fill (0.0f);
    grainStarts.fill (0.0f);
    grainMorphs = { 0.2f, 0.7f };
    driftA = 0.0f;
    driftATarget = 0.0f;
    driftB = 0.0f;
    driftBTarget = 0.0f;
    slowDrift = 0.0f;
    slowDriftTarget = 0.0f;

    cutoff = 2000.0f;
    resonance = 0.7f;
    clearSignalState();
    rippleStates.fill (0.0f);

    // Envelopes fall silent but keep their settings and sample rate; so do the parameter copies.
    ampEnvelope.reset();
    env2.reset();
    env3.reset();

    filter1.reset();
    filter2.reset();
}
