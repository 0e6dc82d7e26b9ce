// setStateInformation takes whatever a host hands back from a project file: random and mutated
// blocks must never crash, never leave a parameter non-finite or outside its range, and the
// blocks that are malformed at the header or the XML must change nothing at all. Whatever a
// block leaves behind saves as a state that every later restore gives back unchanged.

#include <gtest/gtest.h>

#include "presets/PresetKeys.h"
#include "processor/NimbrelAudioProcessor.h"
#include "support/TestHome.h"

#include <cmath>
#include <functional>

namespace
{
constexpr juce::uint32 stateMagic = 0x21324356;

juce::MemoryBlock makeBlock (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt ((int) stateMagic);
    const auto utf8Size = (int) xmlText.getNumBytesAsUTF8();
    out.writeInt (utf8Size);
    out.write (xmlText.toRawUTF8(), (size_t) utf8Size);
    out.writeByte (0);
    out.flush();
    return block;
}

juce::String xmlOf (const juce::MemoryBlock& block)
{
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
}

void setLengthField (juce::MemoryBlock& block, juce::uint32 length)
{
    auto* bytes = static_cast<juce::uint8*> (block.getData());
    for (int i = 0; i < 4; ++i)
        bytes[4 + i] = (juce::uint8) (length >> (8 * i));
}

/** Everything setStateInformation may change: the raw value of every parameter and the index. */
struct Snapshot
{
    std::vector<float> raw;
    int presetIndex = 0;

    bool operator== (const Snapshot& other) const
    {
        if (presetIndex != other.presetIndex || raw.size() != other.raw.size())
            return false;

        // Bit-for-bit: "changes nothing" means exactly nothing.
        for (size_t i = 0; i < raw.size(); ++i)
            if (std::memcmp (&raw[i], &other.raw[i], sizeof (float)) != 0)
                return false;

        return true;
    }
};

class StateFuzz : public ::testing::Test
{
protected:
    StateFuzz()
    {
        // A real saved block, with values off their defaults so mutations have something to damage.
        processor.setFloatParameter ("cutoff", 1234.0f);
        processor.setFloatParameter ("aether", 0.875f);
        processor.setFloatParameter ("osc2Coarse", -7.0f);
        processor.setFloatParameter ("filter1Mode", 1.0f);
        processor.setBoolParameter ("orvastMode", true);
        processor.getStateInformation (saved);
        savedText = xmlOf (saved);
        savedIndex = processor.currentPresetIndex;
    }

    Snapshot snapshot() const
    {
        Snapshot s;
        for (int i = 0; i < numHostParameters; ++i)
            s.raw.push_back (processor.parameters.getRawParameterValue (parameterIdStrings[i])->load());
        s.presetIndex = processor.currentPresetIndex;
        return s;
    }

    /** Every parameter finite and within its range, the patch copied from them finite, and
        the state still saves as a block that reads back. Returns false at the first fault. */
    bool isSane (juce::String& fault)
    {
        for (int i = 0; i < numHostParameters; ++i)
        {
            auto* parameter = processor.parameters.getParameter (parameterIdStrings[i]);
            const auto raw = processor.parameters.getRawParameterValue (parameterIdStrings[i])->load();
            const auto normalised = parameter->getValue();
            const auto& range = parameter->getNormalisableRange();

            if (! std::isfinite (raw) || ! std::isfinite (normalised))
            {
                fault = juce::String (parameterIdStrings[i]) + " is not finite";
                return false;
            }

            if (normalised < 0.0f || normalised > 1.0f || raw < range.start || raw > range.end)
            {
                fault = juce::String (parameterIdStrings[i]) + " is outside its range: " + juce::String (raw);
                return false;
            }
        }

        processor.updatePatchFromParameters();
        const auto& patch = processor.currentPatch;
#define NIMBREL_CHECK_FINITE_Float(key)                                            \
    if (! std::isfinite (patch.key))                                              \
    {                                                                             \
        fault = "the patch setting " #key " is not finite";                       \
        return false;                                                             \
    }
#define NIMBREL_CHECK_FINITE_Int(key)
#define NIMBREL_CHECK_FINITE_Bool(key)
#define NIMBREL_CHECK_FINITE_Int64(key)
#define NIMBREL_CHECK_FINITE(Kind, key) NIMBREL_CHECK_FINITE_##Kind (key)
        NIMBREL_PRESET_SETTINGS (NIMBREL_CHECK_FINITE)
#undef NIMBREL_CHECK_FINITE
#undef NIMBREL_CHECK_FINITE_Float
#undef NIMBREL_CHECK_FINITE_Int
#undef NIMBREL_CHECK_FINITE_Bool
#undef NIMBREL_CHECK_FINITE_Int64

        juce::MemoryBlock resaved;
        processor.getStateInformation (resaved);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (resaved.getData(), (int) resaved.getSize());
        if (xml == nullptr || ! xml->hasTagName ("Parameters"))
        {
            fault = "the state no longer saves as a readable block";
            return false;
        }

        return true;
    }

