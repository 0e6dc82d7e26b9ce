/*
 * Renders a register of voices' texture layers one sample (row) at a time and mixes them into each
 * voice's textureSum. On row 0, renderTextureLayers first calls startTextureLayers, which seeds
 * the rotating sines in r and caches what stays fixed through the chunk: partial-count bounds,
 * grain starts and blends, aura offset and partial scale. Every enabled layer then advances its
 * phases in the per-voice state s, loaded and stored at base, steps its rotating sines, and reads
 * the modulator row in k. All the noisy layers draw in turn from one random state, loaded once and
 * stored back at the end, so the order of the layers decides which draw each gets.
 */
#pragma once

/*  The texture layers of a register of voices, in their order, and their limited mix.

    Only the lane kernels include this (see engine/simd/LaneArch.h).
*/

#include "engine/voice/LaneGroupRenderer.h"

namespace
{
/** Turns a rotating sine by its own step and a small extra angle (up to about 0.05, where
    sin x = x - x³ / 6 holds to float precision). */
inline void turnWithExtra (RotatingSine& rotation, Floats extra) noexcept
{
    // The cubic Taylor term stands in for sin: an extra of 0.05 gives 0.05 − 0.0000208 =
    // 0.0499792.
    const auto extraSin = extra * (Floats (1.0f) - extra * extra * Floats (1.0f / 6.0f));
    // The cosine comes from the sine through sin² + cos² = 1, so the extra turn keeps the
    // rotation's length at 1.
    const auto extraCos = xsimd::sqrt (Floats (1.0f) - extraSin * extraSin);
    // Angle addition merges the stretch's step with the extra angle into one step.
    const auto stepSin = rotation.stepSin * extraCos + rotation.stepCos * extraSin;
    const auto stepCos = rotation.stepCos * extraCos - rotation.stepSin * extraSin;
    // The new sine goes into a temporary because the cosine's update still needs the old sine.
    const auto sine = rotation.sine * stepCos + rotation.cosine * stepSin;
    rotation.cosine = rotation.cosine * stepCos - rotation.sine * stepSin;
    rotation.sine = sine;
}

//==============================================================================
/** What the texture layers keep through a chunk, from its first sample on: the harmonic
    layer's sines, and what changes only once a stretch or where a grain ends. */
inline void LaneGroupRenderer::startTextureLayers() noexcept
{
    // The harmonic rotation starts on the voice's phase. The saw's rotation starts at 0.503·phase
    // + 0.9 and steps by 0.503·step, so it tracks that multiple of the harmonic phase.
    if (c.harmonicOn)
    {
        const auto phase = voiceDouble (s.harmonicPhase), step = voiceDouble (v.harmonicBase);
        r.harmonicStep = toFloats (step);
        r.harmonic.start (asFloats (phase), r.harmonicStep);
        r.harmonicSaw.start (toFloats (broadcast (0.503) * phase + broadcast (0.9)),
                             toFloats (broadcast (0.503) * step));
    }

    // The partial stack's counts are the voices' own for the stretch.
    for (int lane = 0; lane < laneCount; ++lane)
    {
        // The bounds gather the lanes' counts: counts of 3, 5, 4 and 6 bring in 3 and 6.
        fewestPartials = std::min (fewestPartials, (int) v.partialCount[base + lane]);
        mostPartials = std::max (mostPartials, (int) v.partialCount[base + lane]);
    }

    // Keeps fewest no greater than most, since the loop over partials adds every lane's term
    // unconditionally up to fewest.
    fewestPartials = std::min (fewestPartials, mostPartials);

    // The grains' starts and blends change only where a grain ends.
    grainStartA = toDoubles (voiceFloat (s.grainStart[0]));
    grainStartB = toDoubles (voiceFloat (s.grainStart[1]));
    grainA = morphBlend (voiceFloat (s.grainMorph[0]));
    grainB = morphBlend (voiceFloat (s.grainMorph[1]));
    // The aura's phase offset, phaseVariation·π, is added to the aura oscillator's phase on every
    // sample.
    auraOffset = toDoubles (voiceFloat (v.phaseVariation)) * broadcast (lanePi);
    // The reciprocal is taken once here, so each sample's partial sum is multiplied rather than
    // divided.
    partialScale = Floats (1.0f) / voiceFloat (v.partialNorm);
    // True when at least one lane plays the aura; otherwise the aura's per-sample work is skipped.
    auraHeard = xsimd::any (voiceFloat (v.auraOn) != Floats (0.0f));
}

//==============================================================================
/** The texture layers after the amplitude stage: their phases, walks and draws, the
    limited mix into textureSum, and the wobble factor (returned) for the filtered core. */
inline Floats LaneGroupRenderer::renderTextureLayers (int row, Floats e) noexcept
{
    // Set up here rather than with the register, whose set-up the compiler inlines into the
    // loop over registers.
    if (row == 0)
        startTextureLayers();

    // The slow LFO's value for this row is one number shared by every lane.
    const auto slow = k.slowLfoOut[row];
    const auto frequency = voiceDouble (s.frequency);
    const auto phaseScale = broadcast (c.phaseScale);
    // Flutter, air texture, grain, air noise and air drift draw from this state in that order
    // before it is stored back at the end.
    auto randomState = loadLanes (s.randomState, base);

    // The sub phase advances before the sub triangle reads it below; the engine layers only read
    // it.
    if (c.subOn)
    {
        auto phase = voiceDouble (s.subPhase);
        advancePhase (phase, voiceDouble (v.subIncrement));
        storeLanes (s.subPhase, base, phase);
    }

    auto harmonicPhase = voiceDouble (s.harmonicPhase);

    if (c.harmonicOn)
    {
        const auto before = harmonicPhase;
        // For example, slow = 0.5 gives a factor of 1.003, a 0.3% faster harmonic phase.
        const auto factor = (double) (0.006f * slow + 1.0f);
        advancePhase (harmonicPhase, voiceDouble (v.harmonicBase) * broadcast (factor));
        storeLanes (s.harmonicPhase, base, harmonicPhase);

        // Its two sines turn with it: by the stretch's step, then by the slow LFO's small share.
        const auto extra = r.harmonicStep * Floats ((float) (factor - 1.0));
        // step + step·(factor − 1) = step·factor, the same amount advancePhase moved the phase by.
        turnWithExtra (r.harmonic, extra);
        // The saw runs at 0.503 of the harmonic phase, so its extra turn is scaled the same way.
        turnWithExtra (r.harmonicSaw, Floats (0.503f) * extra);

        // Lanes whose harmonic phase wrapped have the saw's rotation adjusted with its ratio,
        // 0.503.
        if (anyLaneWrapped (before, harmonicPhase))
            r.harmonicSaw.unwrap (wrappedLanes (before, harmonicPhase), 0.503);
    }

    // The wobble phase and its four rotating sines step together. Only flutter, air texture and
    // air drift are adjusted on a wrap, each by its own ratio; r.wobble gets no adjustment here.
    if (c.wobbleMoves)
    {
        auto wobble = voiceDouble (s.wobblePhase);
        const auto before = wobble;
        advancePhase (wobble, voiceDouble (v.wobbleIncrement));
        storeLanes (s.wobblePhase, base, wobble);
        r.wobble.advance();
        r.flutter.advance();
        r.airTexture.advance();
        r.airDrift.advance();

        if (anyLaneWrapped (before, wobble))
        {
            const auto wrapped = wrappedLanes (before, wobble);
            r.flutter.unwrap (wrapped, 0.43);
            r.airTexture.unwrap (wrapped, 0.47);
            r.airDrift.unwrap (wrapped, r.airDriftRate);
        }
    }

    // When the flutter noise is off, its last stored value is read unchanged.
    auto flutterNoise = voiceFloat (s.flutterNoise);

    if (c.flutterNoiseOn)
    {
        // A one-pole filter on scaled noise: each sample keeps flutterPole of the old value and
        // adds a fresh draw.
        flutterNoise = Floats (c.flutterPole) * flutterNoise +
                       Floats (c.flutterGain) * nextXorshiftBipolar (randomState) * Floats (c.noiseGain);
        storeLanes (s.flutterNoise, base, flutterNoise);
    }

    // For example, a depth of 0.02 and a sine of 0.5 give 1.01. The factor is returned for the
    // caller's filtered core.
    const auto wobbleFactor = Floats (1.0f) + r.wobble.sine * Floats (c.wobbleDepth);

    // Each follower is read once and shared by every layer that scales by it.
    const auto env2Follower = voiceFloat (s.env2Follower);
    const auto env3Follower = voiceFloat (s.env3Follower);
    const auto slowDrift = voiceFloat (s.slowDrift);
    const auto zero = Floats (0.0f);
    // Every layer starts at zero, so a layer that is off adds nothing to the mix.
    auto sub = zero, harmonic = zero, flutter = zero, aura = zero, glow = zero, airTexture = zero;
    auto shimmer = zero, partials = zero, granular = zero, airNoise = zero, airDrift = zero;

    // The triangle reads the sub phase advanced at the top.
    if (c.subOn)
        sub = triangleShape (voiceDouble (s.subPhase)) * Floats (c.subAmount);

    if (c.harmonicOn)
    {
        // The triangle runs at 2.01 times the harmonic phase, offset by 1.7.
        const auto tri = triangleShape (broadcast (2.01) * harmonicPhase + broadcast (1.7));
        const auto saw = softSawFromSinCos (r.harmonicSaw.sine, r.harmonicSaw.cosine);
        // The harmonic layer is 0.62 of the sine, 0.22 of the soft saw and 0.1 of the triangle.
        harmonic =
            (Floats (0.1f) * tri + Floats (0.22f) * saw + Floats (0.62f) * r.harmonic.sine) * Floats (c.harmonicAmount);
    }

    // With the sine in −1..1, the flutter's gain on its noise swings between 0.4 and 1.0.
    if (c.flutterOn)
        flutter = (Floats (0.3f) * r.flutter.sine + Floats (0.7f)) * Floats (c.flutterAmount) * flutterNoise;

    auto auraLfoPhase = voiceDouble (s.auraLfoPhase);

    if (c.auraOn)
    {
        // The aura LFO and its four slow sines advance even when no lane plays the aura; on those
        // lanes their steps are 0.
        const auto before = auraLfoPhase;
        advancePhase (auraLfoPhase, voiceDouble (v.auraLfoIncrement));
        storeLanes (s.auraLfoPhase, base, auraLfoPhase);

        // The slow sines on the aura LFO phase step with it (by nothing where the aura is off).
        r.glowSway.advance();
        r.shimmerSway.advance();
        r.seriesStep.advance();
        r.seriesStart.advance();

        // Lanes whose aura LFO phase wrapped have each sine adjusted by its rate against that
        // phase.
        if (anyLaneWrapped (before, auraLfoPhase))
        {
            const auto wrapped = wrappedLanes (before, auraLfoPhase);
            r.glowSway.unwrap (wrapped, r.glowSwayRate);
            r.shimmerSway.unwrap (wrapped, r.shimmerSwayRate);
            r.seriesStep.unwrap (wrapped, 0.05);
            r.seriesStart.unwrap (wrapped, 0.25);
        }

        // Where no lane of the register plays it, its phases stand still (their steps are 0)
        // and it adds nothing.
        if (auraHeard)
        {
            // This mask marks the lanes that play the aura; the other lanes get zero steps and a
            // zero output.
            const auto on = voiceFloat (v.auraOn) != zero;

            // This sine moves the aura's two frequencies, so it is taken afresh every sample.
            const auto f = Floats (0.5f) * polySin (toFloats (broadcast (0.9) * toDoubles (slowDrift) + auraLfoPhase)) +
                           Floats (0.5f);
            // For example, f = 0.5, an offset of 0 and slow = 0 give m = 0.21·auraMorph.
            const auto m = (Floats (0.22f) * f + Floats (0.1f) + Floats (c.auraDriftOffset) + Floats (0.12f * slow)) *
                           Floats (c.auraMorph);

            // An out-of-range character is limited to the table's ends.
            const auto& character = auraCharacterFor (c.auraCharacter);
            const auto auraShape = character.auraShape, coreShape = character.coreShape;
            // For the first character with m = 0.5, the aura plays at 1.06 and the core at 2.15
            // times the voice's frequency.
            const auto auraRatio = Floats (character.auraBase) + Floats (character.auraSlope) * m;
            const auto coreRatio = Floats (character.coreBase) + Floats (character.coreSlope) * m;

            auto corePhase = voiceDouble (s.corePhase), auraPhase = voiceDouble (s.auraPhase);
            // Lanes with the aura off advance by 0, so their phases hold.
            advancePhase (corePhase, selectLanes (on, toDoubles (coreRatio) * frequency * phaseScale, broadcast (0.0)));
            advancePhase (auraPhase, selectLanes (on, toDoubles (auraRatio) * frequency * phaseScale, broadcast (0.0)));
            storeLanes (s.corePhase, base, corePhase);
            storeLanes (s.auraPhase, base, auraPhase);

            const auto a = Floats (c.auraBrightness);
            const PulseShift auraShift{c.auraShiftSin, c.auraShiftCos};
            // Shape 0 and below use morphShape; the other shapes use oscillatorShape, whose first
            // pulse shift is left at its default.
            const auto shape = [&] (int index, const DoubleLanes& phase, Floats brightness)
            {
                if (index <= 0)
                    return morphShape (phase, brightness, c.auraWarmth, c.aether, auraShift);

                // The pulse wave (shape 3) is none of the characters' shapes.
                return oscillatorShape (index, phase, brightness, c.auraWarmth, c.aether, PulseShift{}, auraShift);
            };

            // Only the aura oscillator takes the voice's phase offset; f moves its brightness
            // between 0.86 and 1.0 of a.
            const auto x = shape (auraShape, auraOffset + auraPhase, (Floats (0.14f) * f + Floats (0.86f)) * a);
            const auto y = shape (coreShape, corePhase, a);
            // The core weighs 0.68 and the aura 0.32. The env3 follower has a floor of 0.16, so a
            // silent envelope still passes some of the aura.
            aura = xsimd::select (on,
                                  (Floats (0.32f) * x + Floats (0.68f) * y) * Floats (c.auraGain) *
                                      (Floats (c.auraFollowerScale) * env3Follower + Floats (0.16f)) *
                                      voiceFloat (v.auraLevel),
                                  zero);
        }
    }

    if (c.glowOn)
    {
        // The glow's rotation carries sin θ and cos θ of the glow phase; the partials below are
        // built from them.
        r.glowPartial.advance();
        auto glowPhase = voiceDouble (s.glowPhase);
        advancePhase (glowPhase, voiceDouble (v.glowIncrement));
        storeLanes (s.glowPhase, base, glowPhase);

        // For example, a slowDriftAmountSetting of 0 gives 0.55·slowDrift + 0.85·slow, limited to
        // −1..1.
        const auto m =
            limit (-1.0f, 1.0f, Floats (0.45f * c.slowDriftAmountSetting + 0.55f) * slowDrift + Floats (0.85f * slow));
        const auto tilt = clamp01 (Floats (c.glowTiltBase) + Floats (0.08f) * m);
        const auto u = r.glowSway.sine * Floats (c.glowSwayDepth);

        // The five partials by the multiple-angle recurrence on the glow phase, each turned by
        // its offset: a constant and a small movement.
        const auto s1 = r.glowPartial.sine, c1 = r.glowPartial.cosine;
        // sin (n + 1)θ = 2 cos θ · sin nθ − sin (n − 1)θ, and the same for the cosines, builds up
        // to 7θ. Only the first, second, third, fifth and seventh partials are used.
        const auto twoC = Floats (2.0f) * c1;
        const auto s2 = twoC * s1, c2 = twoC * c1 - Floats (1.0f);
        const auto s3 = twoC * s2 - s1, c3 = twoC * c2 - c1;
        const auto s4 = twoC * s3 - s2, c4 = twoC * c3 - c2;
        const auto s5 = twoC * s4 - s3, c5 = twoC * c4 - c3;
        const auto s6 = twoC * s5 - s4, c6 = twoC * c5 - c4;
        const auto s7 = twoC * s6 - s5, c7 = twoC * c6 - c5;

        // Each offset's sine and cosine: worked out at the chunk's start and wherever u or m
        // jumped (a sway's or the slow LFO's wrap), else turned by the movement's change
        // since the last sample, which is small enough for sin x = x and cos x = 1 - x² / 2.
        const float movementScales[]{-0.8f, 1.0f, 0.2f, -0.14f};
        // The changes since the last sample feed the small-angle turn below.
        const auto uChange = u - r.glowU, mChange = m - r.glowM;
        r.glowU = u;
        r.glowM = m;

        // The offsets are recomputed in full on row 0 and wherever any lane's u moved, or its m
        // moved by five times as much, by more than 0.002.
        if (row == 0 ||
            xsimd::any (xsimd::max (xsimd::abs (uChange), Floats (0.2f) * xsimd::abs (mChange)) > Floats (0.002f)))
        {
            for (int offset = 0; offset < 4; ++offset)
            {
                Floats ms, mc;
                // Offsets 0 and 1 move with the sway u and offsets 2 and 3 with m, each by its
                // scale. Angle addition puts the constant offset and the movement together.
                smallSinCos (Floats (movementScales[offset]) * (offset < 2 ? u : m), ms, mc);
                const auto ks = Floats (c.glowOffsetSin[offset]), kc = Floats (c.glowOffsetCos[offset]);
                r.glowTurnSin[offset] = ks * mc + kc * ms;
                r.glowTurnCos[offset] = kc * mc - ks * ms;
            }
        }
        else
        {
            for (int offset = 0; offset < 4; ++offset)
            {
                // Only the movement's change turns the stored offset, with sin x taken as x and
                // cos x as 1 − x²/2.
                const auto x = Floats (movementScales[offset]) * (offset < 2 ? uChange : mChange);
                const auto xCos = Floats (1.0f) - Floats (0.5f) * x * x;
                const auto turnSin = r.glowTurnSin[offset], turnCos = r.glowTurnCos[offset];
                r.glowTurnSin[offset] = turnSin * xCos + turnCos * x;
                r.glowTurnCos[offset] = turnCos * xCos - turnSin * x;
            }
        }

        // Gives sin (kθ + offset) from the partial's sine and cosine and the offset's turn.
        const auto turned = [&] (Floats sn, Floats cn, int offset)
        { return sn * r.glowTurnCos[offset] + cn * r.glowTurnSin[offset]; };

        const auto* weight = c.glowWeights;
        // The sway u leans on the third partial, and the tilt moves weight from the second partial
        // to the fifth.
        const auto sum = turned (s3, c3, 0) * (Floats (weight[0]) + Floats (0.2f) * u) +
                         turned (s2, c2, 1) * (Floats (weight[1]) - Floats (0.06f) * tilt) + s1 * Floats (weight[2]) +
                         turned (s5, c5, 2) * (Floats (weight[3]) + Floats (0.06f) * tilt) +
                         turned (s7, c7, 3) * Floats (weight[4]);

        // The env3 follower's floor of 0.1 keeps some glow when the envelope is silent.
        glow = sum * (Floats (0.08f) * tilt + Floats (0.18f) + Floats (c.glowAmountOffset)) *
               (Floats (c.glowFollowerScale) * env3Follower + Floats (0.1f)) * Floats (c.glowLevel);
    }

    if (c.airTextureOn)
    {
        // Two one-pole stages smooth the noise, the second following the first, each at its own
        // rate.
        auto state0 = loadLanes (s.airTexture[0], base), state1 = loadLanes (s.airTexture[1], base);
        const auto x = nextXorshiftBipolar (randomState) * Floats (c.noiseGain);
        state0 = state0 + Floats (c.airTextureRates[0]) * (x - state0);
        state1 = state1 + (state0 - state1) * Floats (c.airTextureRates[1]);
        storeLanes (s.airTexture[0], base, state0);
        storeLanes (s.airTexture[1], base, state1);

        // The sway adds the row's LFO sine and cosine to the rotation's angle.
        const auto sway = r.airTexture.sinPlus (Floats (k.airTextureLfoSin[row]), Floats (k.airTextureLfoCos[row]));
        // The output is mostly the smoothed noise (0.82), with 0.18 of the flutter noise; the sway
        // moves its gain between 0.44 and 1.0.
        airTexture = (Floats (0.28f) * sway + Floats (0.72f)) *
                     (Floats (0.18f) * flutterNoise + Floats (0.82f) * state1) *
                     (Floats (c.airTextureFollowerScale) * env2Follower + Floats (0.14f)) * Floats (c.airTextureOutput);
    }

    if (c.shimmerOn)
    {
        // This is the same stored phase that the engine layers' wavetable advances.
        auto wavetablePhase = voiceDouble (s.wavetablePhase);
        // The drift factor sits near 1: slowDrift = 1, an amount of 1 and slow = 0 give 1.012.
        const auto drift =
            Floats (0.012f) * slowDrift * Floats (c.slowDriftAmount) + Floats (0.02f * slow) + Floats (1.0f);
        advancePhase (wavetablePhase, voiceDouble (v.shimmerBase) * toDoubles (drift) * phaseScale);
        storeLanes (s.wavetablePhase, base, wavetablePhase);

        const auto morph = clamp01 (Floats (0.2f) * (Floats (0.5f) * r.shimmerSway.sine + Floats (0.5f)) +
                                    Floats (c.shimmerMorphOffset) + Floats (0.1f * slow));
        auto value = readMorph (t, wavetablePhase, morph);

        // The spread reads the table at the phase minus and plus d, turned into cycles, and blends
        // the two readings back into the value.
        if (c.shimmerSpreadAmount > 0.0005f)
        {
            const auto d = voiceDouble (v.shimmerSpread);
            const auto sides = morphBlend (clamp01 (Floats (0.08f * slow) + morph));
            const auto toCycles = broadcast (1.0 / laneTwoPi);
            const auto below = readMorphBlend (t, sides, (wavetablePhase - d) * toCycles);
            const auto above = readMorphBlend (t, sides, (wavetablePhase + d) * toCycles);
            value = value * Floats (c.shimmerSpreadKeep) + (below + above + value) * Floats (c.shimmerSpreadShare);
        }

        shimmer = value * Floats (c.shimmerOutput);
    }

    if (c.partialOn)
    {
        auto partialPhase = voiceDouble (s.partialPhase);
        const auto drift =
            Floats (0.012f) * slowDrift * Floats (c.slowDriftAmount) + Floats (0.018f * slow) + Floats (1.0f);
        // The same kind of drift as the shimmer's, with 0.018 of the slow LFO.
        advancePhase (partialPhase, voiceDouble (v.partialBase) * toDoubles (drift) * phaseScale);
        storeLanes (s.partialPhase, base, partialPhase);

        // sin (k θ + b) for the partials and sin (k θ' + b') for their sway. The partials turn
        // by rotation, sine and cosine together, which keeps float precision whatever θ is (the
        // three-term recurrence loses it where θ nears 0 or π); the sway's step lies between
        // 0.73 and 1.04, where the three-term recurrence is well conditioned.
        const auto turn = 0.04 * (double) slow;
        Floats stepSin, stepCos;
        // The step is sin and cos of θ + turn, so every partial carries the slow LFO's turn times
        // its number.
        polySinCos (toFloats (partialPhase + broadcast (turn)), stepSin, stepCos);
        const auto offsetSin = voiceFloat (v.offsetSinFloat), offsetCos = voiceFloat (v.offsetCosFloat);
        const auto turnSin = Floats ((float) k.partialOffsetSin[row]),
                   turnCos = Floats ((float) k.partialOffsetCos[row]);
        // The starting angle b is the voice's offset plus the row's offset, put together by angle
        // addition.
        auto partialSin = offsetSin * turnCos + offsetCos * turnSin;
        auto partialCos = offsetCos * turnCos - offsetSin * turnSin;

        const auto swayTwoCos = Floats (2.0f) * r.seriesStep.cosine;
        // The previous value is sin (start − step), so the first call gives 2 cos (step) sin
        // (start) − sin (start − step) = sin (start + step).
        auto swayPrevious = r.seriesStart.sine * r.seriesStep.cosine - r.seriesStart.cosine * r.seriesStep.sine;
        auto swayCurrent = r.seriesStart.sine;

        // Every lane sums the partials up to the fewest any lane has; only those above wait on
        // their lane's count.
        auto sum = zero;
        // The k-th call gives sin (b + k(θ + turn)) and the sway's k-th value. Calls must run in
        // order from partial 1, since each turns the state of the one before.
        const auto partialTerm = [&] (int partial)
        {
            const auto turned = partialSin * stepCos + partialCos * stepSin;
            partialCos = partialCos * stepCos - partialSin * stepSin;
            partialSin = turned;
            const auto swayValue = swayTwoCos * swayCurrent - swayPrevious;
            swayPrevious = swayCurrent;
            swayCurrent = swayValue;
            return (Floats (c.partialSwayWeights[partial]) * swayValue + Floats (c.partialWeights[partial])) *
                   partialSin;
        };

        const auto count = xsimd::batch_cast<float> (loadLanes (v.partialCount, base));

        // With fewest 3 and most 6, a lane with 4 partials gets terms 1 to 3 unconditionally and
        // term 4 through its count; it skips terms 5 and 6.
        for (int partial = 1; partial <= mostPartials; ++partial)
        {
            const auto term = partialTerm (partial);
            sum = partial <= fewestPartials ? sum + term
                                            : xsimd::select (Floats ((float) partial) <= count, sum + term, sum);
        }

        sum = sum * partialScale;

        if (c.partialChorus > 0.0005f)
        {
            // The phase's own sine and cosine: the step's, turned back by the slow LFO's small
            // offset, the same for every lane.
            const auto turn2 = turn * turn;
            // Series for the sine and cosine of turn, so that the rotation back needs no
            // trigonometric call.
            const auto backSin = Floats ((float) (turn * (1.0 - turn2 / 6.0 * (1.0 - turn2 / 20.0))));
            const auto backCos = Floats ((float) (1.0 - turn2 / 2.0 * (1.0 - turn2 / 12.0)));
            // Angle subtraction removes turn and leaves sin θ and cos θ of the partial phase.
            const auto ps = stepSin * backCos - stepCos * backSin, pc = stepCos * backCos + stepSin * backSin;
            const auto o = Floats (c.partialChorusDrift) * slowDrift + Floats (0.18f * slow);
            Floats os, oc;
            smallSinCos (o, os, oc);
            // Two copies of the sum, shifted by ±0.14 sin (θ ± o), are soft-clipped and mixed back
            // with the dry sum.
            const auto a = fastTanh ((Floats (0.14f) * (ps * oc + pc * os) + sum) * Floats (1.08f));
            const auto b = fastTanh ((Floats (0.14f) * (ps * oc - pc * os) + sum) * Floats (1.08f));
            sum = sum * Floats (c.partialChorusKeep) + (a + sum + b) * Floats (c.partialChorusShare);
        }

        // The env3 follower's floor of 0.2 keeps some of the partials when the envelope is silent.
        partials = fastTanh (Floats (1.1f) * sum) * Floats (c.partialOutput) *
                   (Floats (c.partialFollowerScale) * env3Follower + Floats (0.2f));
    }

    if (c.granularOn)
    {
        auto position = voiceDouble (s.grainPosition);
        // The grain position is double, so its lanes come in low and high halves; each half is
        // tested for reaching 1.
        position = position + broadcast (c.grainIncrement);
        r.grainWindow.advance();

        const auto boundaryLow = position.low >= Doubles (1.0), boundaryHigh = position.high >= Doubles (1.0);

        if (xsimd::any (boundaryLow) || xsimd::any (boundaryHigh))
        {
            // The current grain becomes the previous one, fading out while the new one fades in.
            const auto boundary = toFloats (xsimd::select (boundaryLow, Doubles (1.0), Doubles (0.0)),
                                            xsimd::select (boundaryHigh, Doubles (1.0), Doubles (0.0))) != zero;
            auto start0 = loadLanes (s.grainStart[0], base), start1 = loadLanes (s.grainStart[1], base);
            auto morph0 = loadLanes (s.grainMorph[0], base), morph1 = loadLanes (s.grainMorph[1], base);
            // The new grain becomes the old one: its start and morph move into slot 0.
            start0 = xsimd::select (boundary, start1, start0);
            morph0 = xsimd::select (boundary, morph1, morph0);
            // Only lanes at a boundary drop back by one.
            position = {xsimd::select (boundaryLow, position.low - Doubles (1.0), position.low),
                        xsimd::select (boundaryHigh, position.high - Doubles (1.0), position.high)};
            // The draws are made for the lanes at a boundary and give zero elsewhere; the start
            // draw comes before the morph draw.
            const auto x = drawBipolarWhere (randomState, boundary, zero);
            // A draw x becomes a start of 0.5x + 0.5: −0.4 gives 0.3.
            start1 = xsimd::select (boundary, Floats (0.5f) * x + Floats (0.5f), start1);
            const auto y = drawBipolarWhere (randomState, boundary, zero);
            morph1 = xsimd::select (
                boundary, clamp01 (Floats (0.58f * c.aether + 0.16f * c.tone + 0.12f * c.air) + Floats (0.22f) * y),
                morph1);
            storeLanes (s.grainStart[0], base, start0);
            storeLanes (s.grainStart[1], base, start1);
            storeLanes (s.grainMorph[0], base, morph0);
            storeLanes (s.grainMorph[1], base, morph1);
            // The cached starts and blends follow the stored ones, for this sample and the rest of
            // the chunk.
            grainStartA = toDoubles (start0);
            grainStartB = toDoubles (start1);
            grainA = morphBlend (morph0);
            grainB = morphBlend (morph1);
        }

        storeLanes (s.grainPosition, base, position);

        // The fractional part of the position.
        const auto wrapped = [] (const DoubleLanes& p) { return p - floorOf (p); };
        const auto one = broadcast (1.0);
        const auto x = position;
        // The second grain runs half a cycle behind the first.
        const auto y = wrapped (x + broadcast (0.5));
        const auto size = broadcast ((double) c.grainSize);
        const auto jitter = toDoubles (Floats (c.granularJitterDrift) * slowDrift + Floats (0.08f * slow));

        // For example, x = 0.25, size 0.1, start 0.3 and jitter 0 give 1.325, which wraps to
        // 0.325.
        const auto posA = wrapped (x * size + grainStartA + jitter + one);
        const auto posB = wrapped (y * size + grainStartB - jitter + one);

        // The second grain runs half a grain behind: its window is the complement of the first.
        const auto cosine = Floats (0.5f) * r.grainWindow.cosine;
        // The two windows always sum to 1, so the crossfade keeps a steady level.
        const auto windowA = Floats (0.5f) - cosine;
        const auto windowB = Floats (0.5f) + cosine;

        auto g = (readMorphBlend (t, grainB, posB, Cycles::withinOne) * windowB +
                  readMorphBlend (t, grainA, posA, Cycles::withinOne) * windowA) *
                 Floats (0.92f);

        if (c.granularCloud > 0.0005f)
        {
            const auto d = broadcast ((double) c.grainCloudOffset);
            const auto plus = (readMorphBlend (t, grainA, wrapped (posA + d + one), Cycles::withinOne) * windowA +
                               readMorphBlend (t, grainB, wrapped (posB + d + one), Cycles::withinOne) * windowB) *
                              Floats (0.92f);
            const auto minus = (readMorphBlend (t, grainA, wrapped (posA - d + one), Cycles::withinOne) * windowA +
                                readMorphBlend (t, grainB, wrapped (posB - d + one), Cycles::withinOne) * windowB) *
                               Floats (0.92f);
            // The cloud reads both grains d ahead and d behind and mixes them into the plain
            // reading by its keep and share.
            g = g * Floats (c.granularCloudKeep) + (minus + g + plus) * Floats (c.granularCloudShare);
        }

        granular = (Floats (c.granularFollowerScale) * env2Follower + Floats (0.16f)) * g * Floats (c.granularOutput);
    }

    if (c.airNoiseOn)
    {
        auto state0 = loadLanes (s.airNoise[0], base), state1 = loadLanes (s.airNoise[1], base);
        const auto x = nextXorshiftBipolar (randomState) * Floats (c.noiseGain);
        // state0 is a low-pass of the noise; state1 follows what is left of the noise once state0
        // is taken off.
        state0 = state0 + Floats (c.airNoiseRates[0]) * (x - state0);
        state1 = state1 + Floats (c.airNoiseRates[1]) * (x - state0 - state1);
        storeLanes (s.airNoise[0], base, state0);
        storeLanes (s.airNoise[1], base, state1);

        auto phase = voiceDouble (s.airNoisePhase);
        // The row's step advances the stored phase, and the same step turns the rotation by its
        // sine and cosine.
        advancePhase (phase, broadcast (k.airNoiseStep[row]));
        storeLanes (s.airNoisePhase, base, phase);
        r.airNoise.advanceBy (k.airNoiseStepSin[row], k.airNoiseStepCos[row]);

        // The sine moves the gain between 0.52 and 1.0.
        airNoise = (Floats (0.38f) * state0 + Floats (0.62f) * state1) *
                   (Floats (0.24f) * r.airNoise.sine + Floats (0.76f)) * Floats (c.airNoiseOutput);
    }

    if (c.airDriftOn)
    {
        auto state0 = loadLanes (s.airDrift[0], base), state1 = loadLanes (s.airDrift[1], base);
        const auto x = nextXorshiftBipolar (randomState) * Floats (c.noiseGain);
        state0 = state0 + Floats (c.airDriftRates[0]) * (x - state0);
        // The second stage follows airDriftFeed times the first stage.
        state1 = state1 + Floats (c.airDriftRates[1]) * (Floats (c.airDriftFeed) * state0 - state1);
        storeLanes (s.airDrift[0], base, state0);
        storeLanes (s.airDrift[1], base, state1);

        const auto sway = r.airDrift.sinPlus (Floats (k.airDriftLfoSin[row]), Floats (k.airDriftLfoCos[row]));
        airDrift = state1 * (Floats (0.26f) * sway + Floats (0.74f)) *
                   (Floats (c.airDriftFollowerScale) * env2Follower + Floats (0.18f)) * Floats (c.airDriftOutput);
    }

    // Every layer's draws are done, so the state goes back once for the next row.
    storeLanes (s.randomState, base, randomState);

    // The air drift is not tied to the amp envelope: it carries the tail until the voice retires.
    const auto groupA = e * (partials + shimmer + granular + airNoise) + airDrift;
    // The aura, glow and air texture are left out of the amp envelope, like the air drift.
    const auto groupB = e * (Floats (0.82f) * harmonic + sub + Floats (0.68f) * flutter) + aura + glow + airTexture;

    // For example, |groupA| = |groupB| = 0.5 and a scale of 1 give 1 / (0.37 + 0.31 + 1) ≈ 0.595.
    // The limiter never goes below 0.48.
    const auto limiter =
        limit (0.48f, 1.0f,
               Floats (1.0f) / ((Floats (0.74f) * xsimd::abs (groupA) + Floats (0.62f) * xsimd::abs (groupB)) *
                                    Floats (c.limiterScale) +
                                Floats (1.0f)));
    const auto mix = (groupB + groupA) * limiter;

    if (c.orvastMode)
    {
        // In the orvast mode the sum takes the mix unsmoothed.
        storeLanes (s.textureSum, base, mix);
    }
    else
    {
        // A one-pole follower: a smoothing of 0.1 moves a sum of 0 to 0.1 toward a mix of 1.
        const auto sum = voiceFloat (s.textureSum);
        storeLanes (s.textureSum, base, sum + (mix - sum) * Floats (c.textureSmoothing));
    }

    // The wobble factor is returned whether or not the wobble moves.
    return wobbleFactor;
}
} // namespace
