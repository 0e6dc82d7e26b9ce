#include <gtest/gtest.h>

#include "engine/NimbrelEngine.h"
#include "engine/simd/LaneKernels.h"
#include "tests/oracle/VoiceByVoiceRenderer.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

/*  The voices side by side in SIMD lanes, on every path (the scalar one, a voice a register,
    among them), against the voices rendered one by one (tests/oracle/), the reference: the
    same engine, seed and events on each path, every output sample within 1e-5. The
    cases are the ones where lanes go wrong: registers partly filled, a voice ending inside a
    stretch, a stolen voice, the economy state, a mode change while notes sound, and many
    unison copies of few voices, whose copies share registers instead of the voices. */

namespace
{
constexpr double testRate = 48000.0;
constexpr int testBlock = 512;
constexpr float laneTolerance = 1.0e-5f;

juce::uint32 fixedCounter() noexcept
{
    return 0x00C0FFEEu;
}

/** One block's events: note-ons and note-offs at sample positions, then how the block is cut. */
struct BlockEvents
{
    struct Note
    {
        int position, note;
        bool on;
    };

    std::vector<Note> notes;
};

struct LaneCase
{
    const char* name;
    int numBlocks;
    double sampleRate;
    std::function<void (PresetRecord&, MacroControls&)> setUp;
    std::function<void (int block, BlockEvents&, PresetRecord&, MacroControls&)> events; // may change the patch
};

MacroControls defaultControls()
{
    MacroControls c;
    c.aether = 0.35f;
    c.drift = 0.25f;
    c.tone = c.motion = c.depth = c.width = c.space = c.air = c.warmth = 0.5f;
    c.sparkle = 0.22f;
    c.glow = 0.28f;
    return c;
}

void heavy (PresetRecord& patch, MacroControls& controls)
{
    controls.aether = controls.air = controls.glow = 0.95f;
    patch.waveType = 0;
    patch.osc2WaveType = 0;
}

/** The whole render of one case on one path, or one by one: every sample of both channels. */
std::vector<float> renderCase (const LaneCase& c, SimdPath path, bool oneByOne = false)
{
    // A quick attack: the cases are short, and a silent voice would compare nothing.
    PresetRecord patch;
    patch.attack = 0.02f;
    auto controls = defaultControls();
    c.setUp (patch, controls);

    NimbrelEngine engine;
    engine.millisecondCounter = &fixedCounter;
    engine.lanes.setPath (path);

    // The layouts of the path's own width, whatever the voice count (narrowing is tested below).
    engine.lanes.setNarrowsFewVoices (false);

    if (oneByOne)
        engine.voiceRendererForTests = &renderVoicesOneByOne;
    engine.prepare ({c.sampleRate, (juce::uint32) testBlock, 2}, patch);
    engine.reset (patch);
    engine.startRecord (patch);

    std::vector<float> samples;
    juce::AudioBuffer<float> buffer (2, testBlock);

    for (int b = 0; b < c.numBlocks; ++b)
    {
        BlockEvents events;
        c.events (b, events, patch, controls);
        engine.followMode (controls.orvastMode, patch);
        const auto snapshot = makeMacroSnapshot (controls, patch);

        buffer.clear();
        auto last = 0;

        for (const auto& note : events.notes)
        {
            if (note.position > last)
            {
                engine.renderStretch (buffer, last, note.position - last, patch, snapshot);
                last = note.position;
            }

            if (note.on)
                engine.noteOn (note.note, 0.8f, patch);
            else
                engine.noteOff (note.note);
        }

        if (last < testBlock)
            engine.renderStretch (buffer, last, testBlock - last, patch, snapshot);

        for (int i = 0; i < testBlock; ++i)
            for (int ch = 0; ch < 2; ++ch)
                samples.push_back (buffer.getSample (ch, i));

        if (!oneByOne)
        {
            EXPECT_EQ (engine.lanes.getLastRenderedPath(), path);
        }
    }

    return samples;
}

/** A chord of `count` notes from note 36 up, all at the first sample. */
std::function<void (int, BlockEvents&, PresetRecord&, MacroControls&)> chord (int count, int releaseBlock = -1)
{
    return [count, releaseBlock] (int block, BlockEvents& events, PresetRecord&, MacroControls&)
    {
        for (int i = 0; i < count; ++i)
        {
            if (block == 0)
                events.notes.push_back ({0, 36 + i * 2, true});
            if (block == releaseBlock)
                events.notes.push_back ({40 + i, 36 + i * 2, false});
        }
    };
}

const std::vector<LaneCase>& laneCases()
{
    const auto nothing = [] (PresetRecord&, MacroControls&) {};
    static const std::vector<LaneCase> cases{
        {"one voice", 12, testRate, nothing, chord (1)},
        {"seven voices", 12, testRate, nothing, chord (7)},
        {"eight voices", 12, testRate, nothing, chord (8)},
        {"nine voices", 12, testRate, nothing, chord (9)},
        {"nine voices of the heavy sound", 12, testRate, heavy, chord (9)},
        {"thirteen voices, the most before the economy state", 10, testRate, nothing, chord (13)},
        {"fourteen voices: the economy state", 10, testRate, nothing, chord (14)},
        {"thirty-one voices", 8, testRate, nothing, chord (31)},
        {"thirty-two voices", 8, testRate, nothing, chord (32)},
        {"a voice retiring inside a stretch", 16, testRate,
         [] (PresetRecord& p, MacroControls&)
         {
             p.attack = 0.01f;
             p.release = 0.05f;
         },
         [] (int block, BlockEvents& events, PresetRecord&, MacroControls&)
         {
             // Five notes; the third is let go early and dies away while the others sound.
             if (block == 0)
                 for (int i = 0; i < 5; ++i)
                     events.notes.push_back ({0, 48 + i * 3, true});
             if (block == 4)
                 events.notes.push_back ({200, 54, false});
         }},
        {"a note-on stealing a voice inside a block", 12, testRate,
         [] (PresetRecord& p, MacroControls&) { p.release = 0.6f; },
         [] (int block, BlockEvents& events, PresetRecord&, MacroControls&)
         {
             if (block == 0)
                 for (int i = 0; i < 32; ++i)
                     events.notes.push_back ({0, 30 + i, true});
             if (block == 6)
                 events.notes.push_back ({10, 33, false});
             if (block == 8)
                 events.notes.push_back ({300, 100, true});
         }},
        {"the Orvast mode, sixteen copies of the pulse wave through the ladder", 12, testRate,
         [] (PresetRecord& p, MacroControls& m)
         {
             m.orvastMode = true;
             m.breathe = true;
             p.unisonVoices = 16;
             p.waveType = 4;
             p.osc2WaveType = 1;
             p.filterModel = 1;
             p.lfo2Enabled = true;
             p.lfo2Depth = 0.6f;
             p.lfo1Target = 1 | 2 | 4 | 8;
             p.lfo2Target = 1 | 2 | 4 | 8;
             p.pwmEnabled = true;
         },
         chord (9)},
        {"the Orvast mode switched on and off while a chord sounds", 16, testRate, nothing,
         [] (int block, BlockEvents& events, PresetRecord&, MacroControls& m)
         {
             if (block == 0 || block == 4 || block == 10)
                 for (int i = 0; i < 6; ++i)
                     events.notes.push_back ({17, 40 + i * 5, true});
             m.orvastMode = block >= 4 && block < 10;
         }},
        {"three voices of sixteen copies, the Orvast mode switched on and off, two more notes in it", 14, testRate,
         [] (PresetRecord& p, MacroControls&)
         {
             p.unisonVoices = 16;
             p.waveType = 1;
             p.osc2WaveType = 4;
             p.pwmEnabled = true;
         },
         [] (int block, BlockEvents& events, PresetRecord&, MacroControls& m)
         {
             // Each voice's copies share registers in the Orvast mode and each copy's voices
             // outside it: the phases must survive the change of layout both ways.
             if (block == 0)
                 for (int i = 0; i < 3; ++i)
                     events.notes.push_back ({0, 45 + i * 4, true});
             if (block == 6)
                 for (int i = 0; i < 2; ++i)
                     events.notes.push_back ({130 + i * 70, 62 + i * 5, true});
             m.orvastMode = block >= 3 && block < 10;
         }},
        {"the Orvast mode, sixteen copies of one voice, then five, a burst of ten notes, then sixteen again", 20,
         testRate,
         [] (PresetRecord& p, MacroControls& m)
         {
             m.orvastMode = true;
             p.unisonVoices = 16;
             p.waveType = 3;
             p.osc2WaveType = 1;
             p.release = 0.05f;
         },
         [] (int block, BlockEvents& events, PresetRecord& p, MacroControls&)
         {
             // Five copies fill part of a register of copies, and so do the burst's two: the
             // copies past them must wait untouched until the unison is sixteen again.
             p.unisonVoices = block >= 4 && block < 14 ? 5 : 16;

             if (block == 0)
                 events.notes.push_back ({0, 48, true});

             for (int i = 0; i < 10; ++i)
             {
                 if (block == 6)
                     events.notes.push_back ({100 + i, 60 + i, true});
                 if (block == 8)
                     events.notes.push_back ({200 + i, 60 + i, false});
             }
         }},
        {"the aura's and the wobble's slow sines through wraps of their phases", 40, testRate,
         [] (PresetRecord& p, MacroControls& controls)
         {
             // The aura LFO at its fastest, the wobble fast: some voice's phase wraps inside a
             // stretch, where the sines of its multiples jump on that very sample.
             p.auraAmount = 0.8f;
             p.auraRate = 1.0f;
             p.internalMotion2 = 1.0f;
             p.internalMotion3 = 1.0f;
             p.airTextureAmount = 0.8f;
             controls.drift = controls.motion = 1.0f;
             controls.infinite = true;
         },
         chord (13)},
        {"the heavy sound at 22.05 kHz", 8, 22050.0, heavy, chord (9)},
        {"the heavy sound at 96 kHz", 16, 96000.0, heavy, chord (9)},
        {"the Orvast mode at 192 kHz", 24, 192000.0,
         [] (PresetRecord& p, MacroControls& m)
         {
             m.orvastMode = true;
             p.unisonVoices = 16;
             p.filterModel = 1;
         },
         chord (5)},
        {"every wave, filter and layer setting the patch can pick", 12, testRate,
         [] (PresetRecord& p, MacroControls& m)
         {
             heavy (p, m);
             m.breathe = true;
             m.infinite = true;
             p.waveType = 1;
             p.osc2WaveType = 3;
             p.engine1Mode = 4;
             p.engine2Mode = 4;
             p.engine3Mode = 3;
             p.filter1Mode = 1;
             p.filterMode = 2;
             p.filter3Mode = 1;
             p.auraCharacter = 2;
             p.velocityToFilter = 0.5f;
             p.lfo1Target = 1 | 4 | 8;
         },
         chord (5, 8)},
    };
    return cases;
}

class LaneRendering : public testing::TestWithParam<std::tuple<SimdPath, size_t>>
{
};

std::string laneCaseName (const testing::TestParamInfo<std::tuple<SimdPath, size_t>>& info)
{
    std::string name =
        std::string (getSimdPathName (std::get<0> (info.param))) + "_" + laneCases()[std::get<1> (info.param)].name;

    for (auto& ch : name)
        if (!std::isalnum ((unsigned char) ch))
            ch = '_';

    return name;
}
} // namespace

