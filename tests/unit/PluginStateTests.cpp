/*
 * Checks the state block that getStateInformation writes and setStateInformation reads. The block
 * is a 4-byte magic value, a 4-byte little-endian length, the UTF-8 XML of a Parameters root, and
 * a trailing zero byte. The XML holds the factory preset index as a root attribute, one PARAM per
 * host parameter and, last, the current sound as a NIMBREL_PRESET element. makeBlock wraps any
 * text in the same header, with an optional false length, so that malformed, oversized or hostile
 * documents can be fed in. The tests check that a refused block changes nothing, that an accepted
 * one restores only what the writer writes, and that a later save holds nothing else. The SafeXml
 * tests at the end cover its refusal of declarations and deep nesting and its saturating integer
 * reader.
 */
#include <gtest/gtest.h>

#include <functional>

#include "processor/NimbrelAudioProcessor.h"
#include "presets/SafeXml.h"
#include "support/PresetRecordText.h"
#include "support/TestHome.h"

namespace
{
// Writes the magic value, then lengthField (or the text's UTF-8 size when lengthField is
// negative), then the text and a zero byte that the length does not count. For example, "ab" gives
// a block of 4 + 4 + 2 + 1 = 11 bytes.
juce::MemoryBlock makeBlock (const juce::String& xmlText, int lengthField = -1)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    // writeInt writes little-endian, which matches the header the saved-layout test reads.
    out.writeInt (0x21324356);
    const auto utf8Size = (int) xmlText.getNumBytesAsUTF8();
    out.writeInt (lengthField >= 0 ? lengthField : utf8Size);
    out.write (xmlText.toRawUTF8(), (size_t) utf8Size);
    out.writeByte (0);
    // flush trims the block to the bytes written before the block is returned.
    out.flush();
    return block;
}

juce::String xmlOf (const juce::MemoryBlock& block)
{
    // Skips the 8 header bytes and drops the trailing zero, 9 bytes in all.
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
}

class PluginStateTest : public ::testing::Test
{
protected:
    ScopedTempHome home;
    NimbrelAudioProcessor processor;

    // Takes the processor as an argument, so it can also drive second instances built inside a
    // test.
    void setPlain (NimbrelAudioProcessor& p, const juce::String& id, float plain)
    {
        auto* parameter = p.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
    }

    std::vector<float> rawValues (NimbrelAudioProcessor& p)
    {
        std::vector<float> values;
        for (auto* parameter : p.getParameters())
            values.push_back (dynamic_cast<juce::RangedAudioParameter*> (parameter)->convertFrom0to1 (parameter->getValue()));
        return values;
    }
};
} // namespace

TEST_F (PluginStateTest, SavedBlockHasTheWrapperLayout)
{
    processor.currentPresetIndex = 0;
    juce::MemoryBlock block;
    processor.getStateInformation (block);

    ASSERT_GT (block.getSize(), 9u);
    const auto* bytes = static_cast<const char*> (block.getData());
    EXPECT_EQ (juce::String (bytes, 4), "VC2!");
    // The length field counts only the XML, which is the block size less the 8 header bytes and
    // the terminator.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto text = xmlOf (block);
    // The declaration and the root are separated by a space on one line; the writer emits no
    // newlines.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Parameters"));
    EXPECT_FALSE (text.containsChar ('\n'));

    auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("Parameters"));
    EXPECT_EQ (xml->getStringAttribute ("factoryPresetIndex"), "0");
    // One PARAM per host parameter, plus the sound element.
    ASSERT_EQ (xml->getNumChildElements(), numHostParameters + 1);

    for (int i = 0; i < numHostParameters; ++i)
        EXPECT_TRUE (xml->getChildElement (i)->hasTagName ("PARAM"));

    // The sound last: the current preset as a preset file writes it.
    const auto* sound = xml->getChildElement (numHostParameters);
    EXPECT_TRUE (sound->hasTagName ("NIMBREL_PRESET"));
    EXPECT_EQ (sound->getNumAttributes(), 120);
    EXPECT_EQ (sound->getStringAttribute ("name"), processor.getCurrentPresetName());
    EXPECT_EQ (sound->getStringAttribute ("category"), processor.currentPresetCategory);
    EXPECT_EQ (sound->getStringAttribute ("seed"), juce::String (processor.currentPatch.seed));
}

