#pragma once

#include "presets/PresetKeys.h"
#include "engine/PresetRecord.h"

#include <optional>

/** A record's setting by key, as a double (bools as 0 or 1), or nothing for an unknown key. */
inline std::optional<double> getSettingByKey (const PresetRecord& record, const juce::String& key)
{
#define NIMBREL_READ_SETTING(Kind, member) \
    if (key == #member)                    \
        return static_cast<double> (record.member);
    NIMBREL_PRESET_SETTINGS (NIMBREL_READ_SETTING)
#undef NIMBREL_READ_SETTING
    return std::nullopt;
}

/** The 118 preset keys in record order. */
inline juce::StringArray getAllPresetKeys()
{
    juce::StringArray keys;
#define NIMBREL_ADD_KEY(Kind, member) keys.add (#member);
    NIMBREL_PRESET_SETTINGS (NIMBREL_ADD_KEY)
#undef NIMBREL_ADD_KEY
    return keys;
}
