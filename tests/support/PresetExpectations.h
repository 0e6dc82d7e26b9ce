#pragma once

#include <gtest/gtest.h>

#include "processor/NimbrelAudioProcessor.h"

/** What a record's setting becomes once it has passed through its host parameter:
    snapped to the step grid and limited to the range. Settings without a parameter
    pass unchanged. */
float settingAfterParameter (const NimbrelAudioProcessor& processor, const char* key, float value);
int settingAfterParameter (const NimbrelAudioProcessor& processor, const char* key, int value);
bool settingAfterParameter (const NimbrelAudioProcessor& processor, const char* key, bool value);
juce::int64 settingAfterParameter (const NimbrelAudioProcessor& processor, const char* key, juce::int64 value);

/** Expects every setting of actual to equal the source record's setting as its host
    parameter would hold it (name and category are not compared). */
void expectSettingsAfterParameters (const NimbrelAudioProcessor& processor,
                                    const PresetRecord& source,
                                    const PresetRecord& actual);

/** Expects each of the 90 host parameters that are settings to hold the source record's
    value as snapped and limited by that parameter. */
void expectParametersHold (const NimbrelAudioProcessor& processor, const PresetRecord& source);

/** The 90 parameter ids a preset sets, in the order it sets them. */
extern const std::vector<juce::String> presetParameterOrder;

/** The names of the library's user presets, sorted. */
juce::StringArray sortedUserPresetNames (const PresetLibrary& library);
