/*
 * Unit tests for how NimbrelAudioProcessor applies, selects and captures preset records.
 * HostNotifications records each begin, value and end notification the host would receive. Its
 * onBegin hook runs inside applyPreset, so a test can inspect processor state between steps. Each
 * test gets a fresh processor under a temporary home from the PresetApplication fixture.
 * makeUnusualRecord supplies values that parameter snapping and clamping visibly change, so the
 * tests can tell a record's raw value from the value the parameters hold. The tests cover gesture
 * order, locking, engine reset, limits, switches, untouched parameters, seeding, capture and
 * selection by index.
 */
#include <gtest/gtest.h>

#include "processor/NimbrelAudioProcessor.h"
#include "support/PresetExpectations.h"
#include "support/TestHome.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <thread>

namespace
{
/** Records every parameter notification the processor sends to the host, in order. */
class HostNotifications : public juce::AudioProcessorListener
{
public:
    // One notification as received: its kind letter and the id of the parameter it concerns,
    // looked up when the callback fires.
    struct Event
    {
        char kind; // 'b' begin, 'v' value, 'e' end
        juce::String id;
    };

    // Registers in the constructor and unregisters in the destructor, so an instance must be
    // destroyed before the processor it listens to; the tests create it as a local after the
    // fixture's processor exists.
    explicit HostNotifications (NimbrelAudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostNotifications() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        // The new value is dropped; the tests only compare order and ids.
        events.push_back ({ 'v', idOf (index) });
    }

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        events.push_back ({ 'b', idOf (index) });
        // Called after the push, so events.back() is this begin event; the hook runs synchronously
        // inside the processor's gesture-begin call, while applyPreset is still in progress.
        if (onBegin)
            onBegin (events.back().id);
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        events.push_back ({ 'e', idOf (index) });
    }

    // Required override; general change notifications are not recorded.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    std::vector<Event> events;
    std::function<void (const juce::String&)> onBegin;

private:
    juce::String idOf (int index) const
    {
        // Looks the index up in getParameters(); a parameter that is not an
        // AudioProcessorParameterWithID yields an empty id.
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[index]))
            return withId->paramID;

        return {};
    }

    NimbrelAudioProcessor& processor;
};

/** A record whose shared settings all differ from the parameter defaults, with values
    off the parameter grids, and whose 28 settings without a parameter all differ from
    the default record. */
