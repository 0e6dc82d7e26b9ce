/*
 * Builds the plugin editor: two orbs, the visualiser, a set of small macro knobs, effect toggles,
 * mode and action buttons, a preset bar and an invisible output slider. Attachments bind the
 * sliders and toggles to processor parameters. resized places every laid-out child in fixed design
 * coordinates, then gives each the same scale-and-centre transform from getDesignTransform, so the
 * layout scales with the window at a fixed aspect ratio. getLaidOutChildren and getTextButtons are
 * shared lists that the constructor, resized and the destructor all walk, so a new widget must be
 * added to them to be shown, transformed or have its look-and-feel cleared. The constructor
 * configures widgets, adds children, sets cached images, creates the overlay, and creates
 * attachments last.
 */
#include "editor/NimbrelAudioProcessorEditor.h"

#include "editor/AetherLookAndFeels.h"
#include "editor/JuceVersionCompat.h"
#include "editor/StillChildImage.h"
#include "editor/VisualiserFrameImage.h"
#include "processor/NimbrelAudioProcessor.h"

namespace
{
// One macro knob's label, ARGB colour and parameter ID; entry i is used for macroKnobs[i] and its
// slider attachment.
struct KnobSpec
{
    const char* name;
    juce::uint32 colour;
    const char* parameterId;
};

// In the order of NimbrelAudioProcessorEditor::macroKnobs.
constexpr KnobSpec knobSpecs[NimbrelAudioProcessorEditor::numMacroKnobs] = {
    {"HUE", 0xff50aaf5, "tone"},
    {"SWAY", 0xff36cdbe, "motion"},
    {"DIVE", 0xff28d2ff, "depth"},
    {"SPAN", 0xff1ee6dc, "width"},
    {"AURA", 0xff3ae2c4, "space"},
    {"MIST", 0xff56d0ff, "air"},
    {"HEAT", 0xff6ee0a0, "warmth"},
    {"CHORUS", 0xff48b2ff, "chorusAmount"},
    {"ENSEMBLE", 0xff58dac4, "ensembleAmount"},
    {"DIMENSION", 0xff46d6ff, "dimensionAmount"},
    {"REVERB", 0xff3ad2eb, "reverbAmount"},
    {"SPARKLE", 0xff94ec84, "sparkleAmount"},
    {"GLOW", 0xffb4ebff, "glowAmount"},
};

// In the order of NimbrelAudioProcessorEditor::effectToggleButtons.
constexpr const char* effectToggleTexts[NimbrelAudioProcessorEditor::numEffectToggles] = {
    "INFINITE", "BREATHE", "CHORUS", "ENSEMBLE", "DIMENSION", "REVERB"};
// Parameter IDs in the same order as the texts, so index i names toggle i and its attachment.
constexpr const char* effectToggleParameterIds[NimbrelAudioProcessorEditor::numEffectToggles] = {
    "infinite", "breathe", "chorus", "ensemble", "dimension", "reverb"};

// These values index effectToggleButtons and both toggle arrays, so their order must match those
// arrays.
enum EffectToggle
{
    infiniteToggle,
    breatheToggle,
    chorusToggle,
    ensembleToggle,
    dimensionToggle,
    reverbToggle
};

SmallMacroKnob makeKnob (int index)
{
    // index must be below numMacroKnobs; nothing here checks it.
    return SmallMacroKnob (knobSpecs[index].name, juce::Colour (knobSpecs[index].colour));
}

/** Capitals, one space between letters and three between words. */
juce::String letterSpaced (const juce::String& text)
{
    juce::StringArray words;
    // Splits on single spaces; removeEmptyStrings drops the empty tokens that runs of spaces
    // leave. "Soft glow" becomes "S O F T   G L O W".
    words.addTokens (text.toUpperCase(), " ", {});
    words.removeEmptyStrings();

    juce::StringArray spacedWords;
    for (const auto& word : words)
    {
        juce::StringArray letters;
        for (auto character : word)
            letters.add (juce::String::charToString (character));
        spacedWords.add (letters.joinIntoString (" "));
    }
    return spacedWords.joinIntoString ("   ");
}

void makeInvisibleRotary (juce::Slider& slider)
{
    // The slider keeps its normal drag behaviour but draws nothing visible.
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    for (auto id : {juce::Slider::rotarySliderFillColourId, juce::Slider::rotarySliderOutlineColourId,
                    juce::Slider::thumbColourId})
        slider.setColour (id, juce::Colours::transparentBlack);
}

/** Stacks up to five 25-high buttons in a column at x0 + 4, w - 8 wide; the last two may take
    half that width. */
void layoutButtonColumn (int x0, int w, int y0, juce::Button* first, juce::Button& second, juce::Button& third,
                         juce::Button& fourth, juce::Button& fifth, bool lastTwoAtHalfWidth)
{
    const auto x = x0 + 4;
    const auto width = w - 8;
    // Integer halving: a 192-wide column gives 184, and the last two buttons get 92 at the same x.
    const auto lastWidth = lastTwoAtHalfWidth ? width / 2 : width;

    // Rows are 33 apart (25 high plus an 8 gap); the optional first button sits above y0, at y0 -
    // 28.
    if (first != nullptr)
        first->setBounds (x, y0 - 28, width, 25);
    second.setBounds (x, y0 + 6, width, 25);
    third.setBounds (x, y0 + 39, width, 25);
    fourth.setBounds (x, y0 + 72, lastWidth, 25);
    fifth.setBounds (x, y0 + 105, lastWidth, 25);
}
} // namespace