    /** The state the processor saves holds every value on its parameter's grid, and it is a
        fixed point: saved after a restore, here or in another instance, it comes out the
        same, byte for byte. */
    bool savesAFixedPoint (juce::String& fault)
    {
        juce::MemoryBlock first, second, elsewhere;
        processor.getStateInformation (first);

        const auto xml = juce::AudioProcessor::getXmlFromBinary (first.getData(), (int) first.getSize());
        for (auto* element : xml->getChildWithTagNameIterator ("PARAM"))
        {
            const auto id = element->getStringAttribute ("id");
            const auto value = (float) element->getDoubleAttribute ("value");
            if (processor.parameters.getParameter (id) == nullptr)
            {
                fault = "an unknown id is saved: " + id;
                return false;
            }

            if (settled (id, value) != value)
            {
                fault = id + " is saved off its grid: " + element->getStringAttribute ("value");
                return false;
            }
        }

        processor.setStateInformation (first.getData(), (int) first.getSize());
        processor.getStateInformation (second);
        secondInstance.setStateInformation (first.getData(), (int) first.getSize());
        secondInstance.getStateInformation (elsewhere);

        const auto differsFrom = [&first] (const juce::MemoryBlock& block, const char* which)
        {
            if (block == first)
                return juce::String();

            return juce::String (which) + " differs from the first save:\n" + xmlOf (first) + "\n" + xmlOf (block);
        };

        for (const auto& difference :
             { differsFrom (second, "the save after a restore"), differsFrom (elsewhere, "the save of another instance") })
        {
            if (difference.isNotEmpty())
            {
                fault = difference;
                return false;
            }
        }

        return true;
    }

    /** Feeds one block; fails the test (and returns false) when the processor is left unsound
        or, where the block changed the state, that state does not save as a fixed point. The
        block is then restored twice: the second time every parameter already holds the value
        the first settled on, where JUCE would leave a value off the grid standing in its tree. */
    bool feed (const void* data, int size, const juce::String& what)
    {
        juce::MemoryBlock before, after;
        processor.getStateInformation (before);
        processor.setStateInformation (data, size);

        juce::String fault;
        if (isSane (fault))
        {
            processor.getStateInformation (after);
            if (after == before)
                return true;

            processor.setStateInformation (data, size);
            if (savesAFixedPoint (fault))
                return true;
        }

        ADD_FAILURE() << what << ": " << fault;
        return false;
    }

    bool feed (const juce::MemoryBlock& block, const juce::String& what)
    {
        return feed (block.getData(), (int) block.getSize(), what);
    }

    /** Feeds a block that must change nothing. */
    bool feedMalformed (const juce::MemoryBlock& block, const juce::String& what)
    {
        const auto before = snapshot();
        if (! feed (block, what))
            return false;

        if (snapshot() == before)
            return true;

        ADD_FAILURE() << what << ": a malformed block changed the state";
        return false;
    }

    /** The saved document with one parameter's value replaced. */
    juce::String withValue (const juce::String& id, const juce::String& value) const
    {
        const auto needle = "id=\"" + id + "\" value=\"";
        const auto start = savedText.indexOf (needle);
        EXPECT_GE (start, 0) << id;
        const auto valueStart = start + needle.length();
        const auto valueEnd = savedText.indexOfChar (valueStart, '"');
        return savedText.substring (0, valueStart) + value + savedText.substring (valueEnd);
    }

    /** The plain value a parameter holds once it is given this one. */
    float settled (const juce::String& id, float plain) const
    {
        const auto* parameter = processor.parameters.getParameter (id);
        return parameter->convertFrom0to1 (parameter->convertTo0to1 (plain));
    }

