/*
 * Screens XML text before it reaches the parser. isAcceptable makes a single pass over the
 * characters: it skips processing instructions, comments and CDATA, refuses any other "<!"
 * declaration, and counts open elements against maxDepth. parse hands the text to
 * juce::XmlDocument only after it passes this check. parseSaturatingInt is a separate decimal
 * reader whose result is clamped to the int range.
 */
#include "processor/SafeXml.h"

#include <limits>

namespace SafeXml
{
bool isAcceptable (const juce::String& text, int maxDepth)
{
    auto p = text.getCharPointer();
    int depth = 0;

    // Moves p just past the next occurrence of terminator, or to the end of the text when there is
    // none.
    auto skipPast = [&p] (const char* terminator) {
        const auto length = (int) std::strlen (terminator);
        while (! p.isEmpty())
        {
            if (p.compareUpTo (juce::CharPointer_ASCII (terminator), length) == 0)
            {
                p += length;
                return;
            }
            ++p;
        }
    };

    while (! p.isEmpty())
    {
        if (*p != '<')
        {
            ++p;
            continue;
        }

        ++p;

        if (*p == '?')
        {
            skipPast ("?>");
        }
        else if (p.compareUpTo (juce::CharPointer_ASCII ("!--"), 3) == 0)
        {
            skipPast ("-->");
        }
        else if (p.compareUpTo (juce::CharPointer_ASCII ("![CDATA["), 8) == 0)
        {
            skipPast ("]]>");
        }
        else if (*p == '!')
        {
            return false; // DOCTYPE, ENTITY or another declaration
        }
        else if (*p == '/')
        {
            --depth;
            skipPast (">");
        }
        else
        {
            if (++depth > maxDepth)
                return false;

            // quote makes a '>' inside an attribute value not end the tag. previous catches "/>",
            // so a self-closing element leaves depth where it was: "<a><b/></a>" peaks at depth 2
            // and ends at 0.
            juce::juce_wchar quote = 0, previous = 0;
            while (! p.isEmpty())
            {
                const auto c = *p;
                ++p;

                if (quote != 0)
                {
                    if (c == quote)
                        quote = 0;
                }
                else if (c == '"' || c == '\'')
                {
                    quote = c;
                }
                else if (c == '>')
                {
                    if (previous == '/')
                        --depth;
                    break;
                }

                previous = c;
            }
        }
    }

    return true;
}

std::unique_ptr<juce::XmlElement> parse (const juce::String& text, int maxDepth)
{
    if (! isAcceptable (text, maxDepth))
        return nullptr;

    juce::XmlDocument document (text);
    return document.getDocumentElement();
}

int parseSaturatingInt (juce::StringRef text) noexcept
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

    juce::int64 value = 0;
    // The limit is INT_MAX + 1, so "-2147483648" still reaches INT_MIN exactly. Capping at every
    // digit keeps the int64 from ever overflowing.
    constexpr juce::int64 limit = (juce::int64) std::numeric_limits<int>::max() + 1;

    while (p.isDigit())
    {
        value = value * 10 + (*p - '0');
        if (value > limit)
            value = limit;
        ++p;
    }

    if (negative)
        value = -value;

    // Clamps the one positive value that can exceed the range, INT_MAX + 1, down to INT_MAX.
    return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(),
                               (juce::int64) std::numeric_limits<int>::max(), value);
}
} // namespace SafeXml
