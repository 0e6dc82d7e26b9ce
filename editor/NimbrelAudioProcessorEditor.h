#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/AboutOverlay.h"
#include "editor/MacroOrb.h"
#include "editor/SmallMacroKnob.h"
#include "editor/VisionCore.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

class NimbrelAudioProcessor;

/** The plug-in window. Every child lives at fixed coordinates of a 1180 x 720 design space,
    which is shown scaled uniformly and centred in whatever size the host gives the window.
    Controls follow their host parameters through attachments; the preset bar reads and changes
    the processor's preset state only through the processor's preset operations. Opening the
    window changes nothing in the sound.

    The widgets are public so that the about overlay (and the tests) can reach them. Their
    declaration order is also their destruction order: every attachment goes before its control.
*/
class NimbrelAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    static constexpr int designWidth = 1180;
    static constexpr int designHeight = 720;
    static constexpr int numMacroKnobs = 13;
    static constexpr int numEffectToggles = 6;

    explicit NimbrelAudioProcessorEditor (NimbrelAudioProcessor& processorToEdit);
    ~NimbrelAudioProcessorEditor() override;

    /** The still picture (below), then the output control. */
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** What the window draws beneath its widgets that changes only with its size: the
        background, the body, the hairline, the preset panel and its captions. */
    void paintStillLayers (juce::Graphics& g);
    /** The output control: face, pointer, value bar, caption and readout. */
    void paintOutputControl (juce::Graphics& g);
    /** The still layers, copied from a picture of them made once per size and device scale
        (at the scale g maps the editor with). */
    void drawStillPicture (juce::Graphics& g);
    /** How many times the still picture has been made. */
    int getStillPictureCount() const { return stillPictureCount; }

    /** min (height / 720, width / 1180): the design space's scale in the window. */
    float getDesignScale() const;
    /** The design space in window coordinates: 1180 s x 720 s, centred. */
    juce::Rectangle<float> getDesignBounds() const;
    /** Scales by the design scale, then moves to the design bounds' corner. */
    juce::AffineTransform getDesignTransform() const;

    //==============================================================================
    // Preset bar
    /** Refills both boxes from the processor and selects the current preset; never loads one. */
    void refreshPresetBrowser();
    /** Loads the preset box's selected preset, if it names one of the shown category. */
    void loadSelectedPreset();
    /** Moves the preset box's selection by delta (-1 or +1), wrapping, and loads the new one. */
    void stepPreset (int delta);
    /** Shows the current preset's favourite state on the star. */
    void updateFavouriteButton();

    void onAboutButtonClick();
    void onPrevPresetButtonClick();
    void onNextPresetButtonClick();
    void onCategoryBoxChange();
    void onPresetBoxChange();
    void onFavouriteButtonClick();
    void onInspireButtonClick();
    void onEvolveButtonClick();
    void onOutputSliderValueChange();

    //==============================================================================
    // Preset file choosers
    /** What a chooser is made with and launched with. */
    struct ChooserRequest
    {
        juce::String title;
        juce::File startingLocation;
        juce::String patterns;
        int flags = 0;
    };

    /** Shows the chooser made from the request and hands its result (an empty File when it was
        cancelled) to onResult, once, on the message thread. */
    using ChooserLauncher = std::function<void (juce::FileChooser& chooser, const ChooserRequest& request,
                                                std::function<void (const juce::File&)> onResult)>;

    /** JUCE's own asynchronous launch: the platform's dialog, or JUCE's when there is none. */
    static void launchWithJuce (juce::FileChooser& chooser, const ChooserRequest& request,
                                std::function<void (const juce::File&)> onResult);

    void onSaveButtonClick();
    void onLoadButtonClick();
    void launchSaveChooser();
    void launchLoadChooser();
    void onSaveChooserResult (const juce::File& result);
    void onLoadChooserResult (const juce::File& result);

    /** The presets folder as the choosers start in it (composed, never created); without
        one, the user's home folder. */
    static juce::File getChooserFolder();
    /** The save dialog's proposal: the current preset's name as a legal file name with the
        preset extension, always directly inside the presets folder. */
    juce::File getSaveProposal() const;

    //==============================================================================
    NimbrelAudioProcessor& processorRef;

    MacroOrb fluxOrb;
    MacroOrb tideOrb;
    VisionCore visionCore;
    /** HUE, SWAY, DIVE, SPAN, AURA, MIST, HEAT, CHORUS, ENSEMBLE, DIMENSION, REVERB, SPARKLE, GLOW. */
    std::array<SmallMacroKnob, numMacroKnobs> macroKnobs;
    juce::Label titleLabel;
    juce::Label subtitleLabel;
    juce::Slider outputSlider;
    juce::TextButton aboutButton;
    juce::TextButton prevPresetButton;
    juce::TextButton nextPresetButton;
    juce::TextButton favouriteButton;
    juce::TextButton saveButton;
    juce::TextButton loadButton;
    juce::ComboBox categoryBox;
    juce::ComboBox presetBox;
    juce::TextButton inspireButton;
    juce::TextButton modeSwitchButton;
    juce::TextButton evolveButton;
    /** INFINITE, BREATHE, CHORUS, ENSEMBLE, DIMENSION, REVERB. */
    std::array<juce::TextButton, numEffectToggles> effectToggleButtons;

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    std::unique_ptr<SliderAttachment> aetherAttachment, driftAttachment, outputAttachment;
    std::vector<std::unique_ptr<SliderAttachment>> sliderAttachments;
    std::vector<std::unique_ptr<ButtonAttachment>> buttonAttachments;

    std::unique_ptr<AboutOverlay> aboutOverlay;
    std::shared_ptr<juce::FileChooser> fileChooser;

    /** Each open dialog's result callback holds its chooser through one of these. The editor
        empties them when it closes, so that no dialog outlives its window: a dialog still open
        when the plug-in's last instance goes would be torn down by JUCE's shutdown, which
        crashes the host. */
    using ChooserHold = std::shared_ptr<juce::FileChooser>;
    std::vector<std::weak_ptr<ChooserHold>> openChooserHolds;

    /** How SAVE and LOAD show their choosers; a test puts its own here to answer without a dialog. */
    ChooserLauncher chooserLauncher = launchWithJuce;

    /** The 36 children in their z-order (later ones on top), the overlay not included. */
    std::vector<juce::Component*> getLaidOutChildren();
    /** The 15 text buttons: INSPIRE, SOFT, EVOLVE, the six toggles, ABOUT, <, >, star, SAVE, LOAD. */
    std::vector<juce::TextButton*> getTextButtons();

private:
    juce::Image stillPicture;
    float stillPictureScale = 0.0f;
    int stillPictureCount = 0;

    void launchChooser (const ChooserRequest& request,
                        void (NimbrelAudioProcessorEditor::*handleResult) (const juce::File&));

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NimbrelAudioProcessorEditor)
};