    /** Moves the processor away from the saved values, so a restore can be seen. */
    void scramble()
    {
        processor.setFloatParameter ("cutoff", 400.0f);
        processor.setFloatParameter ("aether", 0.125f);
        processor.setBoolParameter ("orvastMode", false);
        processor.currentPresetIndex = 77;
    }

    ScopedTempHome home;
    NimbrelAudioProcessor processor;
    NimbrelAudioProcessor secondInstance; // restores what the processor saves, from a history of its own
    juce::MemoryBlock saved;
    juce::String savedText;
    int savedIndex = 0;
    juce::Random random { 0x4e696d62 };
};

juce::MemoryBlock randomBytes (juce::Random& random, int size)
{
    juce::MemoryBlock block ((size_t) size);
    if (size > 0)
        random.fillBitsRandomly (block.getData(), block.getSize());
    return block;
}
} // namespace

TEST_F (StateFuzz, RandomBlocksChangeNothing)
{
    for (int iteration = 0; iteration < 160; ++iteration)
    {
        auto block = randomBytes (random, random.nextInt (600));

        // Half of them get past the magic number, so the length and text checks are reached.
        if (iteration % 2 == 1 && block.getSize() >= 4)
            std::memcpy (block.getData(), "VC2!", 4);

        if (! feedMalformed (block, "random block " + juce::String (iteration)))
            return;
    }

    EXPECT_TRUE (feedMalformed (juce::MemoryBlock(), "empty block"));
    processor.setStateInformation (nullptr, 0);
    processor.setStateInformation (nullptr, 4096);
    processor.setStateInformation (saved.getData(), -1);
    juce::String fault;
    EXPECT_TRUE (isSane (fault)) << fault;
}

TEST_F (StateFuzz, FlippedBytesNeverLeaveAnUnsoundProcessor)
{
    for (int iteration = 0; iteration < 200; ++iteration)
    {
        auto block = saved;
        auto* bytes = static_cast<juce::uint8*> (block.getData());

        const auto flips = 1 + random.nextInt (8);
        for (int f = 0; f < flips; ++f)
        {
            const auto at = (size_t) random.nextInt ((int) block.getSize());
            // Either one bit or a whole random byte, so multi-byte UTF-8 and XML syntax both break.
            bytes[at] = random.nextBool() ? (juce::uint8) (bytes[at] ^ (1u << random.nextInt (8)))
                                          : (juce::uint8) random.nextInt (256);
        }

        scramble();
        if (! feed (block, "flipped block " + juce::String (iteration)))
            return;
    }
}

TEST_F (StateFuzz, TruncatedBlocksChangeNothing)
{
    // Cut anywhere before the root element closes, the XML is incomplete: nothing may change.
    const auto rootEnd = 8 + (int) savedText.getNumBytesAsUTF8();

    std::vector<int> sizes;
    for (int size = 0; size <= 16; ++size)
        sizes.push_back (size);
    for (int i = 0; i < 60; ++i)
        sizes.push_back (random.nextInt (rootEnd));
    sizes.push_back (rootEnd - 1);

    for (const auto size : sizes)
    {
        scramble();
        const juce::MemoryBlock block (saved.getData(), (size_t) size);
        if (! feedMalformed (block, "block cut to " + juce::String (size) + " bytes"))
            return;
    }

    // The closing zero byte is not needed: the text ends where the root element does.
    scramble();
    const juce::MemoryBlock withoutTerminator (saved.getData(), (size_t) rootEnd);
    ASSERT_TRUE (feed (withoutTerminator, "block without its zero byte"));
    EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue ("cutoff")->load(), 1234.0f);
}

