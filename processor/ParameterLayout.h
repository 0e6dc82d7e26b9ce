/*
 * Declares three helpers that each append one owned host parameter to a list from plain values,
 * and the function that builds the whole layout from them for the value tree state.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

using ParameterList = std::vector<std::unique_ptr<juce::RangedAudioParameter>>;

void addFloatParameter (ParameterList& list, const juce::String& id, const juce::String& name,
                        float minValue, float maxValue, float step, float defaultValue);
void addChoiceParameter (ParameterList& list, const juce::String& id, const juce::String& name,
                         const juce::StringArray& labels, int defaultIndex);
void addBoolParameter (ParameterList& list, const juce::String& id, const juce::String& name, bool defaultValue);

/** The 92 host parameters, in the order the host lists them. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
