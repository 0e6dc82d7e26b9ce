/*
 * Screens XML text from outside in one pass before JUCE's parser sees it, and reads numbers from
 * such text without overflowing. isAcceptable walks the characters, tracking nesting depth and
 * element and attribute counts. It skips processing instructions, comments and CDATA sections, and
 * refuses any other "<!" declaration. parse runs that screen first and builds the element tree
 * only when it passes. The integer readers build an unsigned magnitude that saturates, and
 * readDoubleValue checks the exponent's length before handing the text to JUCE's reader.
 */
#include "presets/SafeXml.h"

#include <limits>

namespace SafeXml
{
namespace
{
bool isXmlSpace (juce::juce_wchar c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

/** Reads a name up to the first character that cannot follow it in a tag and tells
    whether it is a valid XML name (JUCE asserts on invalid ones). */
bool readName (juce::String::CharPointerType& p)
{
    // Stops at white space, '=', '/', '>' or the end. An empty run, as in "<>" or "< x", is
    // refused before the name is checked.
    const auto start = p;
    while (! p.isEmpty() && ! isXmlSpace (*p) && *p != '=' && *p != '/' && *p != '>')
        ++p;

    return p != start && juce::XmlElement::isValidXmlName (juce::String (start, p));
}
} // namespace

bool isAcceptable (const juce::String& text, int maxDepth)
{
    auto p = text.getCharPointer();
    int depth = 0, elements = 0, attributes = 0;

    // False when the text ends before the terminator: a cut-off document.
    auto skipPast = [&p] (const char* terminator) {
        const auto length = (int) std::strlen (terminator);
        while (! p.isEmpty())
        {
            if (p.compareUpTo (juce::CharPointer_ASCII (terminator), length) == 0)
            {
                p += length;
                return true;
            }
            ++p;
        }
        return false;
    };

    auto skipSpace = [&p] {
        while (isXmlSpace (*p))
            ++p;
    };

    // After the '<' of a start tag: its name, then name="value" pairs up to '>' or "/>".
    auto readStartTag = [&] {
        // Counts are checked before the name, so an oversized document is refused at its first
        // excess element. The depth taken here is given back by "/>" or by a closing tag.
        if (++depth > maxDepth || ++elements > maxElements || ! readName (p))
            return false;

        for (;;)
        {
            // An attribute must follow white space. In "<a b='1'c='2'>" the second pair follows
            // the quote directly, so spaced is false and the tag is refused.
            const bool spaced = isXmlSpace (*p);
            skipSpace();

            if (*p == '>')
            {
                ++p;
                return true;
            }

            if (*p == '/' && p[1] == '>')
            {
                p += 2;
                --depth;
                return true;
            }

            if (! spaced || ++attributes > maxAttributes || ! readName (p))
                return false;

            skipSpace();
            if (*p != '=')
                return false;
            ++p;
            skipSpace();

            const auto quote = *p;
            if (quote != '"' && quote != '\'')
                return false;
            ++p;

            // The value runs to the next quote of the same kind, so '>' or '<' inside it is
            // skipped rather than read as markup. A value that never closes counts as a cut-off
            // document.
            while (! p.isEmpty() && *p != quote)
                ++p;

            if (p.isEmpty())
                return false;
            ++p;
        }
    };

    while (! p.isEmpty())
    {
        // Text between tags is not inspected; only '<' starts anything.
        if (*p != '<')
        {
            ++p;
            continue;
        }

        ++p;

        if (*p == '?')
        {
            if (! skipPast ("?>"))
                return false;
        }
        else if (p.compareUpTo (juce::CharPointer_ASCII ("!--"), 3) == 0)
        {
            if (! skipPast ("-->"))
                return false;
        }
        else if (p.compareUpTo (juce::CharPointer_ASCII ("![CDATA["), 8) == 0)
        {
            if (! skipPast ("]]>"))
                return false;
        }
        else if (*p == '!')
        {
            return false; // DOCTYPE, ENTITY or another declaration
        }
        else if (*p == '/')
        {
            // Only the depth is tracked here; the closing tag's name is skipped up to its '>'.
            --depth;
            if (! skipPast (">"))
                return false;
        }
        else if (! readStartTag())
        {
            return false;
        }
    }

    // Every element that was opened must have been closed.
    return depth <= 0;
}

std::unique_ptr<juce::XmlElement> parse (const juce::String& text, int maxDepth)
{
    if (! isAcceptable (text, maxDepth))
        return nullptr;

    juce::XmlDocument document (text);
    return document.getDocumentElement();
}

juce::int64 parseSaturatingInt64 (juce::StringRef text) noexcept
{
    auto p = text.text;
    while (p.isWhitespace())
        ++p;

    bool negative = false;
    if (*p == '-' || *p == '+')
    {
        negative = (*p == '-');
        ++p;
    }

    // Accumulated as a magnitude that stops one past the largest value, so that the
    // most negative value is still reachable and nothing overflows.
    using Magnitude = juce::uint64;
    // This is 2^63, one past the largest int64.
    constexpr auto maxMagnitude = (Magnitude) std::numeric_limits<juce::int64>::max() + 1;
    Magnitude magnitude = 0;

    while (p.isDigit())
    {
        const auto digit = (Magnitude) (*p - '0');
        // For example, with magnitude 922337203685477580 and digit 8, (2^63 - 8) / 10 equals
        // magnitude, so the result is exactly 2^63. Any further digit keeps it there.
        magnitude = magnitude > (maxMagnitude - digit) / 10 ? maxMagnitude : magnitude * 10 + digit;
        ++p;
    }

    // For "-9223372036854775808" the magnitude is exactly 2^63 and gives the minimum. The same
    // digits without a sign saturate to the maximum.
    if (negative)
        return magnitude >= maxMagnitude ? std::numeric_limits<juce::int64>::min()
                                         : -(juce::int64) magnitude;

    return magnitude >= maxMagnitude ? std::numeric_limits<juce::int64>::max() : (juce::int64) magnitude;
}

double readDoubleValue (juce::String::CharPointerType& text, bool* overlongExponent) noexcept
{
    if (overlongExponent != nullptr)
        *overlongExponent = false;

    // The same steps as JUCE's reader, up to the exponent's digits.
    auto p = text.findEndOfWhitespace();
    // The sign is kept so that an overlong exponent's infinity or zero carries it.
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;

    bool digits = false, point = false;
    // Digits and at most one point are accepted in any order, as in ".5" or "5.". An exponent is
    // looked for only after at least one digit.
    for (;; ++p)
    {
        if (p.isDigit())
            digits = true;
        else if (*p == '.' && ! point)
            point = true;
        else
            break;
    }

    if (digits && (*p == 'e' || *p == 'E'))
    {
        ++p;
        const bool negativeExponent = *p == '-';
        if (*p == '-' || *p == '+')
            ++p;

        // Leading zeros are not counted, so "1e0000000005" has one exponent digit and goes on to
        // JUCE's reader.
        while (*p == '0')
            ++p;

        auto exponentDigits = 0;
        for (; p.isDigit(); ++p)
            ++exponentDigits;

        // For example, "1e123456789" has nine digits: text moves past them and +infinity is
        // returned, while "-2e-123456789" gives -0.0.
        if (exponentDigits > 8)
        {
            if (overlongExponent != nullptr)
                *overlongExponent = true;

            text = p;
            const auto magnitude = negativeExponent ? 0.0 : std::numeric_limits<double>::infinity();
            return negative ? -magnitude : magnitude;
        }
    }

    // The untouched text pointer is passed, so JUCE reads from the start again and moves text
    // itself.
    return juce::CharacterFunctions::readDoubleValue (text);
}

int parseSaturatingInt (juce::StringRef text) noexcept
{
    // The 64-bit result is clamped, so "3000000000" gives 2147483647.
    return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(),
                               (juce::int64) std::numeric_limits<int>::max(), parseSaturatingInt64 (text));
}
} // namespace SafeXml