TEST_P (LaneRendering, EverySampleMatchesTheVoiceByVoiceRenderer)
{
    const auto path = std::get<0> (GetParam());
    const auto& c = laneCases()[std::get<1> (GetParam())];

    if (!isSimdPathSupported (path))
        GTEST_SKIP() << getSimdPathName (path) << " does not run on this machine";

    const auto reference = renderCase (c, SimdPath::scalar, true);
    const auto lanes = renderCase (c, path);
    ASSERT_EQ (lanes.size(), reference.size());

    auto worst = 0.0f, loudest = 0.0f;
    size_t worstAt = 0;

    for (size_t i = 0; i < lanes.size(); ++i)
    {
        const auto error = std::abs (lanes[i] - reference[i]);
        loudest = std::max (loudest, std::abs (reference[i]));

        if (!(error <= worst))
        {
            worst = error;
            worstAt = i;
        }
    }

    RecordProperty ("worstDifference", juce::String (worst, 9).toStdString());
    EXPECT_LE (worst, laneTolerance) << "at frame " << worstAt / 2 << " (block " << worstAt / 2 / testBlock << ")";
    EXPECT_GT (loudest, 0.001f) << "the case renders silence";
}

INSTANTIATE_TEST_SUITE_P (EveryPath, LaneRendering,
                          testing::Combine (testing::Values (SimdPath::scalar, SimdPath::sse2, SimdPath::avx2,
                                                             SimdPath::avx512, SimdPath::emulated8,
                                                             SimdPath::emulated16),
                                            testing::Range ((size_t) 0, laneCases().size())),
                          laneCaseName);