PresetRecord makeUnusualRecord()
{
    PresetRecord r;
    r.name = "Test Tide";
    r.category = "Test Bank";

    r.aether = 0.1234f; r.drift = 0.8765f; r.tone = 0.3333f; r.motion = 0.6667f; r.depth = 0.0004f;
    r.width = 0.9996f; r.space = 0.25f; r.air = 0.75f; r.warmth = 0.9f;
    r.infinite = true; r.breathe = true; r.chorus = false; r.ensemble = true; r.dimension = true; r.reverb = false;
    r.chorusAmount = 0.3f; r.ensembleAmount = 0.45f; r.dimensionAmount = 0.55f; r.reverbAmount = 0.15f;
    r.sparkleAmount = 0.61f; r.glowAmount = 0.72f;
    // The seed needs more than 32 bits, which the seeding test relies on when it checks that the
    // whole 64-bit value reaches the voice generator.
    r.seed = 987654321987LL;
    r.waveType = 3; r.osc2WaveType = 4; r.osc2Coarse = -12;
    r.pulseWidth = 0.777f; r.pwmEnabled = true;
    r.osc1Fine = -2.345f; r.osc2Fine = 4.321f; r.oscMix = 0.4321f; r.gain = 0.87654f;
    r.softClipEnabled = false;
    r.attack = 2.0004f; r.decay = 0.5f; r.sustain = 0.7f; r.release = 4.0f;
    r.velocityToAmp = 0.2f; r.velocityToFilter = 0.3f;
    // 1353.77 lies between grid steps; the capture test expects the parameter to hold it as 1354.
    r.cutoff = 1353.77f; r.resonance = 0.3f; r.filterEnvAmount = 0.2f; r.filterDrive = 1.5f; r.filterKeyTrack = 0.4f;
    r.filterBypass = true;
    r.filterMode = 2; r.filterModel = 1; r.filterSlope = 0; r.glideTime = 0.123f;
    r.whiteNoiseMix = 0.01234f; r.pinkNoiseMix = 0.03456f; r.noiseColor = 0.6f; r.noiseFilterCutoff = 7777.7f;
    r.unisonVoices = 8; r.unisonSpread = 21.234f; r.unisonPhaseWidth = 0.66f; r.unisonRandomPhaseEnabled = false;
    r.chorusRate = 0.3f; r.chorusDepth = 0.6f; r.chorusMix = 0.4f;
    r.delayEnabled = true; r.delayTime = 0.5f; r.delayFeedback = 0.4f; r.delayMix = 0.2f;
    r.reverbSize = 0.9f; r.reverbDamp = 0.3f; r.reverbMix = 0.45f;
    r.lfo1Rate = 0.2f; r.lfo1Depth = 0.15f; r.lfo1Target = 9; r.lfo1Shape = 2;
    r.lfo2Enabled = true; r.lfo2Rate = 0.12f; r.lfo2Depth = 0.05f; r.lfo2Target = 3; r.lfo2Shape = 1;
    r.lfo3Rate = 0.3f; r.lfo3Depth = 0.2f; r.lfo3Shape = 3;
    r.engine1Mode = 4; r.engine2Mode = 0; r.engine3Mode = 3;
    r.engine1Mix = 0.5f; r.engine2Mix = 0.4f; r.engine3Mix = 0.3f;
    r.rnd1Rate = 0.25f; r.rnd2Rate = 0.2f; r.rnd3Rate = 0.15f;
    r.rnd1Depth = 0.25f; r.rnd2Depth = 0.2f; r.rnd3Depth = 0.15f;
    r.filter1Mode = 1; r.filter2Mode = 3; r.filter3Mode = 0;
    r.env2Attack = 0.5f; r.env2Decay = 1.0f; r.env2Sustain = 0.5f; r.env2Release = 2.0f;
    r.env3Attack = 1.5f; r.env3Decay = 1.0f; r.env3Sustain = 0.5f; r.env3Release = 3.0f;
    r.auraCharacter = 3; r.auraAmount = 0.123456f; r.auraMorph = 0.3f; r.auraRate = 0.07f;
    r.harmonicGlowAmount = 0.31f; r.harmonicTilt = 0.2f; r.airTextureAmount = 0.33f; r.airTextureColor = 0.6f;
    r.env2Amount = 0.4f; r.env2Rate = 0.5f; r.env3Amount = 0.35f; r.env3Rate = 0.25f;
    r.internalMotion1 = 0.3f; r.internalMotion2 = 0.25f; r.internalMotion3 = 0.2f;
    r.slowDriftAmount = 0.22f; r.voiceVariation = 0.19f;
    return r;
}

// Keeps the unusual settings but gives each library entry its own name, category and seed, so a
// selection test can tell which entry was applied by its seed alone.
PresetRecord makeNamedRecord (const juce::String& name, const juce::String& category, juce::int64 seed)
{
    auto r = makeUnusualRecord();
    r.name = name;
    r.category = category;
    r.seed = seed;
    return r;
}

// Normalised values in getParameters() order, for an exact comparison of every parameter before
// and after.
std::vector<float> rawParameterValues (const NimbrelAudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* parameter : processor.getParameters())
        values.push_back (parameter->getValue());
    return values;
}

// Advances the given generator by count draws, so calling it on the processor's voiceRandom
// consumes that generator's sequence.
std::vector<int> nextInts (juce::Random& random, int count)
{
    std::vector<int> values;
    for (int i = 0; i < count; ++i)
        values.push_back (random.nextInt());
    return values;
}

// Members are built in declaration order, so the temporary home exists before the processor is
// constructed and outlives it.
class PresetApplication : public ::testing::Test
{
protected:
    ScopedTempHome home;
    NimbrelAudioProcessor processor;
};
} // namespace