TEST_F (StateFuzz, LengthFieldValues)
{
    const auto textLength = (juce::uint32) savedText.getNumBytesAsUTF8();

    struct Case
    {
        juce::uint32 length;
        bool restores;
    };

    const Case cases[] = {
        { 0u, false },                   // no text
        { 0xffffffffu, false },          // -1 as a signed field
        { 0x80000000u, false },          // the most negative field
        { 1u, false },                   // one byte of text
        { textLength / 2, false },       // half the text
        { textLength - 1, false },       // the last '>' missing
        { textLength, true },            // exact
        { textLength + 1, true },        // includes the zero byte
        { textLength + 1000, true },     // beyond the data: only what is there is read
        { 0x7fffffffu, true },           // the largest positive field
    };

    for (const auto& c : cases)
    {
        auto block = saved;
        setLengthField (block, c.length);
        scramble();
        const auto before = snapshot();

        if (! feed (block, "length field " + juce::String::toHexString ((juce::int64) c.length)))
            return;

        if (c.restores)
        {
            EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue ("cutoff")->load(), 1234.0f) << c.length;
            EXPECT_EQ (processor.currentPresetIndex, savedIndex) << c.length;
        }
        else
        {
            EXPECT_TRUE (snapshot() == before) << "length field " << c.length << " changed the state";
        }
    }

    // Random length fields, anywhere in the 32-bit range.
    for (int iteration = 0; iteration < 40; ++iteration)
    {
        auto block = saved;
        setLengthField (block, (juce::uint32) random.nextInt64());
        if (! feed (block, "random length field " + juce::String (iteration)))
            return;
    }
}

TEST_F (StateFuzz, InjectedValuesKeepEveryParameterFiniteAndInRange)
{
    // Texts that read as no finite number: the parameter keeps its current value.
    const char* const nonFinite[] = { "nan", "NaN", "-nan", "inf", "-inf", "Infinity", "1e39", "-1e39", "1e400", "-1e999",
                                      "0x10", "", "abc", "12abc", "1.#INF" };
    // Texts that read as finite numbers, some far outside every range: JUCE clamps them.
    const char* const finite[] = { "1e30", "-1e30", "99999999999999999999", "1e-45", "-0", "4.9e-324",
                                   "  5 ", "3.4028235e38", "-3.4028235e38" };

    for (int iteration = 0; iteration < 80; ++iteration)
    {
        const auto index = random.nextInt (numHostParameters);
        const juce::String id (parameterIdStrings[index]);
        const auto injectNonFinite = iteration % 2 == 0;
        const juce::String value = injectNonFinite ? nonFinite[random.nextInt ((int) std::size (nonFinite))]
                                                   : finite[random.nextInt ((int) std::size (finite))];

        scramble();
        const auto before = processor.parameters.getRawParameterValue (id)->load();

        const auto what = id + " = \"" + value + "\"";
        if (! feed (makeBlock (withValue (id, value)), what))
            return;

        if (injectNonFinite)
        {
            EXPECT_EQ (processor.parameters.getRawParameterValue (id)->load(), before) << what;
        }

        // Every other parameter comes from the block.
        if (id != "cutoff")
        {
            EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue ("cutoff")->load(), 1234.0f) << what;
        }
    }

    // Exponents too long for JUCE's reader, which the parameter would read again: refused too.
    for (const auto* value : { "1e4005960461", "-1e-99999999999", "0e99999999999" })
    {
        scramble();
        const auto before = processor.parameters.getRawParameterValue ("drift")->load();
        if (! feed (makeBlock (withValue ("drift", value)), value))
            return;
        EXPECT_EQ (processor.parameters.getRawParameterValue ("drift")->load(), before) << value;
    }
}