namespace
{
class EmulatedLaneRendering : public testing::TestWithParam<std::tuple<SimdPath, size_t>>
{
};
} // namespace

/** The emulated registers against the processor's own of the same width, where this machine
    has them: the same kernel over other types, so it must give the same samples. Eight lanes
    are held to that sample for sample; sixteen, whose library maths on AVX-512 may take other
    instructions than the ones the emulation follows, to the lanes' tolerance. */
TEST_P (EmulatedLaneRendering, EverySampleMatchesTheRealRegistersOfItsWidth)
{
    const auto emulated = std::get<0> (GetParam());
    const auto real = emulated == SimdPath::emulated8 ? SimdPath::avx2 : SimdPath::avx512;
    const auto& c = laneCases()[std::get<1> (GetParam())];

    for (const auto path : {emulated, real})
        if (!isSimdPathSupported (path))
            GTEST_SKIP() << getSimdPathName (path) << " does not run on this machine";

    const auto expected = renderCase (c, real);
    const auto rendered = renderCase (c, emulated);
    ASSERT_EQ (rendered.size(), expected.size());

    auto worst = 0.0f;
    size_t worstAt = 0;

    for (size_t i = 0; i < rendered.size(); ++i)
    {
        const auto error = std::abs (rendered[i] - expected[i]);

        if (!(error <= worst))
        {
            worst = error;
            worstAt = i;
        }
    }

    RecordProperty ("worstDifference", juce::String (worst, 9).toStdString());
    const auto allowed = real == SimdPath::avx2 ? 0.0f : laneTolerance;
    EXPECT_LE (worst, allowed) << "at frame " << worstAt / 2 << " (block " << worstAt / 2 / testBlock << ")";
}