TEST_F (PluginStateTest, RoundTripRestoresEveryParameterTheIndexAndTheSound)
{
    // Loads a preset and then moves parameters off it, so both the parameter values and the sound
    // must survive the round trip.
    processor.setCurrentPreset (17);
    setPlain (processor, "cutoff", 1234.0f);
    setPlain (processor, "output", 0.25f);
    setPlain (processor, "orvastMode", 1.0f);
    setPlain (processor, "waveType", 4.0f);
    setPlain (processor, "unisonVoices", 9.0f);
    // The index is set after loading, so it no longer matches the preset. It is restored exactly
    // as written, while the name and category stay those of preset 17.
    processor.currentPresetIndex = 500;

    juce::MemoryBlock block;
    processor.getStateInformation (block);

    NimbrelAudioProcessor restored;
    restored.setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_EQ (rawValues (restored), rawValues (processor));
    EXPECT_EQ (restored.currentPresetIndex, 500);
    EXPECT_EQ (restored.getCurrentPresetName(), processor.presetLibrary.factoryPresets[17].name);
    EXPECT_EQ (restored.currentPresetCategory, processor.presetLibrary.factoryPresets[17].category);

    // Every setting the engine reads: the preset's own, and the parameters' for the rest.
    processor.updatePatchFromParameters();
    // Compared as text, field by field. The original's record needed the update call just above to
    // take in its moved parameters.
    EXPECT_EQ (describePresetRecord (restored.currentPatch), describePresetRecord (processor.currentPatch));

    // Saved again, the restored instance gives back the very same block.
    juce::MemoryBlock again;
    restored.getStateInformation (again);
    // A second save with identical XML shows that the restore left nothing out and added nothing.
    EXPECT_EQ (xmlOf (again), xmlOf (block));
}

TEST_F (PluginStateTest, MalformedBlocksChangeNothing)
{
    juce::MemoryBlock good;
    // Saved before the changes below, so accepting any of the bad blocks would move cutoff back
    // from 555 and the index back from 7.
    processor.getStateInformation (good);
    setPlain (processor, "cutoff", 555.0f);
    processor.currentPresetIndex = 7;

    auto wrongMagic = good;
    static_cast<char*> (wrongMagic.getData())[0] = 'X';
    auto zeroLength = good;
    juce::ByteOrder::littleEndianInt (static_cast<char*> (zeroLength.getData()) + 4);
    std::memset (static_cast<char*> (zeroLength.getData()) + 4, 0, 4);
    auto negativeLength = good;
    std::memset (static_cast<char*> (negativeLength.getData()) + 4, 0xff, 4);

    // Each block must be refused before anything moves: too short for a header, a wrong magic
    // value, length fields of 0 and of -1 (from the 0xff bytes), text that is not XML, a root
    // other than Parameters, and a document type declaration even though the rest of that document
    // is valid.
    const std::vector<std::pair<const char*, juce::MemoryBlock>> cases = {
        { "eight bytes", juce::MemoryBlock (good.getData(), 8) },
        { "wrong magic", wrongMagic },
        { "zero length", zeroLength },
        { "negative length", negativeLength },
        { "not xml", makeBlock ("this is not < xml") },
        { "wrong root", makeBlock ("<State factoryPresetIndex=\"3\"><PARAM id=\"cutoff\" value=\"100\"/></State>") },
        { "doctype", makeBlock ("<!DOCTYPE Parameters [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                                "<Parameters factoryPresetIndex=\"3\"><PARAM id=\"cutoff\" value=\"100\"/></Parameters>") },
    };

    for (const auto& [label, block] : cases)
    {
        SCOPED_TRACE (label);
        processor.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue ("cutoff")->load(), 555.0f);
        EXPECT_EQ (processor.currentPresetIndex, 7);
    }

    // A null pointer with a nonzero size is ignored as well.
    processor.setStateInformation (nullptr, 100);
    EXPECT_EQ (processor.currentPresetIndex, 7);
}