NimbrelAudioProcessorEditor::NimbrelAudioProcessorEditor (NimbrelAudioProcessor& processorToEdit)
    : AudioProcessorEditor (processorToEdit), processorRef (processorToEdit),
      fluxOrb ("FLUX", juce::Colour (0xff46dccd)), tideOrb ("TIDE", juce::Colour (0xff50b4ff)),
      visionCore (processorToEdit), macroKnobs{makeKnob (0),  makeKnob (1),  makeKnob (2), makeKnob (3), makeKnob (4),
                                               makeKnob (5),  makeKnob (6),  makeKnob (7), makeKnob (8), makeKnob (9),
                                               makeKnob (10), makeKnob (11), makeKnob (12)}
{
    // setSize runs resized before aboutOverlay exists, which is why resized checks it for null.
    setSize (designWidth, designHeight);
    setResizable (true, true);
    setResizeLimits (885, 540, 2360, 1440);
    // With the aspect fixed to the design's, getDesignBounds fills the window, leaving margins
    // only from integer rounding.
    getConstrainer()->setFixedAspectRatio ((double) designWidth / (double) designHeight);

    titleLabel.setText ("Nimbrel", juce::dontSendNotification);
    titleLabel.setJustificationType (juce::Justification::centred);
    titleLabel.setColour (juce::Label::textColourId, juce::Colours::white.withAlpha (0.92f));
    titleLabel.setFont (juceCompat::fontOfHeight (21.0f));

    // The subtitle is the overlay's tagline, upper-cased and letter-spaced.
    subtitleLabel.setText (letterSpaced (AboutOverlay::tagline), juce::dontSendNotification);
    subtitleLabel.setJustificationType (juce::Justification::centred);
    subtitleLabel.setColour (juce::Label::textColourId, juce::Colours::white.withAlpha (0.52f));
    subtitleLabel.setFont (juceCompat::fontOfHeight (11.0f));

    // The title lies over the lower part of the second knob row: neither label may take the
    // mouse from the knobs below it.
    titleLabel.setInterceptsMouseClicks (false, false);
    subtitleLabel.setInterceptsMouseClicks (false, false);

    inspireButton.setButtonText ("INSPIRE");
    modeSwitchButton.setButtonText ("SOFT");
    evolveButton.setButtonText ("EVOLVE");
    for (int i = 0; i < numEffectToggles; ++i)
        effectToggleButtons[(size_t) i].setButtonText (effectToggleTexts[i]);
    aboutButton.setButtonText ("ABOUT");
    prevPresetButton.setButtonText ("<");
    nextPresetButton.setButtonText (">");
    favouriteButton.setButtonText (juce::String::charToString (0x2606)); // white star
    saveButton.setButtonText ("SAVE");
    loadButton.setButtonText ("LOAD");

    // Shared look-and-feel, cleared again in the destructor.
    for (auto* button : getTextButtons())
        button->setLookAndFeel (&aetherButtonLookAndFeel());

    modeSwitchButton.setComponentID ("mode-switch");
    // The mode switch latches on click; its state is bound below to the orvastMode parameter.
    modeSwitchButton.setClickingTogglesState (true);
    inspireButton.setComponentID ("primary-action");
    evolveButton.setComponentID ("secondary-action");
    // All six toggles get the same ID and latch, whatever order this list takes.
    for (auto toggle : {chorusToggle, ensembleToggle, dimensionToggle, reverbToggle, infiniteToggle, breatheToggle})
    {
        effectToggleButtons[(size_t) toggle].setComponentID ("effect-toggle");
        effectToggleButtons[(size_t) toggle].setClickingTogglesState (true);
    }

    makeInvisibleRotary (outputSlider);
    outputSlider.setRange (0.0, 1.0, 0.001);
    // Silently, as the knobs do: the attachment gives it the parameter's value.
    outputSlider.setValue (28.0 / 39.0, juce::dontSendNotification);

    // Only the output slider and the two orbs repaint on value changes; the knobs handle their
    // own.
    outputSlider.onValueChange = [this] { onOutputSliderValueChange(); };
    aboutButton.onClick = [this] { onAboutButtonClick(); };
    prevPresetButton.onClick = [this] { onPrevPresetButtonClick(); };
    nextPresetButton.onClick = [this] { onNextPresetButtonClick(); };
    categoryBox.onChange = [this] { onCategoryBoxChange(); };
    presetBox.onChange = [this] { onPresetBoxChange(); };
    favouriteButton.onClick = [this] { onFavouriteButtonClick(); };
    saveButton.onClick = [this] { onSaveButtonClick(); };
    loadButton.onClick = [this] { onLoadButtonClick(); };

    // Both preset boxes get the same transparent style and shared combo look-and-feel, cleared in
    // the destructor.
    for (auto* box : {&categoryBox, &presetBox})
    {
        box->setColour (juce::ComboBox::backgroundColourId, juce::Colours::transparentBlack);
        box->setColour (juce::ComboBox::outlineColourId, juce::Colours::white.withAlpha (0.1f));
        box->setColour (juce::ComboBox::textColourId, juce::Colours::white.withAlpha (0.78f));
        box->setColour (juce::ComboBox::arrowColourId, juce::Colours::white.withAlpha (0.62f));
        box->setJustificationType (juce::Justification::centred);
        box->setLookAndFeel (&aetherComboLookAndFeel());
    }

    inspireButton.onClick = [this] { onInspireButtonClick(); };
    evolveButton.onClick = [this] { onEvolveButtonClick(); };

    // Added in list order, so later children sit on top: the labels lie above the knobs, and the
    // toggles are topmost among the laid-out children.
    for (auto* child : getLaidOutChildren())
        addAndMakeVisible (child);

    // The background covers every pixel, so nothing behind the editor need be painted. The
    // orbs, which the visualiser overlaps, keep a picture of themselves over the background, so
    // that its frames copy them rather than paint them again; the visualiser draws each frame
    // into a picture of its own over what lies beneath (each component owns its picture).
    setOpaque (true);
    for (auto* orb : {&fluxOrb, &tideOrb})
        orb->setCachedComponentImage (new StillChildImage (*orb, *this));
    visionCore.setCachedComponentImage (new VisualiserFrameImage (visionCore, *this));

    // Added after every other child, so it covers them all; it stays hidden until ABOUT is
    // clicked.
    aboutOverlay = std::make_unique<AboutOverlay> (*this);
    addAndMakeVisible (*aboutOverlay);
    aboutOverlay->setVisible (false);
    aboutOverlay->setBounds (getLocalBounds()); // resized has run already, before it existed

    auto& state = processorRef.parameters;
    // Attachments come last, after every widget is configured, so the parameter values they bring
    // replace the placeholder values set above.
    aetherAttachment = std::make_unique<SliderAttachment> (state, "aether", fluxOrb.slider);
    driftAttachment = std::make_unique<SliderAttachment> (state, "drift", tideOrb.slider);
    outputAttachment = std::make_unique<SliderAttachment> (state, "output", outputSlider);
    for (int i = 0; i < numMacroKnobs; ++i)
        sliderAttachments.push_back (
            std::make_unique<SliderAttachment> (state, knobSpecs[i].parameterId, macroKnobs[(size_t) i].slider));
    for (int i = 0; i < numEffectToggles; ++i)
        buttonAttachments.push_back (
            std::make_unique<ButtonAttachment> (state, effectToggleParameterIds[i], effectToggleButtons[(size_t) i]));
    // The mode switch's attachment follows the six toggle attachments, at index numEffectToggles.
    buttonAttachments.push_back (std::make_unique<ButtonAttachment> (state, "orvastMode", modeSwitchButton));

    // Runs once widgets and attachments exist.
    refreshPresetBrowser();
}