TEST_F (StateFuzz, HostileDocumentsAreRefusedOrContained)
{
    struct Case
    {
        const char* what;
        std::function<juce::String()> make;
        bool refused; // refused documents change nothing
    };

    const auto deep = [] (int depth, const juce::String& tag)
    {
        juce::MemoryOutputStream text;
        text << "<Parameters>";
        for (int i = 0; i < depth; ++i)
            text << "<" << tag << ">";
        for (int i = 0; i < depth; ++i)
            text << "</" << tag.upToFirstOccurrenceOf (" ", false, false) << ">";
        text << "</Parameters>";
        return text.toString();
    };

    const Case cases[] = {
        { "deep nesting", [&] { return deep (100000, "a"); }, true },
        { "deep nesting of parameters", [&] { return deep (5000, "PARAM id=\"aether\" value=\"0.5\""); }, true },
        { "internal entity",
          [] {
              return juce::String ("<!DOCTYPE Parameters [<!ENTITY v \"0.9\">]>"
                                   "<Parameters><PARAM id=\"aether\" value=\"&v;\"/></Parameters>");
          },
          true },
        { "external entity",
          [] {
              return juce::String ("<!DOCTYPE Parameters [<!ENTITY v SYSTEM \"file:///etc/passwd\">]>"
                                   "<Parameters><PARAM id=\"aether\" value=\"&v;\"/></Parameters>");
          },
          true },
        { "entity expansion",
          [] {
              juce::String text ("<!DOCTYPE Parameters [<!ENTITY a \"1234567890\">");
              for (char c = 'b'; c <= 'k'; ++c)
                  text << "<!ENTITY " << juce::String::charToString (c) << " \""
                       << juce::String::repeatedString ("&" + juce::String::charToString ((juce::juce_wchar) (c - 1)) + ";", 10)
                       << "\">";
              return text + "]><Parameters factoryPresetIndex=\"&k;\"/>";
          },
          true },
        { "wrong root", [] { return juce::String ("<State><PARAM id=\"aether\" value=\"0.5\"/></State>"); }, true },
        { "not XML", [] { return juce::String ("Parameters aether=0.5"); }, true },
        { "unclosed attribute", [] { return juce::String ("<Parameters factoryPresetIndex=\"3/>"); }, true },
        { "many parameters",
          [] {
              juce::MemoryOutputStream text;
              text << "<Parameters>";
              for (int i = 0; i < 20000; ++i)
                  text << "<PARAM id=\"" << parameterIdStrings[i % numHostParameters] << "\" value=\"" << (i % 7) << "\"/>";
              text << "</Parameters>";
              return text.toString();
          },
          false },
        { "unknown and missing ids",
          [] {
              return juce::String ("<Parameters><PARAM id=\"nosuch\" value=\"5\"/><PARAM value=\"0.5\"/>"
                                   "<PARAM id=\"aether\"/><PARAM/><OTHER id=\"cutoff\" value=\"nan\"/></Parameters>");
          },
          false },
        { "huge attribute",
          [] {
              return "<Parameters><PARAM id=\"aether\" value=\"" + juce::String::repeatedString ("9", 200000)
                     + "\"/></Parameters>";
          },
          false },
        { "control characters and odd text",
          [] {
              return juce::String::fromUTF8 ("<Parameters factoryPresetIndex=\"\x01\x7f\xc3\xa9\">"
                                             "<PARAM id=\"cutoff\" value=\"\xe2\x80\xae""500\"/></Parameters>");
          },
          false },
    };

    for (const auto& c : cases)
    {
        scramble();
        const auto before = snapshot();
        if (! feed (makeBlock (c.make()), c.what))
            return;

        if (c.refused)
        {
            EXPECT_TRUE (snapshot() == before) << c.what << " changed the state";
        }
    }

    // A preset index that cannot be held saturates instead of wrapping.
    ASSERT_TRUE (feed (makeBlock ("<Parameters factoryPresetIndex=\"-99999999999999999999\"/>"), "huge index"));
    EXPECT_EQ (processor.currentPresetIndex, std::numeric_limits<int>::min());
    ASSERT_TRUE (feed (makeBlock ("<Parameters factoryPresetIndex=\"99999999999999999999\"/>"), "huge index"));
    EXPECT_EQ (processor.currentPresetIndex, std::numeric_limits<int>::max());
}

TEST_F (StateFuzz, MutatedDocumentsNeverLeaveAnUnsoundProcessor)
{
    // Structural damage at the text level: pieces of the document dropped, doubled, swapped
    // or replaced with markup, then wrapped as a well-formed block.
    const char* const insertions[] = { "<", ">", "\"", "/>", "</PARAM>", "<PARAM id=\"cutoff\" value=\"nan\"/>",
                                       "<!--", "-->", "<![CDATA[", "]]>", "&amp;", "&#0;", "&#xFFFFFFFF;",
                                       "<!DOCTYPE x>", "<?xml version=\"1.0\"?>", "\xc3\xa9", "\xf0\x9f\x98\x80" };

    for (int iteration = 0; iteration < 160; ++iteration)
    {
        auto text = savedText;
        const auto edits = 1 + random.nextInt (4);

        for (int e = 0; e < edits; ++e)
        {
            const auto at = random.nextInt (juce::jmax (1, text.length()));
            const auto span = 1 + random.nextInt (40);

            switch (random.nextInt (4))
            {
                case 0: text = text.substring (0, at) + text.substring (at + span); break;
                case 1: text = text.substring (0, at) + text.substring (at, at + span) + text.substring (at); break;
                case 2:
                    text = text.substring (0, at) + juce::String::fromUTF8 (insertions[random.nextInt ((int) std::size (insertions))])
                           + text.substring (at);
                    break;
                default:
                {
                    const auto other = random.nextInt (juce::jmax (1, text.length()));
                    text = text.substring (0, at) + text.substring (other, other + span) + text.substring (at + span);
                    break;
                }
            }
        }

        scramble();
        if (! feed (makeBlock (text), "mutated document " + juce::String (iteration)))
            return;
    }
}