TEST_F (PluginStateTest, PresetIndexAttributeIsReadLeniently)
{
    // After optional spaces and a sign, the digits before the first non-digit are used. No digits
    // gives 0, an overflow saturates, and a missing attribute gives -1.
    const std::vector<std::pair<juce::String, int>> cases = {
        { "", -1 },                                    // attribute missing
        { "factoryPresetIndex=\"12a\"", 12 },
        { "factoryPresetIndex=\"  -3\"", -3 },
        { "factoryPresetIndex=\"word\"", 0 },
        { "factoryPresetIndex=\"99999999999999\"", 2147483647 },
    };

    for (const auto& [attribute, expected] : cases)
    {
        SCOPED_TRACE (attribute);
        // Reset to 5 each time, so -1 cannot be left over from an earlier case.
        processor.currentPresetIndex = 5;
        const auto block = makeBlock ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Parameters " + attribute
                                      + "><PARAM id=\"cutoff\" value=\"1000\"/></Parameters>");
        processor.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (processor.currentPresetIndex, expected);
        // The PARAM is applied whatever the index attribute held.
        EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue ("cutoff")->load(), 1000.0f);
    }
}

TEST_F (PluginStateTest, LengthFieldLargerThanTheDataReadsWhatIsThere)
{
    // A length field of 1 MiB against a few dozen bytes: the reader takes the text actually
    // present instead of refusing the block.
    const auto block = makeBlock ("<Parameters factoryPresetIndex=\"4\"><PARAM id=\"cutoff\" value=\"800\"/></Parameters>",
                                  1 << 20);
    processor.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (processor.currentPresetIndex, 4);
    EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue ("cutoff")->load(), 800.0f);
}

TEST_F (PluginStateTest, NonFiniteValuesLeaveTheirParametersWhereTheyAre)
{
    setPlain (processor, "cutoff", 900.0f);
    setPlain (processor, "resonance", 0.5f);
    setPlain (processor, "aether", 0.9f);
    setPlain (processor, "decay", 2.5f);

    // nan and inf are non-finite, 1e999 overflows a float, and "abc" holds no number. All four
    // leave their parameters where they were, while the valid aether value still lands.
    const auto block = makeBlock ("<Parameters factoryPresetIndex=\"1\">"
                                  "<PARAM id=\"cutoff\" value=\"nan\"/>"
                                  "<PARAM id=\"resonance\" value=\"inf\"/>"
                                  "<PARAM id=\"release\" value=\"1e999\"/>"
                                  "<PARAM id=\"decay\" value=\"abc\"/>"
                                  "<PARAM id=\"aether\" value=\"0.25\"/></Parameters>");
    processor.setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue ("cutoff")->load(), 900.0f);
    EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue ("resonance")->load(), 0.5f);
    EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue ("aether")->load(), 0.25f);
    EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue ("decay")->load(), 2.5f);
    // This loop also covers release, which is not read back above.
    for (auto* parameter : processor.getParameters())
        EXPECT_TRUE (std::isfinite (parameter->getValue()));
}

TEST_F (PluginStateTest, SwitchesReadBackExactlyWhatTheRestoredStateHolds)
{
    processor.setBoolParameter ("chorus", true);
    processor.setBoolParameter ("lfo2Enabled", false);
    juce::MemoryBlock block;
    processor.getStateInformation (block);

    // A host may leave a switch on any normalised value: one that reads as the same plain
    // value as the state's is the case JUCE's own restore passes over.
    for (auto* parameter : processor.getParameters())
    {
        if (dynamic_cast<juce::AudioParameterBool*> (parameter) == nullptr)
            continue;

        SCOPED_TRACE (parameter->getName (64));
        const auto saved = parameter->getValue();
        ASSERT_TRUE (saved == 0.0f || saved == 1.0f);

        // 0.509 and 0.197 read as the same on/off as 1 and 0. A restore that compared plain values
        // would skip the switch and leave it off 0 and 1.
        parameter->setValueNotifyingHost (saved > 0.5f ? 0.509f : 0.197f);
        processor.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (parameter->getValue(), saved);
    }
}