TEST_F (PresetApplication, SetsEachSharedParameterAsOneGestureInFixedOrder)
{
    HostNotifications host (processor);
    processor.applyPreset (makeUnusualRecord());

    // Exactly three events per shared parameter: no parameter gets a second value notification,
    // and nothing outside presetParameterOrder is notified.
    ASSERT_EQ (host.events.size(), presetParameterOrder.size() * 3);

    for (size_t i = 0; i < presetParameterOrder.size(); ++i)
    {
        const auto& id = presetParameterOrder[i];
        EXPECT_EQ (host.events[i * 3].kind, 'b') << id;
        EXPECT_EQ (host.events[i * 3 + 1].kind, 'v') << id;
        EXPECT_EQ (host.events[i * 3 + 2].kind, 'e') << id;

        // All three events of gesture i carry the same id, so gestures for different parameters
        // never interleave.
        for (size_t k = 0; k < 3; ++k)
            EXPECT_EQ (host.events[i * 3 + k].id, id) << "position " << i;
    }

    // Pins both ends of the order: aether first, lfo2Enabled last.
    EXPECT_EQ (host.events.front().id, "aether");
    EXPECT_EQ (host.events.back().id, "lfo2Enabled");
}

TEST_F (PresetApplication, InstallsTheRecordBeforeNotifyingTheHostAndCopiesBackAfter)
{
    auto record = makeUnusualRecord();
    // Above the cutoff parameter's 20000 limit, so the patch shows whether the clamped parameter
    // value has been copied back yet.
    record.cutoff = 50000.0f;

    // Set to a factory selection first, so the checks show applyPreset clearing both fields.
    processor.currentPresetIndex = 5;
    processor.currentPresetIsFactory = true;

    HostNotifications host (processor);
    bool checkedFirstGesture = false;

    host.onBegin = [&] (const juce::String& id)
    {
        // Only the first gesture is inspected; at that moment no parameter has been notified yet.
        if (id != "aether")
            return;

        checkedFirstGesture = true;
        EXPECT_EQ (processor.currentPatch.name, record.name);
        EXPECT_EQ (processor.currentPresetIndex, -1);
        EXPECT_FALSE (processor.currentPresetIsFactory);
        EXPECT_EQ (processor.currentPresetName, record.name);
        EXPECT_EQ (processor.currentPresetCategory, record.category);
        // The voice generator and the output gain follower are already set from the record before
        // the host hears of any change.
        EXPECT_EQ (processor.engine.voicePool.voiceRandom.getSeed(), record.seed);
        EXPECT_EQ (processor.engine.output.smoothedGain, record.gain);
        // Not copied back yet: the patch still holds the record's own value.
        EXPECT_EQ (processor.currentPatch.cutoff, 50000.0f);
    };

    processor.applyPreset (record);

    EXPECT_TRUE (checkedFirstGesture);
    // After the last gesture the patch holds the clamped parameter value, 20000, rather than the
    // record's 50000.
    EXPECT_EQ (processor.currentPatch.cutoff, 20000.0f);
    EXPECT_EQ (processor.currentPresetIndex, -1);
    EXPECT_FALSE (processor.currentPresetIsFactory);
}

TEST_F (PresetApplication, HoldsTheCallbackLockWhileNotifyingTheHost)
{
    HostNotifications host (processor);
    std::vector<juce::String> gesturesWithLockFree;

    host.onBegin = [&] (const juce::String& id)
    {
        // Checking the first and the last gesture brackets the whole span of notifications.
        if (id != "aether" && id != "lfo2Enabled")
            return;

        // The lock is re-entrant, so only another thread can tell whether it is held.
        bool acquired = false;
        // Another thread's tryEnter fails while applyPreset's thread holds the lock; join
        // completes before acquired is read, so the read sees the thread's write.
        std::thread audioThread ([&]
        {
            acquired = processor.getCallbackLock().tryEnter();
            // Releases at once so the probe itself never holds the lock.
            if (acquired)
                processor.getCallbackLock().exit();
        });
        audioThread.join();

        if (acquired)
            gesturesWithLockFree.push_back (id);
    };

    processor.applyPreset (makeUnusualRecord());

    EXPECT_TRUE (gesturesWithLockFree.empty()) << "lock free during " << gesturesWithLockFree.size() << " gestures";
    // The lock is released again once applyPreset returns.
    EXPECT_TRUE (processor.getCallbackLock().tryEnter());
    processor.getCallbackLock().exit();
}

