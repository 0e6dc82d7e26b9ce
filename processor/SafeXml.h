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

/** True when the text declares no DOCTYPE or entity and never nests deeper than maxDepth. */
bool isAcceptable (const juce::String& text, int maxDepth = defaultMaxDepth);

/** The parsed document element, or nullptr when the text is refused or is not well-formed. */
std::unique_ptr<juce::XmlElement> parse (const juce::String& text, int maxDepth = defaultMaxDepth);

/** Reads a decimal integer as the state and preset readers need it: leading white space and
    a sign allowed, reading stops at the first non-digit, no digits give 0, and values beyond
    the 32-bit range saturate instead of overflowing. */
int parseSaturatingInt (juce::StringRef text) noexcept;
} // namespace SafeXml
