#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** Parsing of XML that comes from outside (saved state, preset files).

    The text is parsed in memory only, never with an input source, so nothing it names
    can be opened. Documents with a DOCTYPE or entity declaration are refused, and so is
    nesting deeper than maxDepth: the parser recurses per element, and a hostile document
    must not be able to exhaust the stack.
*/
namespace SafeXml
{
constexpr int defaultMaxDepth = 32;

/** Our documents hold at most a few hundred of each. JUCE's parser interns every element
    and attribute name in a global pool, which grows quadratically expensive with many
    distinct names, so far larger counts are refused before parsing. */
constexpr int maxElements = 2048;
constexpr int maxAttributes = 4096;

/** True when the text declares no DOCTYPE or entity, never nests deeper than maxDepth,
    stays within the element and attribute counts above, names every element and
    attribute validly and is not cut off (every tag, comment and element that is opened
    is also closed; JUCE's parser would accept some truncated documents). */
bool isAcceptable (const juce::String& text, int maxDepth = defaultMaxDepth);

/** The parsed document element, or nullptr when the text is refused or is not well-formed. */
std::unique_ptr<juce::XmlElement> parse (const juce::String& text, int maxDepth = defaultMaxDepth);

/** Reads a decimal integer as the state and preset readers need it: leading white space and
    a sign allowed, reading stops at the first non-digit, no digits give 0, and values beyond
    the 32-bit range saturate instead of overflowing. */
int parseSaturatingInt (juce::StringRef text) noexcept;

/** The same reading rules for a signed 64-bit value, saturating at its limits. */
juce::int64 parseSaturatingInt64 (juce::StringRef text) noexcept;

/** JUCE's reading of a decimal number (CharacterFunctions::readDoubleValue: white space, sign,
    digits with one point, exponent; text moves past what was read), without its one fault on
    outside text: an exponent of more than eight digits overflows JUCE's int. Such an exponent
    gives the infinity or the zero it stands for, as JUCE gives it for a merely large one, and
    sets overlongExponent when that is given. */
double readDoubleValue (juce::String::CharPointerType& text, bool* overlongExponent = nullptr) noexcept;
} // namespace SafeXml