TEST_F (PresetApplication, SilencesTheEngineOnThePreviousSoundThenConfiguresItFromTheRecord)
{
    // A default record with one unison voice, so effectiveUnison afterwards shows which patch was
    // in place when the engine was reset.
    PresetRecord previous;
    previous.unisonVoices = 1;
    processor.applyPreset (previous);

    // Prepared at 48 kHz with 256-sample blocks before notes are started.
    processor.prepareToPlay (48000.0, 256);
    processor.engine.voicePool.noteOn (60, 0.8f, processor.currentPatch);
    processor.engine.voicePool.noteOn (64, 0.8f, processor.currentPatch);
    // Marks both keys as held, so the test can check that applying a preset clears hold counts as
    // well as voices.
    processor.engine.voicePool.noteHoldCounts[60] = 1;
    processor.engine.voicePool.noteHoldCounts[64] = 1;
    // Guards the later checks: if no voice were active, finding all voices inactive would prove
    // nothing.
    ASSERT_TRUE (std::any_of (processor.engine.voicePool.voices.begin(), processor.engine.voicePool.voices.end(), [] (auto& v) { return v.active; }));

    auto record = makeUnusualRecord();
    record.unisonVoices = 8;
    // Off the grid: the parameter holds it as 0.812, while the engine should receive 0.81234.
    record.reverbSize = 0.81234f;
    processor.applyPreset (record);

    for (const auto& voice : processor.engine.voicePool.voices)
        EXPECT_FALSE (voice.active);
    for (const auto count : processor.engine.voicePool.noteHoldCounts)
        EXPECT_EQ (count, 0);

    // The reset ran while the patch still held the previous sound.
    EXPECT_EQ (processor.engine.voicePool.effectiveUnison, 1);
    // The engine was configured from the record's own value, not the parameter's 0.812.
    EXPECT_EQ (processor.engine.effects.reverbParameters.roomSize, 0.81234f);
    EXPECT_NEAR (processor.currentPatch.reverbSize, 0.812f, 1.0e-6f);
}

TEST_F (PresetApplication, PatchAndParametersHoldTheRecordAsTheParametersSnapIt)
{
    const auto record = makeUnusualRecord();
    processor.applyPreset (record);

    // Compares the record as the parameters snap it against the patch, then against the parameters
    // themselves.
    expectSettingsAfterParameters (processor, record, processor.currentPatch);
    expectParametersHold (processor, record);
    EXPECT_EQ (processor.currentPatch.name, "Test Tide");
    EXPECT_EQ (processor.currentPatch.category, "Test Bank");
    EXPECT_EQ (processor.currentPresetName, "Test Tide");
    EXPECT_EQ (processor.currentPresetCategory, "Test Bank");
}