NimbrelAudioProcessorEditor::~NimbrelAudioProcessorEditor()
{
    // The look-and-feels are shared by every editor and outlive this one: no widget may still
    // point at them once it is gone.
    for (auto* button : getTextButtons())
        button->setLookAndFeel (nullptr);
    categoryBox.setLookAndFeel (nullptr);
    presetBox.setLookAndFeel (nullptr);

    // Dialogs still open close with the window; a late answer would be ignored anyway.
    for (auto& weakHold : openChooserHolds)
        if (auto hold = weakHold.lock())
            hold->reset();
}

// Every child that resized places and transforms, in z-order; the about overlay is left out, so it
// keeps unscaled window bounds.
std::vector<juce::Component*> NimbrelAudioProcessorEditor::getLaidOutChildren()
{
    std::vector<juce::Component*> children{&fluxOrb, &tideOrb, &visionCore};
    for (auto& knob : macroKnobs)
        children.push_back (&knob);
    for (juce::Component* child : std::initializer_list<juce::Component*>{
             &titleLabel, &subtitleLabel, &outputSlider, &aboutButton, &prevPresetButton, &nextPresetButton,
             &favouriteButton, &saveButton, &loadButton, &categoryBox, &presetBox, &inspireButton, &modeSwitchButton,
             &evolveButton})
        children.push_back (child);
    for (auto& toggle : effectToggleButtons)
        children.push_back (&toggle);
    return children;
}

