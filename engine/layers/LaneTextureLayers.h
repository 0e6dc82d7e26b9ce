#pragma once

/*  The texture layers of a register of voices, in their order, and their limited mix.

    Only the lane kernels include this (see engine/simd/LaneArch.h).
*/

#include "engine/voice/LaneGroupRenderer.h"

namespace
{
//==============================================================================
/** The texture layers after the amplitude stage: their phases, walks and draws, the
    limited mix into textureSum, and the wobble factor (returned) for the filtered core. */
inline Floats LaneGroupRenderer::renderTextureLayers (int row, Floats e) noexcept
{
    const auto slow = k.slowLfoOut[row];
    const auto frequency = voiceDouble (s.frequency);
    const auto phaseScale = broadcast (c.phaseScale);
    auto randomState = loadLanes (s.randomState, base);

    if (c.subOn)
    {
        auto phase = voiceDouble (s.subPhase);
        advancePhase (phase, voiceDouble (v.subIncrement));
        storeLanes (s.subPhase, base, phase);
    }

    auto harmonicPhase = voiceDouble (s.harmonicPhase);

    if (c.harmonicOn)
    {
        advancePhase (harmonicPhase, voiceDouble (v.harmonicBase) * broadcast ((double) (0.006f * slow + 1.0f)));
        storeLanes (s.harmonicPhase, base, harmonicPhase);
    }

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

    auto flutterNoise = voiceFloat (s.flutterNoise);

    if (c.flutterNoiseOn)
    {
        flutterNoise = Floats (c.flutterPole) * flutterNoise +
                       Floats (c.flutterGain) * nextXorshiftBipolar (randomState) * Floats (c.noiseGain);
        storeLanes (s.flutterNoise, base, flutterNoise);
    }

    const auto wobbleFactor = Floats (1.0f) + r.wobble.sine * Floats (c.wobbleDepth);

    const auto env2Follower = voiceFloat (s.env2Follower);
    const auto env3Follower = voiceFloat (s.env3Follower);
    const auto slowDrift = voiceFloat (s.slowDrift);
    const auto zero = Floats (0.0f);
    auto sub = zero, harmonic = zero, flutter = zero, aura = zero, glow = zero, airTexture = zero;
    auto shimmer = zero, partials = zero, granular = zero, airNoise = zero, airDrift = zero;

    if (c.subOn)
        sub = triangleShape (voiceDouble (s.subPhase)) * Floats (c.subAmount);

    if (c.harmonicOn)
    {
        const auto tri = triangleShape (broadcast (2.01) * harmonicPhase + broadcast (1.7));
        const auto saw = softSawShape (broadcast (0.503) * harmonicPhase + broadcast (0.9));
        harmonic = (Floats (0.1f) * tri + Floats (0.22f) * saw + Floats (0.62f) * polySin (asFloats (harmonicPhase))) *
                   Floats (c.harmonicAmount);
    }

    if (c.flutterOn)
        flutter = (Floats (0.3f) * r.flutter.sine + Floats (0.7f)) * Floats (c.flutterAmount) * flutterNoise;

    auto auraLfoPhase = voiceDouble (s.auraLfoPhase);

    if (c.auraOn)
    {
        const auto on = voiceFloat (v.auraOn) != zero;
        const auto before = auraLfoPhase;
        advancePhase (auraLfoPhase, voiceDouble (v.auraLfoIncrement));
        storeLanes (s.auraLfoPhase, base, auraLfoPhase);

        // The slow sines on the aura LFO phase step with it (by nothing where the aura is off).
        r.glowSway.advance();
        r.shimmerSway.advance();
        r.seriesStep.advance();
        r.seriesStart.advance();

        if (anyLaneWrapped (before, auraLfoPhase))
        {
            const auto wrapped = wrappedLanes (before, auraLfoPhase);
            r.glowSway.unwrap (wrapped, r.glowSwayRate);
            r.shimmerSway.unwrap (wrapped, r.shimmerSwayRate);
            r.seriesStep.unwrap (wrapped, 0.05);
            r.seriesStart.unwrap (wrapped, 0.25);
        }

        // This sine moves the aura's two frequencies, so it is taken afresh every sample.
        const auto f =
            Floats (0.5f) * polySin (toFloats (broadcast (0.9) * toDoubles (slowDrift) + auraLfoPhase)) + Floats (0.5f);
        const auto m = (Floats (0.22f) * f + Floats (0.1f) + Floats (0.08f * c.drift) + Floats (0.12f * slow)) *
                       Floats (c.auraMorph);

        const auto& character = auraCharacterFor (c.auraCharacter);
        const auto auraShape = character.auraShape, coreShape = character.coreShape;
        const auto auraRatio = Floats (character.auraBase) + Floats (character.auraSlope) * m;
        const auto coreRatio = Floats (character.coreBase) + Floats (character.coreSlope) * m;

        auto corePhase = voiceDouble (s.corePhase), auraPhase = voiceDouble (s.auraPhase);
        advancePhase (corePhase, selectLanes (on, toDoubles (coreRatio) * frequency * phaseScale, broadcast (0.0)));
        advancePhase (auraPhase, selectLanes (on, toDoubles (auraRatio) * frequency * phaseScale, broadcast (0.0)));
        storeLanes (s.corePhase, base, corePhase);
        storeLanes (s.auraPhase, base, auraPhase);

        const auto a = Floats (c.auraBrightness);
        const PulseShift auraShift{c.auraShiftSin, c.auraShiftCos};
        const auto shape = [&] (int index, const DoubleLanes& phase, Floats brightness)
        {
            if (index <= 0)
                return morphShape (phase, brightness, c.auraWarmth, c.aether, auraShift);

            // The pulse wave (shape 3) is none of the characters' shapes.
            return oscillatorShape (index, phase, brightness, c.auraWarmth, c.aether, PulseShift{}, auraShift);
        };

        const auto x = shape (auraShape, toDoubles (voiceFloat (v.phaseVariation)) * broadcast (lanePi) + auraPhase,
                              (Floats (0.14f) * f + Floats (0.86f)) * a);
        const auto y = shape (coreShape, corePhase, a);
        aura = xsimd::select (
            on,
            (Floats (0.32f) * x + Floats (0.68f) * y) * Floats (0.07f * c.auraMorph + 0.08f + 0.05f * c.glow) *
                (Floats (0.42f * c.env3Amount + 0.48f) * env3Follower + Floats (0.16f)) * voiceFloat (v.auraLevel),
            zero);
    }

    if (c.glowOn)
    {
        r.glowPartial.advance();
        auto glowPhase = voiceDouble (s.glowPhase);
        advancePhase (glowPhase, voiceDouble (v.glowIncrement));
        storeLanes (s.glowPhase, base, glowPhase);

        const auto m = limit (
            -1.0f, 1.0f, Floats (0.45f * c.slowDriftAmountSetting + 0.55f) * slowDrift + Floats (0.85f * slow));
        const auto tilt =
            clamp01 (Floats (0.58f * c.harmonicTilt + 0.26f * c.air + 0.1f * c.drift) + Floats (0.08f) * m);
        const auto u = r.glowSway.sine * Floats (0.04f * c.motion + 0.04f + 0.04f * c.drift);

        // The five partials by the multiple-angle recurrence on the glow phase, each turned by
        // its offset: a constant and a small movement.
        const auto s1 = r.glowPartial.sine, c1 = r.glowPartial.cosine;
        const auto twoC = Floats (2.0f) * c1;
        const auto s2 = twoC * s1, c2 = twoC * c1 - Floats (1.0f);
        const auto s3 = twoC * s2 - s1, c3 = twoC * c2 - c1;
        const auto s4 = twoC * s3 - s2, c4 = twoC * c3 - c2;
        const auto s5 = twoC * s4 - s3, c5 = twoC * c4 - c3;
        const auto s6 = twoC * s5 - s4, c6 = twoC * c5 - c4;
        const auto s7 = twoC * s6 - s5, c7 = twoC * c6 - c5;

        const auto turned = [&] (Floats sn, Floats cn, int offset, Floats movement)
        {
            Floats ms, mc;
            smallSinCos (movement, ms, mc);
            const auto ks = Floats (c.glowOffsetSin[offset]), kc = Floats (c.glowOffsetCos[offset]);
            return sn * (kc * mc - ks * ms) + cn * (ks * mc + kc * ms);
        };

        const auto sum =
            turned (s3, c3, 0, Floats (-0.8f) * u) * (Floats (0.08f * c.aether + 0.16f) + Floats (0.2f) * u) +
            turned (s2, c2, 1, u) * (Floats (0.04f * c.aether + 0.24f) - Floats (0.06f) * tilt) +
            s1 * Floats (0.03f * (1.0f - c.tone) + 0.03f) +
            turned (s5, c5, 2, Floats (0.2f) * m) * (Floats (0.12f * c.air + 0.08f) + Floats (0.06f) * tilt) +
            turned (s7, c7, 3, Floats (-0.14f) * m) * Floats (0.04f * c.air + 0.01f + 0.02f * c.drift);

        glow = sum * (Floats (0.08f) * tilt + Floats (0.18f) + Floats (0.06f * c.glow)) *
               (Floats (0.3f * c.env3Amount + 0.56f) * env3Follower + Floats (0.1f)) * Floats (c.glowLevel);
    }

    if (c.airTextureOn)
    {
        auto state0 = loadLanes (s.airTexture[0], base), state1 = loadLanes (s.airTexture[1], base);
        const auto x = nextXorshiftBipolar (randomState) * Floats (c.noiseGain);
        state0 = state0 + Floats (c.airTextureRates[0]) * (x - state0);
        state1 = state1 + (state0 - state1) * Floats (c.airTextureRates[1]);
        storeLanes (s.airTexture[0], base, state0);
        storeLanes (s.airTexture[1], base, state1);

        const auto sway = r.airTexture.sinPlus (Floats (k.airTextureLfoSin[row]), Floats (k.airTextureLfoCos[row]));
        airTexture = (Floats (0.28f) * sway + Floats (0.72f)) *
                     (Floats (0.18f) * flutterNoise + Floats (0.82f) * state1) *
                     (Floats (0.26f * c.env2Amount + 0.44f) * env2Follower + Floats (0.14f)) *
                     Floats (c.airTextureLevel) * Floats (0.05f * c.airTextureColour + 0.06f);
    }

    if (c.shimmerOn)
    {
        auto wavetablePhase = voiceDouble (s.wavetablePhase);
        const auto drift =
            Floats (0.012f) * slowDrift * Floats (c.slowDriftAmount) + Floats (0.02f * slow) + Floats (1.0f);
        advancePhase (wavetablePhase, voiceDouble (v.shimmerBase) * toDoubles (drift) * phaseScale);
        storeLanes (s.wavetablePhase, base, wavetablePhase);

        const auto morph = clamp01 (Floats (0.2f) * (Floats (0.5f) * r.shimmerSway.sine + Floats (0.5f)) +
                                         Floats (0.58f * c.aether) + Floats (0.18f * c.tone) + Floats (0.12f * c.air) +
                                         Floats (0.1f * slow));
        auto value = readMorph (t, wavetablePhase, morph);

        if (c.shimmerSpreadAmount > 0.0005f)
        {
            const auto d = voiceDouble (v.shimmerSpread);
            const auto sides = morphBlend (clamp01 (Floats (0.08f * slow) + morph));
            const auto toCycles = broadcast (1.0 / laneTwoPi);
            const auto below = readMorphBlend (t, sides, (wavetablePhase - d) * toCycles);
            const auto above = readMorphBlend (t, sides, (wavetablePhase + d) * toCycles);
            value = value + ((below + above + value) / Floats (3.0f) - value) * Floats (c.shimmerSpreadAmount);
        }

        shimmer = Floats (c.shimmerLevel) * value * Floats (c.shimmerGain) * Floats (0.26f);
    }

    if (c.partialOn)
    {
        auto partialPhase = voiceDouble (s.partialPhase);
        const auto drift =
            Floats (0.012f) * slowDrift * Floats (c.slowDriftAmount) + Floats (0.018f * slow) + Floats (1.0f);
        advancePhase (partialPhase, voiceDouble (v.partialBase) * toDoubles (drift) * phaseScale);
        storeLanes (s.partialPhase, base, partialPhase);

        // sin (k θ + b) for the partials and sin (k θ' + b') for their sway. The partials turn
        // by rotation, sine and cosine together, which keeps float precision whatever θ is (the
        // three-term recurrence loses it where θ nears 0 or π); the sway's step lies between
        // 0.73 and 1.04, where the three-term recurrence is well conditioned.
        Floats stepSin, stepCos;
        polySinCos (toFloats (partialPhase + broadcast (0.04 * (double) slow)), stepSin, stepCos);
        const auto offsetSin = voiceFloat (v.offsetSinFloat), offsetCos = voiceFloat (v.offsetCosFloat);
        const auto turnSin = Floats ((float) k.partialOffsetSin[row]),
                   turnCos = Floats ((float) k.partialOffsetCos[row]);
        auto partialSin = offsetSin * turnCos + offsetCos * turnSin;
        auto partialCos = offsetCos * turnCos - offsetSin * turnSin;

        const auto swayTwoCos = Floats (2.0f) * r.seriesStep.cosine;
        auto swayPrevious = r.seriesStart.sine * r.seriesStep.cosine - r.seriesStart.cosine * r.seriesStep.sine;
        auto swayCurrent = r.seriesStart.sine;

        const auto count = xsimd::batch_cast<float> (loadLanes (v.partialCount, base));
        const auto depth = Floats (c.partialShimmerDepth);
        auto sum = zero;
        auto highest = 2;

        for (int lane = 0; lane < laneCount; ++lane)
            highest = std::max (highest, (int) v.partialCount[base + lane]);

        for (int partial = 1; partial <= highest; ++partial)
        {
            const auto turned = partialSin * stepCos + partialCos * stepSin;
            partialCos = partialCos * stepCos - partialSin * stepSin;
            partialSin = turned;
            const auto swayValue = swayTwoCos * swayCurrent - swayPrevious;
            swayPrevious = swayCurrent;
            swayCurrent = swayValue;

            const auto term = Floats (c.partialWeights[partial]) * partialSin * (swayValue * depth + Floats (1.0f));
            sum = xsimd::select (Floats ((float) partial) <= count, sum + term, sum);
        }

        sum = sum / voiceFloat (v.partialNorm);

        if (c.partialChorus > 0.0005f)
        {
            const auto phase = asFloats (partialPhase);
            const auto o = Floats (0.12f) * slowDrift * Floats (c.slowDriftAmount) + Floats (0.18f * slow);
            Floats ps, pc, os, oc;
            polySinCos (phase, ps, pc);
            smallSinCos (o, os, oc);
            const auto a = fastTanh ((Floats (0.14f) * (ps * oc + pc * os) + sum) * Floats (1.08f));
            const auto b = fastTanh ((Floats (0.14f) * (ps * oc - pc * os) + sum) * Floats (1.08f));
            sum = sum + ((a + sum + b) / Floats (3.0f) - sum) * Floats (c.partialChorus);
        }

        partials = fastTanh (Floats (1.1f) * sum) * Floats (c.partialLevel) * Floats (c.partialGain) *
                   (Floats (0.34f * c.env3Amount + 0.42f) * env3Follower + Floats (0.2f)) * Floats (0.22f);
    }

    if (c.granularOn)
    {
        auto position = voiceDouble (s.grainPosition);
        position = position + broadcast (c.grainIncrement);
        r.grainWindow.advance();

        auto start0 = loadLanes (s.grainStart[0], base), start1 = loadLanes (s.grainStart[1], base);
        auto morph0 = loadLanes (s.grainMorph[0], base), morph1 = loadLanes (s.grainMorph[1], base);
        const auto boundaryLow = position.low >= Doubles (1.0), boundaryHigh = position.high >= Doubles (1.0);

        if (xsimd::any (boundaryLow) || xsimd::any (boundaryHigh))
        {
            // The current grain becomes the previous one, fading out while the new one fades in.
            const auto boundary = toFloats (xsimd::select (boundaryLow, Doubles (1.0), Doubles (0.0)),
                                            xsimd::select (boundaryHigh, Doubles (1.0), Doubles (0.0))) != zero;
            start0 = xsimd::select (boundary, start1, start0);
            morph0 = xsimd::select (boundary, morph1, morph0);
            position = {xsimd::select (boundaryLow, position.low - Doubles (1.0), position.low),
                        xsimd::select (boundaryHigh, position.high - Doubles (1.0), position.high)};
            const auto x = drawBipolarWhere (randomState, boundary, zero);
            start1 = xsimd::select (boundary, Floats (0.5f) * x + Floats (0.5f), start1);
            const auto y = drawBipolarWhere (randomState, boundary, zero);
            morph1 = xsimd::select (
                boundary,
                clamp01 (Floats (0.58f * c.aether + 0.16f * c.tone + 0.12f * c.air) + Floats (0.22f) * y), morph1);
            storeLanes (s.grainStart[0], base, start0);
            storeLanes (s.grainStart[1], base, start1);
            storeLanes (s.grainMorph[0], base, morph0);
            storeLanes (s.grainMorph[1], base, morph1);
        }

        storeLanes (s.grainPosition, base, position);

        const auto grainA = morphBlend (morph0);
        const auto grainB = morphBlend (morph1);
        const auto wrapped = [] (const DoubleLanes& p) { return p - floorOf (p); };
        const auto one = broadcast (1.0);
        const auto x = position;
        const auto y = wrapped (x + broadcast (0.5));
        const auto size = broadcast ((double) c.grainSize);
        const auto jitter = toDoubles (Floats (0.1f * c.slowDriftAmount) * slowDrift + Floats (0.08f * slow));

        const auto posA = wrapped (x * size + toDoubles (start0) + jitter + one);
        const auto posB = wrapped (y * size + toDoubles (start1) - jitter + one);

        // The second grain runs half a grain behind: its window is the complement of the first.
        const auto cosine = Floats (0.5f) * r.grainWindow.cosine;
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
            g = g + ((minus + g + plus) / Floats (3.0f) - g) * Floats (c.granularCloud);
        }

        granular = (Floats (0.22f * c.env2Amount + 0.32f) * env2Follower + Floats (0.16f)) * Floats (c.granularLevel) *
                   g * Floats (c.granularGain) * Floats (0.3f);
    }