TEST_F (PresetApplication, OutOfRangeValuesEndAtTheParameterLimits)
{
    struct Case
    {
        const char* id;
        std::function<void (PresetRecord&)> set;
        std::function<float (const PresetRecord&)> get;
        float expected;
    };

    // Each case changes one field of a default record. The ends of a range clamp: cutoff 50000
    // gives 20000 and -5 gives 20, unisonVoices 0 gives 1 and 40 gives 16. Values inside a range
    // snap to the step: attack 1.35049 gives 1.35 and whiteNoiseMix 0.01234 gives 0.0123.
    const std::vector<Case> cases {
        { "cutoff", [] (auto& r) { r.cutoff = 50000.0f; }, [] (auto& r) { return r.cutoff; }, 20000.0f },
        { "cutoff", [] (auto& r) { r.cutoff = -5.0f; }, [] (auto& r) { return r.cutoff; }, 20.0f },
        { "resonance", [] (auto& r) { r.resonance = 0.0f; }, [] (auto& r) { return r.resonance; }, 0.01f },
        { "attack", [] (auto& r) { r.attack = 1.35049f; }, [] (auto& r) { return r.attack; }, 1.35f },
        { "delayMix", [] (auto& r) { r.delayMix = 0.9f; }, [] (auto& r) { return r.delayMix; }, 0.7f },
        { "whiteNoiseMix", [] (auto& r) { r.whiteNoiseMix = 0.01234f; }, [] (auto& r) { return r.whiteNoiseMix; }, 0.0123f },
        { "unisonVoices", [] (auto& r) { r.unisonVoices = 0; }, [] (auto& r) { return (float) r.unisonVoices; }, 1.0f },
        { "unisonVoices", [] (auto& r) { r.unisonVoices = 40; }, [] (auto& r) { return (float) r.unisonVoices; }, 16.0f },
        { "osc2Coarse", [] (auto& r) { r.osc2Coarse = -30; }, [] (auto& r) { return (float) r.osc2Coarse; }, -24.0f },
        { "waveType", [] (auto& r) { r.waveType = 7; }, [] (auto& r) { return (float) r.waveType; }, 4.0f },
        { "filter1Mode", [] (auto& r) { r.filter1Mode = -2; }, [] (auto& r) { return (float) r.filter1Mode; }, 0.0f },
        { "engine2Mode", [] (auto& r) { r.engine2Mode = 99; }, [] (auto& r) { return (float) r.engine2Mode; }, 4.0f },
    };

    for (const auto& c : cases)
    {
        // A fresh default record per case, so one case's field never carries into the next.
        PresetRecord record;
        c.set (record);
        processor.applyPreset (record);

        // Relative tolerance with a floor: for an expected 20000 it is 0.2, for 0.01 it is 1e-5.
        const auto tolerance = 1.0e-5f * std::max (1.0f, std::abs (c.expected));
        // The fallback -1000 lies outside every expected value, so an unknown id fails instead of
        // passing by chance.
        EXPECT_NEAR (processor.getFloatParameterValue (c.id, -1000.0f), c.expected, tolerance) << c.id;
        EXPECT_NEAR (c.get (processor.currentPatch), c.expected, tolerance) << c.id;
    }
}

TEST_F (PresetApplication, SwitchesFollowTheRecordWhateverTheyHeldBefore)
{
    // All four before/wanted pairs are tried, so an application that only ever sets or only ever
    // clears a switch, or toggles it, fails at least one of them.
    for (const bool before : { false, true })
    {
        for (const bool wanted : { false, true })
        {
            processor.setBoolParameter ("lfo2Enabled", before);
            processor.setBoolParameter ("reverb", before);

            PresetRecord record;
            record.lfo2Enabled = wanted;
            record.reverb = wanted;
            processor.applyPreset (record);

            // The fallback is the opposite of the expected value, so a missing parameter cannot
            // pass.
            EXPECT_EQ (processor.getBoolParameterValue ("lfo2Enabled", ! wanted), wanted);
            EXPECT_EQ (processor.getBoolParameterValue ("reverb", ! wanted), wanted);
            EXPECT_EQ (processor.currentPatch.lfo2Enabled, wanted);
        }
    }
}

TEST_F (PresetApplication, LeavesOutputLevelAndSynthesisModeAlone)
{
    processor.setFloatParameter ("output", 0.2f);
    processor.setBoolParameter ("orvastMode", true);

    processor.applyPreset (makeUnusualRecord());
    // A default record is applied as well, so neither an unusual record nor the defaults move
    // output or orvastMode.
    processor.applyPreset (PresetRecord {});

    EXPECT_NEAR (processor.getFloatParameterValue ("output", -1.0f), 0.2f, 1.0e-6f);
    EXPECT_TRUE (processor.getBoolParameterValue ("orvastMode", false));
}