INSTANTIATE_TEST_SUITE_P (EveryEmulatedWidth, EmulatedLaneRendering,
                          testing::Combine (testing::Values (SimdPath::emulated8, SimdPath::emulated16),
                                            testing::Range ((size_t) 0, laneCases().size())),
                          laneCaseName);

namespace
{
struct NarrowCase
{
    int notes;
    bool orvastMode;
    int copies;
    int expectedLanes; // on a 16-lane path
};

/** A held chord for four blocks on one path: the samples, and the register width it took. */
std::vector<float> renderChord (const NarrowCase& n, SimdPath path, bool narrows, int& lanes)
{
    PresetRecord patch;
    patch.attack = 0.02f;
    patch.unisonVoices = n.copies;
    auto controls = defaultControls();
    controls.orvastMode = n.orvastMode;

    NimbrelEngine engine;
    engine.millisecondCounter = &fixedCounter;
    engine.lanes.setPath (path);
    engine.lanes.setNarrowsFewVoices (narrows);
    engine.prepare ({testRate, (juce::uint32) testBlock, 2}, patch);
    engine.reset (patch);
    engine.startRecord (patch);
    engine.followMode (controls.orvastMode, patch);

    for (int i = 0; i < n.notes; ++i)
        engine.noteOn (40 + 3 * i, 0.8f, patch);

    std::vector<float> samples;
    juce::AudioBuffer<float> buffer (2, testBlock);

    for (int b = 0; b < 4; ++b)
    {
        buffer.clear();
        engine.renderStretch (buffer, 0, testBlock, patch, makeMacroSnapshot (controls, patch));
        samples.insert (samples.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + testBlock);
        samples.insert (samples.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + testBlock);
    }

    lanes = engine.lanes.getLastRenderedLanes();
    return samples;
}
} // namespace

/** A 16-lane register costs more than an 8-lane one: where the voices, and in the copy-major
    layout each voice's copies, fit 8 lanes, the wide path renders the stretch on the 8-lane
    kernel, sample for sample as that path does; otherwise it keeps its own width. */
TEST (LaneWidth, FewVoicesOnASixteenLanePathTakeTheEightLaneKernel)
{
    const NarrowCase cases[]{
        {1, false, 2, 8}, {8, false, 2, 8}, {9, false, 2, 16}, {3, true, 8, 8}, {3, true, 16, 16}, {9, true, 16, 16},
    };

    for (const auto& [wide, narrow] : {std::pair{SimdPath::avx512, SimdPath::avx2},
                                       std::pair{SimdPath::emulated16, SimdPath::emulated8}})
    {
        if (!isSimdPathSupported (wide) || !isSimdPathSupported (narrow))
            continue;

        for (const auto& n : cases)
        {
            SCOPED_TRACE (testing::Message() << getSimdPathName (wide) << ", " << n.notes << " notes, "
                                             << (n.orvastMode ? "Orvast mode, " : "normal mode, ") << n.copies
                                             << " copies");
            int lanes = 0, referenceLanes = 0;
            const auto rendered = renderChord (n, wide, true, lanes);
            EXPECT_EQ (lanes, n.expectedLanes);

            const auto reference = renderChord (n, lanes == 8 ? narrow : wide, false, referenceLanes);
            EXPECT_EQ (referenceLanes, lanes);
            EXPECT_TRUE (rendered == reference) << "the narrowed render differs from its width's own";
        }
    }
}