namespace
{
juce::String afterRootTag (const juce::String& text, const juce::String& insertion)
{
    // The end of the root's start tag is the first '>' after "<Parameters", so the insertion
    // becomes the root's first child.
    const auto rootEnd = text.indexOfChar (text.indexOf ("<Parameters"), '>') + 1;
    return text.substring (0, rootEnd) + insertion + text.substring (rootEnd);
}

// Cuts from start through the next "/>", which removes one self-closing element such as the sound.
juce::String withoutElement (const juce::String& text, const juce::String& start)
{
    const auto from = text.indexOf (start);
    return text.substring (0, from) + text.substring (text.indexOf (from, "/>") + 2);
}

// Cuts from the attribute through its closing quote: the first quote after it opens the value, and
// the next one closes it.
juce::String withoutAttribute (const juce::String& text, const juce::String& attribute)
{
    const auto from = text.indexOf (attribute);
    return text.substring (0, from) + text.substring (text.indexOfChar (text.indexOfChar (from, '"') + 1, '"') + 1);
}

/** The text padded with a comment inside the root, so that its block is exactly blockBytes long. */
juce::String paddedTo (const juce::String& text, int blockBytes)
{
    // A block is 9 bytes of header and terminator, plus the text, plus 7 bytes for "<!--" and
    // "-->". For 1 MiB the filler is therefore 1048576 - 16 bytes, less the text's size.
    const auto fill = blockBytes - 9 - (int) text.getNumBytesAsUTF8() - 7;
    return afterRootTag (text, "<!--" + juce::String::repeatedString ("x", fill) + "-->");
}

/** Fails unless the saved block holds exactly what the state writes: the index on the root,
    one PARAM with an id and a value per parameter, then the sound element. */
void expectOnlyOurOwnContent (NimbrelAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    const auto xml = juce::parseXML (xmlOf (block));
    ASSERT_NE (xml, nullptr);

    // A lone root attribute: an unknown one in a restored document must not be written back.
    EXPECT_EQ (xml->getNumAttributes(), 1);
    EXPECT_TRUE (xml->hasAttribute ("factoryPresetIndex"));
    ASSERT_EQ (xml->getNumChildElements(), numHostParameters + 1);

    juce::StringArray ids;
    for (int i = 0; i < numHostParameters; ++i)
    {
        const auto* parameter = xml->getChildElement (i);
        EXPECT_EQ (parameter->getTagName(), "PARAM");
        EXPECT_EQ (parameter->getNumAttributes(), 2);
        EXPECT_TRUE (parameter->hasAttribute ("value"));
        // addIfNotAlreadyThere drops repeats. With exactly numHostParameters PARAM elements,
        // finding every id below also shows that each appears once.
        ids.addIfNotAlreadyThere (parameter->getStringAttribute ("id"));
    }

    for (int i = 0; i < numHostParameters; ++i)
        EXPECT_TRUE (ids.contains (parameterIdStrings[i])) << parameterIdStrings[i];

    const auto* sound = xml->getChildElement (numHostParameters);
    EXPECT_EQ (sound->getTagName(), "NIMBREL_PRESET");
    EXPECT_EQ (sound->getNumAttributes(), 120);
    EXPECT_EQ (sound->getNumChildElements(), 0);
}
} // namespace