TEST_F (StateFuzz, DamagedTextNeitherAssertsNorSpreads)
{
    // Bytes that are no UTF-8 make the block damaged: nothing changes, and nothing undecodable
    // reaches the state that is saved next.
    auto invalid = makeBlock ("<Parameters factoryPresetIndex=\"5\"><PARAM id=\"aether\" value=\"0.5\"/></Parameters>");
    auto* text = static_cast<char*> (invalid.getData()) + 8;
    text[std::strlen ("<Parameters factoryPresetIndex=\"5\"><PARAM id=\"aeth")] = (char) 0xff;

    scramble();
    EXPECT_TRUE (feedMalformed (invalid, "invalid UTF-8"));

    // Text between elements has no place in a state: it is dropped, the rest restores.
    scramble();
    ASSERT_TRUE (feed (makeBlock ("<Parameters factoryPresetIndex=\"5\">stray"
                                  "<PARAM id=\"aether\" value=\"0.5\">inner</PARAM>text</Parameters>"),
                       "text elements"));
    EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue ("aether")->load(), 0.5f);
    EXPECT_EQ (processor.currentPresetIndex, 5);
}

TEST_F (StateFuzz, ValuesOffTheGridSettleWhereTheirParametersPutThem)
{
    struct Case
    {
        const char* id;
        const char* text;
        float expected;
    };

    const Case cases[] = {
        { "reverbAmount", "0.95325510788", 0.953f }, // a step of 0.001
        { "lfo2Shape", "0.15", 0.0f },               // a choice: a whole index
        { "lfo2Shape", "2.5", 2.0f },                // JUCE rounds a half to even
        { "filter2Mode", "7", 3.0f },                // beyond the last choice
        { "chorus", "0.6", 1.0f },                   // a switch: 0 or 1
        { "reverb", "0.4", 0.0f },
        { "osc2Coarse", "-7.4", -7.0f },             // whole semitones
        { "unisonVoices", "15.5", 16.0f },
        { "attack", "1.35049", 1.35f },              // the grid counts from the range's start
        { "cutoff", "1234.5", 1235.0f },
        { "output", "0.0004", 0.0f },
        { "orvastMode", "0.5", 1.0f },
    };

    for (const auto& c : cases)
    {
        scramble();
        const auto what = juce::String (c.id) + " = " + c.text;
        if (! feed (makeBlock (withValue (c.id, c.text)), what))
            return;

        EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue (c.id)->load(), c.expected) << what;
    }

    // Any value within any parameter's range, written to eleven places.
    for (int iteration = 0; iteration < 60; ++iteration)
    {
        const juce::String id (parameterIdStrings[random.nextInt (numHostParameters)]);
        const auto& range = processor.parameters.getParameter (id)->getNormalisableRange();
        const auto plain = range.start + random.nextDouble() * (range.end - range.start);
        const auto text = juce::String (plain, 11);

        scramble();
        const auto what = id + " = " + text;
        if (! feed (makeBlock (withValue (id, text)), what))
            return;

        EXPECT_EQ (processor.parameters.getRawParameterValue (id)->load(), settled (id, (float) plain)) << what;
    }
}

TEST_F (StateFuzz, DigitsChangedAnywhereStillSaveAFixedPoint)
{
    // Values, the index and the sound's settings with digits changed: off every grid.
    for (int iteration = 0; iteration < 100; ++iteration)
    {
        auto text = savedText;
        const auto edits = 1 + random.nextInt (6);

        for (int e = 0; e < edits; ++e)
        {
            auto at = random.nextInt (text.length());
            while (at < text.length() && ! juce::CharacterFunctions::isDigit (text[at]))
                ++at;

            const auto digit = (juce::juce_wchar) ('0' + random.nextInt (10));
            if (at < text.length())
                text = text.replaceSection (at, 1, juce::String::charToString (digit));
        }

        scramble();
        if (! feed (makeBlock (text), "document with digits changed " + juce::String (iteration)))
            return;
    }
}