TEST_F (PresetApplication, SeedsTheVoiceGeneratorWithTheRecordSeedEachTime)
{
    const auto record = makeUnusualRecord();

    processor.applyPreset (record);
    // A reference generator seeded with the same value; its first eight draws are what the
    // processor's generator must produce.
    juce::Random reference (record.seed);
    const auto expected = nextInts (reference, 8);
    EXPECT_EQ (nextInts (processor.engine.voicePool.voiceRandom, 8), expected);

    // Drawn from since: applying again starts the same sequence over.
    processor.applyPreset (record);
    // The generator was drawn from after the first application; a second application must restart
    // the same sequence.
    EXPECT_EQ (nextInts (processor.engine.voicePool.voiceRandom, 8), expected);

    // The full 64-bit seed, unmixed: seeds differing only above bit 31 give other draws.
    auto high = record;
    // Adds 2^40, so the new seed differs only in bits above 31.
    high.seed = record.seed + (juce::int64 (1) << 40);
    processor.applyPreset (high);
    EXPECT_EQ (processor.engine.voicePool.voiceRandom.getSeed(), high.seed);
}

TEST_F (PresetApplication, OutputGainFollowerStartsAtTheRecordGainBeforeSnapping)
{
    auto record = makeUnusualRecord();
    record.gain = 0.87654f;
    processor.applyPreset (record);

    // The follower takes the record's raw gain, while the patch holds the snapped value 0.877.
    EXPECT_EQ (processor.engine.output.smoothedGain, 0.87654f);
    EXPECT_NEAR (processor.currentPatch.gain, 0.877f, 1.0e-6f);
}

TEST_F (PresetApplication, CaptureTakesLiveControlsFromParametersAndTheRestFromThePatch)
{
    const auto record = makeUnusualRecord();
    processor.applyPreset (record);

    // Moved with no block in between: the directly read controls are captured as they
    // stand, a patch-copied setting keeps the value of the last copy.
    processor.setFloatParameter ("aether", 0.9f);
    processor.setBoolParameter ("chorus", true);
    processor.setFloatParameter ("glowAmount", 0.05f);
    processor.setFloatParameter ("cutoff", 9000.0f);

    // The state is captured with no audio block run since the parameter changes.
    const auto captured = processor.capturePreset();

    // The captured name and category are expected to be these fixed values, not the applied
    // record's "Test Tide" and "Test Bank".
    EXPECT_EQ (captured.name, "Ethereal Horizons");
    EXPECT_EQ (captured.category, "All Pads");
    EXPECT_NEAR (captured.aether, 0.9f, 1.0e-6f);
    EXPECT_TRUE (captured.chorus);
    EXPECT_NEAR (captured.glowAmount, 0.05f, 1.0e-6f);
    // Cutoff was moved to 9000, but the capture takes the patch's value, 1354 from the last
    // copy-back.
    EXPECT_EQ (captured.cutoff, processor.currentPatch.cutoff);
    EXPECT_NEAR (captured.cutoff, 1354.0f, 1.0e-3f);

    auto expected = record;
    expected.aether = 0.9f;
    expected.chorus = true;
    expected.glowAmount = 0.05f;
    expectSettingsAfterParameters (processor, expected, captured);
}