    if (c.airNoiseOn)
    {
        auto state0 = loadLanes (s.airNoise[0], base), state1 = loadLanes (s.airNoise[1], base);
        const auto x = nextXorshiftBipolar (randomState) * Floats (c.noiseGain);
        state0 = state0 + Floats (c.airNoiseRates[0]) * (x - state0);
        state1 = state1 + Floats (c.airNoiseRates[1]) * (x - state0 - state1);
        storeLanes (s.airNoise[0], base, state0);
        storeLanes (s.airNoise[1], base, state1);

        auto phase = voiceDouble (s.airNoisePhase);
        advancePhase (phase, broadcast (k.airNoiseStep[row]));
        storeLanes (s.airNoisePhase, base, phase);
        r.airNoise.advanceBy (k.airNoiseStepSin[row], k.airNoiseStepCos[row]);

        airNoise = (Floats (0.38f) * state0 + Floats (0.62f) * state1) * Floats (c.airNoiseLevel) *
                   (Floats (0.24f) * r.airNoise.sine + Floats (0.76f)) * Floats (c.airNoiseGain) * Floats (0.2f);
    }

    if (c.airDriftOn)
    {
        auto state0 = loadLanes (s.airDrift[0], base), state1 = loadLanes (s.airDrift[1], base);
        const auto x = nextXorshiftBipolar (randomState) * Floats (c.noiseGain);
        state0 = state0 + Floats (c.airDriftRates[0]) * (x - state0);
        state1 =
            state1 + Floats (c.airDriftRates[1]) * (Floats (0.35f * c.air + 0.55f + 0.18f * c.space) * state0 - state1);
        storeLanes (s.airDrift[0], base, state0);
        storeLanes (s.airDrift[1], base, state1);

        const auto sway = r.airDrift.sinPlus (Floats (k.airDriftLfoSin[row]), Floats (k.airDriftLfoCos[row]));
        airDrift = Floats (c.airDriftLevel) * state1 * (Floats (0.26f) * sway + Floats (0.74f)) *
                   (Floats (0.3f * c.env2Amount + 0.4f) * env2Follower + Floats (0.18f)) * Floats (c.airDriftGain) *
                   Floats (0.24f);
    }

    storeLanes (s.randomState, base, randomState);

    // The air drift is not tied to the amp envelope: it carries the tail until the voice retires.
    const auto groupA = e * (partials + shimmer + granular + airNoise) + airDrift;
    const auto groupB = e * (Floats (0.82f) * harmonic + sub + Floats (0.68f) * flutter) + aura + glow + airTexture;

    const auto limiter =
        limit (0.48f, 1.0f,
                    Floats (1.0f) / ((Floats (0.74f) * xsimd::abs (groupA) + Floats (0.62f) * xsimd::abs (groupB)) *
                                         Floats (c.limiterScale) +
                                     Floats (1.0f)));
    const auto mix = (groupB + groupA) * limiter;

    if (c.orvastMode)
    {
        storeLanes (s.textureSum, base, mix);
    }
    else
    {
        const auto sum = voiceFloat (s.textureSum);
        storeLanes (s.textureSum, base, sum + (mix - sum) * Floats (c.textureSmoothing));
    }

    return wobbleFactor;
}
} // namespace
