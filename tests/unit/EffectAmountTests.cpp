/*
 * Sets the processor's four effect switches and four amount parameters from each row of a table.
 * It reads back the effect amounts and checks what the chain's functions make of them: the
 * modulation mix, whether the modulation stage runs, and the reverb mix.
 */
#include <gtest/gtest.h>

#include "engine/effects/EffectMix.h"
#include "processor/NimbrelAudioProcessor.h"
#include "support/TestHome.h"

namespace
{
// The effect amounts as the processor reads them from its switches and amount parameters,
// and the mixes the chain makes of them.
TEST (EffectAmounts, MixAmountsFromSwitchesAndAmounts)
{
    struct MixCase
    {
        const char* what;
        bool chorusOn, ensembleOn, dimensionOn, reverbOn;
        float chorusAmount, ensembleAmount, dimensionAmount, reverbAmount;
        float chorusMix, reverbMix;
        float expectedModulationMix;
        bool expectedModulationRuns;
        float expectedReverbMix;
    };

    // For the defaults the expected mixes are products, 0.64 × 0.26 = 0.1664 and 0.68 × 0.32 =
    // 0.2176. The full row is capped at 0.78 and 0.7, and ensemble alone still gives 0.18 with a
    // chorus mix of 0.
    const MixCase cases[] = {
        { "defaults", true, false, false, true, 0.64f, 0.0f, 0.0f, 0.68f, 0.26f, 0.32f, 0.1664f, true, 0.2176f },
        { "everything at full is capped", true, true, true, true, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.78f, true, 0.7f },
        { "ensemble alone with chorus mix 0", false, true, false, false, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.18f,
          true, 0.0f },
        { "dimension alone", false, false, true, true, 1.0f, 0.0f, 0.5f, 0.5f, 1.0f, 0.5f, 0.05f, true, 0.25f },
        { "switches off zero their amounts", false, false, false, false, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f,
          false, 0.0f },
        { "chorus on with mix 0 does not run", true, false, false, true, 1.0f, 0.0f, 0.0f, 0.005f, 0.0f, 1.0f, 0.0f,
          false, 0.005f },
    };

    // Declared before the processor, so it is destroyed after it.
    ScopedTempHome home;
    NimbrelAudioProcessor processor;

    // One processor serves every row. Each row sets all eight parameters, so no switch or amount
    // carries over from the row before.
    for (const auto& c : cases)
    {
        auto& p = processor;
        p.setBoolParameter ("chorus", c.chorusOn);
        p.setBoolParameter ("ensemble", c.ensembleOn);
        p.setBoolParameter ("dimension", c.dimensionOn);
        p.setBoolParameter ("reverb", c.reverbOn);
        p.setFloatParameter ("chorusAmount", c.chorusAmount);
        p.setFloatParameter ("ensembleAmount", c.ensembleAmount);
        p.setFloatParameter ("dimensionAmount", c.dimensionAmount);
        p.setFloatParameter ("reverbAmount", c.reverbAmount);

        const auto amounts = p.readEffectAmounts();
        const auto modulationMix = modulationMixAmount (amounts.chorus, amounts.ensemble, amounts.dimension, c.chorusMix);

        // Streaming the case name labels a failure with its row.
        EXPECT_NEAR (modulationMix, c.expectedModulationMix, 1.0e-6f) << c.what;
        EXPECT_EQ (modulationStageActive (amounts.chorus, amounts.ensemble, amounts.dimension, modulationMix),
                   c.expectedModulationRuns)
            << c.what;
        EXPECT_NEAR (reverbMixAmount (amounts.reverb, c.reverbMix), c.expectedReverbMix, 1.0e-6f) << c.what;
    }
}
} // namespace