// Every text button that takes the shared button look-and-feel; the combo boxes are handled apart.
std::vector<juce::TextButton*> NimbrelAudioProcessorEditor::getTextButtons()
{
    std::vector<juce::TextButton*> buttons{&inspireButton, &modeSwitchButton, &evolveButton};
    for (auto& toggle : effectToggleButtons)
        buttons.push_back (&toggle);
    for (auto* button :
         {&aboutButton, &prevPresetButton, &nextPresetButton, &favouriteButton, &saveButton, &loadButton})
        buttons.push_back (button);
    return buttons;
}

//==============================================================================
float NimbrelAudioProcessorEditor::getDesignScale() const
{
    // The smaller of the two ratios, so the whole design fits: a window 2× the design height but
    // 1.5× its width gives 1.5.
    return juce::jmin ((float) getHeight() / (float) designHeight, (float) getWidth() / (float) designWidth);
}

juce::Rectangle<float> NimbrelAudioProcessorEditor::getDesignBounds() const
{
    const auto scale = getDesignScale();
    const auto width = (float) designWidth * scale;
    const auto height = (float) designHeight * scale;
    // The scaled design, centred; the spare space goes equally to both sides of the axis that is
    // too large.
    return {(float) getWidth() / 2.0f - width / 2.0f, (float) getHeight() / 2.0f - height / 2.0f, width, height};
}

juce::AffineTransform NimbrelAudioProcessorEditor::getDesignTransform() const
{
    const auto scale = getDesignScale();
    const auto bounds = getDesignBounds();
    // Scale first, then translate: the design point (x, y) lands at (x·s + bx, y·s + by).
    return juce::AffineTransform::scale (scale).translated (bounds.getX(), bounds.getY());
}