TEST_F (PluginStateTest, RestoresOnlyWhatTheStateWritesAndKeepsItsOwnRules)
{
    // The saved sound: preset 7 with one parameter moved off it.
    processor.setCurrentPreset (7);
    setPlain (processor, "cutoff", 1234.0f);
    juce::MemoryBlock savedBlock;
    processor.getStateInformation (savedBlock);
    const auto saved = xmlOf (savedBlock);
    const auto& preset7 = processor.presetLibrary.factoryPresets[7];
    const auto& preset0 = processor.presetLibrary.factoryPresets[0];

    struct Case
    {
        const char* what;
        std::function<juce::String()> text;
        bool restores;      // false: nothing at all changes
        float cutoff;       // after the restore
        bool restoresSound; // name, seed and the other settings without a parameter
    };

    // Duplicate PARAMs: the first in document order counts. One inserted before the saved set
    // wins, and one without a value still shadows the later valid cutoff, which then stays at 555.
    const Case cases[] = {
        { "unknown root attribute", [&] { return saved.replace ("<Parameters ", "<Parameters extra=\"1\" "); }, true,
          1234.0f, true },
        { "unknown PARAM", [&] { return afterRootTag (saved, "<PARAM id=\"nosuch\" value=\"5\"/>"); }, true, 1234.0f, true },
        { "unknown element holding a PARAM",
          [&] { return afterRootTag (saved, "<Other a=\"1\"><PARAM id=\"cutoff\" value=\"99\"/></Other>"); }, true, 1234.0f,
          true },
        { "duplicate PARAM: the first counts", [&] { return afterRootTag (saved, "<PARAM id=\"cutoff\" value=\"700\"/>"); },
          true, 700.0f, true },
        { "PARAM without a value", [&] { return withoutAttribute (saved, "value=\"1234"); }, true, 555.0f, true },
        { "PARAM without a value before a duplicate with one",
          [&] { return afterRootTag (saved, "<PARAM id=\"cutoff\"/>"); }, true, 555.0f, true },
        { "old state without the sound element", [&] { return withoutElement (saved, "<NIMBREL_PRESET"); }, true,
          1234.0f, false },
        { "state of exactly 1 MiB", [&] { return paddedTo (saved, 1 << 20); }, true, 1234.0f, true },
        { "state one byte over 1 MiB", [&] { return paddedTo (saved, (1 << 20) + 1); }, false, 555.0f, false },
        { "2 MiB state", [&] { return paddedTo (saved, 2 << 20); }, false, 555.0f, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        // A fresh target per case, with cutoff 555, index 3 and preset 0's sound, so every case is
        // measured from the same start.
        NimbrelAudioProcessor target;
        setPlain (target, "cutoff", 555.0f);
        target.currentPresetIndex = 3;
        const auto aetherBefore = target.parameters.getRawParameterValue ("aether")->load();

        const auto block = makeBlock (c.text());
        target.setStateInformation (block.getData(), (int) block.getSize());

        EXPECT_FLOAT_EQ (target.parameters.getRawParameterValue ("cutoff")->load(), c.cutoff);
        EXPECT_EQ (target.currentPresetIndex, c.restores ? 7 : 3);
        // No case text touches aether, so its value shows whether the rest of the block was
        // applied.
        EXPECT_FLOAT_EQ (target.parameters.getRawParameterValue ("aether")->load(),
                         c.restores ? processor.parameters.getRawParameterValue ("aether")->load() : aetherBefore);

        // A state without a sound element leaves the target on the sound it started with, factory
        // preset 0's.
        const auto& sound = c.restoresSound ? preset7 : preset0;
        EXPECT_EQ (target.getCurrentPresetName(), sound.name);
        EXPECT_EQ (target.currentPatch.seed, sound.seed);
        EXPECT_EQ (target.currentPatch.auraMorph, sound.auraMorph);
        EXPECT_EQ (target.currentPatch.voiceVariation, sound.voiceVariation);

        // Unknown attributes, PARAMs and elements in the restored text must not reach the next
        // save.
        expectOnlyOurOwnContent (target);
    }
}

TEST (SafeXml, RefusesDeclarationsAndDeepNesting)
{
    juce::String deep;
    for (int i = 0; i < 40; ++i)
        deep << "<a>";
    for (int i = 0; i < 40; ++i)
        deep << "</a>";

    // Declaration-like text inside a comment, an attribute value or CDATA is not markup, so only a
    // real DOCTYPE or ENTITY declaration is refused.
    EXPECT_TRUE (SafeXml::isAcceptable ("<?xml version=\"1.0\"?><!-- <!DOCTYPE x> --><a b=\"<c>\"><d/><![CDATA[<e><e>]]></a>"));
    EXPECT_FALSE (SafeXml::isAcceptable ("<!DOCTYPE a><a/>"));
    EXPECT_FALSE (SafeXml::isAcceptable ("<a><!ENTITY x \"y\"></a>"));
    EXPECT_FALSE (SafeXml::isAcceptable (deep));
    // The depth limit is inclusive: 40 levels pass with a limit of 40 and fail under the default.
    EXPECT_TRUE (SafeXml::isAcceptable (deep, 40));
    // An unclosed element makes parse return null.
    EXPECT_EQ (SafeXml::parse ("<a><b>"), nullptr);
    EXPECT_NE (SafeXml::parse ("<a><b/></a>"), nullptr);
}

TEST (SafeXml, SaturatingIntegerReader)
{
    // Leading spaces and a sign are accepted, and reading stops at the first non-digit. No digits
    // gives 0, and values past the int range clamp to its ends.
    const std::vector<std::pair<const char*, int>> cases = {
        { "12", 12 }, { "  -7x", -7 }, { "+5", 5 }, { "abc", 0 }, { "", 0 }, { "7.9", 7 },
        { "3000000000", 2147483647 }, { "-3000000000", (int) 0x80000000u }, { "99999999999999999999999", 2147483647 },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ (SafeXml::parseSaturatingInt (text), expected) << text;
}