TEST_F (PresetApplication, SelectingByIndexRecordsWhereThePresetCameFrom)
{
    // Two factory and two user presets; setCurrentPreset counts factory entries first, so indices
    // 2 and 3 select the user entries.
    processor.presetLibrary.factoryPresets = { makeNamedRecord ("F0", "Bank A", 10), makeNamedRecord ("F1", "Bank B", 11) };
    processor.presetLibrary.userPresets = { makeNamedRecord ("U0", "User", 20), makeNamedRecord ("U1", "Mine", 21) };

    struct Case
    {
        int index;
        const char* name;
        const char* category;
        bool isFactory;
        juce::int64 seed;
    };

    // Indices are visited out of order, so each check depends only on the selection just made.
    for (const auto& c : { Case { 1, "F1", "Bank B", true, 11 }, Case { 0, "F0", "Bank A", true, 10 },
                           Case { 3, "U1", "Mine", false, 21 }, Case { 2, "U0", "User", false, 20 } })
    {
        processor.setCurrentPreset (c.index);

        EXPECT_EQ (processor.currentPresetIndex, c.index);
        EXPECT_EQ (processor.currentPresetIsFactory, c.isFactory) << c.index;
        EXPECT_EQ (processor.currentPresetName, c.name);
        EXPECT_EQ (processor.currentPresetCategory, c.category);
        EXPECT_EQ (processor.getCurrentPresetName(), c.name);
        EXPECT_EQ (processor.currentPatch.seed, c.seed);
        EXPECT_EQ (processor.engine.voicePool.voiceRandom.getSeed(), c.seed);
    }
}

TEST_F (PresetApplication, IndicesOutsideTheListsChangeNothing)
{
    processor.presetLibrary.factoryPresets = { makeNamedRecord ("F0", "Bank A", 10), makeNamedRecord ("F1", "Bank B", 11) };
    processor.presetLibrary.userPresets = { makeNamedRecord ("U0", "User", 20) };
    // Cutoff is moved after selecting, so any reload of the preset would show as a changed
    // parameter.
    processor.setCurrentPreset (1);
    processor.setFloatParameter ("cutoff", 500.0f);

    const auto parametersBefore = rawParameterValues (processor);
    const auto patchBefore = processor.currentPatch;
    const auto seedBefore = processor.engine.voicePool.voiceRandom.getSeed();

    HostNotifications host (processor);

    // Covers -1, the first two indices past the three entries, a large value and both int
    // extremes.
    for (const int index : { -1, 3, 4, 1000, std::numeric_limits<int>::max(), std::numeric_limits<int>::min() })
    {
        processor.setCurrentPreset (index);

        EXPECT_EQ (processor.currentPresetIndex, 1) << index;
        EXPECT_TRUE (processor.currentPresetIsFactory) << index;
        EXPECT_EQ (processor.currentPresetName, "F1") << index;
        EXPECT_EQ (processor.currentPresetCategory, "Bank B") << index;
    }

    // No host notifications at all, so nothing was applied even partly.
    EXPECT_TRUE (host.events.empty());
    EXPECT_EQ (rawParameterValues (processor), parametersBefore);
    EXPECT_EQ (processor.engine.voicePool.voiceRandom.getSeed(), seedBefore);
    EXPECT_EQ (processor.presetLibrary.factoryPresets.size(), 2u);
    expectSettingsAfterParameters (processor, patchBefore, processor.currentPatch);
}

TEST_F (PresetApplication, CaptureAfterSelectingEqualsThePresetAsTheParametersHoldIt)
{
    auto wild = makeNamedRecord ("Wild", "User", 42);
    // These values lie outside their parameter ranges or lists; the capture must still match the
    // source once the parameters have clamped it.
    wild.cutoff = 90000.0f;
    wild.unisonVoices = 0;
    wild.osc2Coarse = 36;
    wild.filter2Mode = 12;
    wild.aether = 1.7f;
    wild.reverbAmount = -0.5f;

    // A default record as factory entry 1 covers the defaults too.
    processor.presetLibrary.factoryPresets = { makeNamedRecord ("F0", "Bank A", 10), PresetRecord {} };
    processor.presetLibrary.userPresets = { wild };

    for (int index = 0; index < 3; ++index)
    {
        processor.setCurrentPreset (index);
        const auto captured = processor.capturePreset();
        // Indices 0 and 1 are the factory entries; index 2 is the single user entry.
        const auto& source = index < 2 ? processor.presetLibrary.factoryPresets[(size_t) index] : processor.presetLibrary.userPresets[0];

        SCOPED_TRACE (index);
        expectSettingsAfterParameters (processor, source, captured);
        EXPECT_EQ (captured.name, "Ethereal Horizons");
        EXPECT_EQ (captured.category, "All Pads");
    }
}