void NimbrelAudioProcessorEditor::resized()
{
    aboutButton.setBounds (1074, 50, 76, 25);
    // The visualiser spans x 450..730, overlapping both orbs (18..468 and 712..1162).
    visionCore.setBounds (juce::Rectangle<int> (280, 320).withCentre ({590, 190}));
    fluxOrb.setBounds (18, 55, 450, 390);
    tideOrb.setBounds (712, 55, 450, 390);

    // Bands from the top, inside margins of 24: the orbs' band, the knob band, then what is left.
    constexpr int margin = 24;
    constexpr int topMargin = margin;
    // So knobBandTop = 24 + round(0.58 × (designHeight - 48)), and the knob band is at most 148
    // high.
    auto remaining = designHeight - 2 * margin;
    const auto topBand = juceCompat::roundHalfAwayFromZero ((float) remaining * 0.58f);
    remaining -= topBand;
    const auto knobBandTop = topMargin + topBand;
    const auto knobBand = juce::jmin (148, remaining);
    remaining -= knobBand;
    const auto knobBandBottom = knobBandTop + knobBand;

    // Row 1 rises towards the middle like an arch.
    constexpr int row1Arch[] = {16, 6, -4, -12, -4, 6, 16};
    // Knobs 0..6, 98 apart from x = 256; the offsets push the ends down and lift the middle knob
    // 12 above the band top.
    for (int i = 0; i < 7; ++i)
        macroKnobs[(size_t) i].setBounds (256 + 98 * i, knobBandTop + row1Arch[i], 80, 100);

    // Row 2 sits between the row-1 slots: GLOW, CHORUS, ENSEMBLE, DIMENSION, REVERB, SPARKLE.
    constexpr int row2Knobs[] = {12, 7, 8, 9, 10, 11};
    // Each row-2 centre lies midway between two row-1 centres: 256 + 40 + 49 = 345.
    constexpr int row2CentreOffsets[] = {141, 135, 127, 127, 135, 141};
    for (int i = 0; i < 6; ++i)
        macroKnobs[(size_t) row2Knobs[i]].setBounds (
            juce::Rectangle<int> (72, 82).withCentre ({345 + 98 * i, knobBandTop + row2CentreOffsets[i]}));

    auto& infinite = effectToggleButtons[infiniteToggle];
    auto& breathe = effectToggleButtons[breatheToggle];
    // Left column: the mode switch above the band bottom, then INSPIRE, EVOLVE, INFINITE and
    // BREATHE, the last two 92 wide. The right column holds the other four toggles at full width.
    layoutButtonColumn (38, 192, knobBandBottom, &modeSwitchButton, inspireButton, evolveButton, infinite, breathe,
                        true);
    layoutButtonColumn (950, 192, knobBandBottom, nullptr, effectToggleButtons[chorusToggle],
                        effectToggleButtons[ensembleToggle], effectToggleButtons[dimensionToggle],
                        effectToggleButtons[reverbToggle], false);

    auto y = knobBandBottom;
    // Each height is capped by what is left, so remaining never drops below zero and the labels
    // shrink to nothing rather than run past the design's bottom margin.
    const auto gap = juce::jmin (10, remaining);
    y += gap;
    remaining -= gap;
    const auto titleHeight = juce::jmin (44, remaining);
    titleLabel.setBounds (244, y, 692, titleHeight);
    y += titleHeight;
    remaining -= titleHeight;
    const auto subtitleHeight = juce::jmin (18, remaining);
    subtitleLabel.setBounds (244, y, 692, subtitleHeight);

    // The preset bar, on a line 34 below the subtitle, around x = 462.
    const auto barLine = subtitleLabel.getBottom() + 34;
    constexpr int barCentre = 462;
    // Buttons are 30 high, centred on the bar line; boxes are 20 high, from 5 above the line to 15
    // below it.
    const auto placeButton = [barLine] (juce::Component& c, int offset, int width)
    { c.setBounds (barCentre + offset, barLine - 15, width, 30); };
    const auto placeBox = [barLine] (juce::Component& c, int offset, int width)
    { c.setBounds (barCentre + offset, barLine - 5, width, 20); };
    // From left to right the bar spans x 185 (prev) to 733 (load); the output slider is centred at
    // 810.
    placeButton (prevPresetButton, -277, 30);
    placeButton (nextPresetButton, -237, 30);
    placeBox (categoryBox, -194, 108);
    placeBox (presetBox, -76, 200);
    placeButton (favouriteButton, 133, 26);
    placeButton (saveButton, 167, 48);
    placeButton (loadButton, 223, 48);
    outputSlider.setBounds (juce::Rectangle<int> (52, 52).withCentre ({barCentre + 348, barLine}));

    const auto transform = getDesignTransform();
    // All children share one transform, so their design-space bounds scale together.
    for (auto* child : getLaidOutChildren())
        child->setTransform (transform);
    stillPicture = {}; // made again at the new size when next painted

    // resized first runs during setSize in the constructor, before the overlay is created.
    if (aboutOverlay != nullptr)
        aboutOverlay->setBounds (0, 0, getWidth(), getHeight());
}

//==============================================================================
void NimbrelAudioProcessorEditor::onAboutButtonClick()
{
    if (aboutOverlay == nullptr)
        return;

    // The bounds are set again on opening, so the overlay matches the current window;
    // toFront(true) also gives it focus.
    aboutOverlay->setBounds (0, 0, getWidth(), getHeight());
    aboutOverlay->setVisible (true);
    aboutOverlay->toFront (true);
}

void NimbrelAudioProcessorEditor::onOutputSliderValueChange()
{
    // The slider draws nothing itself: the whole output control is the editor's painting.
    repaint();
}
