/*
 * Turns a preset record into one "key value" text line per setting. The setting lines come from
 * expanding NIMBREL_PRESET_SETTINGS, and each member's type picks the formatValue overload.
 */
#include "support/PresetRecordText.h"

#include "presets/PresetKeys.h"

#include <cstdio>

namespace
{
std::string formatValue (float value)
{
    char buffer[64];
    // With nine significant digits, 0.1f prints as 0.100000001.
    std::snprintf (buffer, sizeof (buffer), "%.9g", (double) value);
    return buffer;
}

std::string formatValue (int value)
{
    return std::to_string (value);
}

std::string formatValue (bool value)
{
    return value ? "1" : "0";
}

std::string formatValue (juce::int64 value)
{
    // The cast to long long makes the std::to_string overload unambiguous whatever type
    // juce::int64 is.
    return std::to_string ((long long) value);
}
} // namespace

std::vector<std::string> describePresetRecord (const PresetRecord& record)
{
    std::vector<std::string> lines;
    lines.push_back ("name " + record.name.toStdString());
    lines.push_back ("category " + record.category.toStdString());

#define NIMBREL_DESCRIBE_SETTING(Kind, key) lines.push_back (std::string (#key " ") + formatValue (record.key));
    NIMBREL_PRESET_SETTINGS (NIMBREL_DESCRIBE_SETTING)
#undef NIMBREL_DESCRIBE_SETTING

    return lines;
}
