/*
 * Checks the plugin editor's window, covering child layout, scaling, parameter bindings, widget
 * styling and mouse handling, against fixed tables in a 1180 by 720 design space. Each test builds
 * an EditorFixture, which gives the processor a temporary HOME and opens its editor the way a host
 * wrapper does. childrenByName maps the layout table's names onto the editor's members, so a table
 * row can be looked up as a live component. allParameterValues snapshots every normalised
 * parameter value, so a test can show that only the intended parameter moved. The last test hands
 * lifetime checks to a separate probe process.
 */
#include <gtest/gtest.h>

#include "editor/AetherLookAndFeels.h"
#include "editor/NimbrelAudioProcessorEditor.h"
#include "processor/NimbrelAudioProcessor.h"
#include "support/MouseDriver.h"
#include "support/ParameterTestState.h"
#include "support/ProbeProcess.h"
#include "support/TestHome.h"

#include <map>
#include <memory>

namespace
{
/** Every child of the window with its bounds in the design space. */
struct ChildBounds
{
    // Name that childrenByName must return for this row; the two tables are joined on this string.
    const char* child;
    // Bounds in design units, which the editor keeps unchanged at every window size.
    int x, y, width, height;
};

// Rows overlap on purpose: the second-row knobs cover the first row's lower corners, and the title
// covers the second row. The drag test depends on this.
constexpr ChildBounds layoutTable[] = {
    {"ABOUT", 1074, 50, 76, 25},
    {"visionCore", 450, 30, 280, 320},
    {"FLUX", 18, 55, 450, 390},
    {"TIDE", 712, 55, 450, 390},
    {"HUE", 256, 430, 80, 100},
    {"SWAY", 354, 420, 80, 100},
    {"DIVE", 452, 410, 80, 100},
    {"SPAN", 550, 402, 80, 100},
    {"AURA", 648, 410, 80, 100},
    {"MIST", 746, 420, 80, 100},
    {"HEAT", 844, 430, 80, 100},
    {"GLOW", 309, 514, 72, 82},
    {"CHORUS knob", 407, 508, 72, 82},
    {"ENSEMBLE knob", 505, 500, 72, 82},
    {"DIMENSION knob", 603, 500, 72, 82},
    {"REVERB knob", 701, 508, 72, 82},
    {"SPARKLE", 799, 514, 72, 82},
    {"SOFT", 42, 534, 184, 25},
    {"INSPIRE", 42, 568, 184, 25},
    {"EVOLVE", 42, 601, 184, 25},
    {"INFINITE", 42, 634, 92, 25},
    {"BREATHE", 42, 667, 92, 25},
    {"CHORUS toggle", 954, 568, 184, 25},
    {"ENSEMBLE toggle", 954, 601, 184, 25},
    {"DIMENSION toggle", 954, 634, 184, 25},
    {"REVERB toggle", 954, 667, 184, 25},
    {"title", 244, 572, 692, 44},
    {"subtitle", 244, 616, 692, 18},
    {"<", 185, 653, 30, 30},
    {">", 225, 653, 30, 30},
    {"category", 268, 663, 108, 20},
    {"preset", 386, 663, 200, 20},
    {"star", 595, 653, 26, 30},
    {"SAVE", 629, 653, 48, 30},
    {"LOAD", 685, 653, 48, 30},
    {"output", 784, 642, 52, 52},
};

/** The children by the names of the table, in the editor's declaration (and z-) order. */
std::map<juce::String, juce::Component*> childrenByName (NimbrelAudioProcessorEditor& editor)
{
    // Map keys must match layoutTable exactly; the size check in the first test catches a missing
    // or extra name, because a duplicate key would collapse into one entry.
    std::map<juce::String, juce::Component*> children{
        {"FLUX", &editor.fluxOrb},          {"TIDE", &editor.tideOrb},           {"visionCore", &editor.visionCore},
        {"title", &editor.titleLabel},      {"subtitle", &editor.subtitleLabel}, {"output", &editor.outputSlider},
        {"ABOUT", &editor.aboutButton},     {"<", &editor.prevPresetButton},     {">", &editor.nextPresetButton},
        {"star", &editor.favouriteButton},  {"SAVE", &editor.saveButton},        {"LOAD", &editor.loadButton},
        {"category", &editor.categoryBox},  {"preset", &editor.presetBox},       {"INSPIRE", &editor.inspireButton},
        {"SOFT", &editor.modeSwitchButton}, {"EVOLVE", &editor.evolveButton},
    };
    // Order must match the editor's macroKnobs array: index 12 is GLOW, as the colour test below
    // also expects.
    const char* knobs[] = {"HUE",         "SWAY",          "DIVE",           "SPAN",        "AURA",    "MIST", "HEAT",
                           "CHORUS knob", "ENSEMBLE knob", "DIMENSION knob", "REVERB knob", "SPARKLE", "GLOW"};
    // The literal 13 must equal the length of knobs; the 17 named members plus 13 knobs plus 6
    // toggles give the 36 layout rows.
    for (size_t i = 0; i < 13; ++i)
        children[knobs[i]] = &editor.macroKnobs[i];
    // Order must match effectToggleButtons, so index 0 is INFINITE and index 5 is REVERB.
    const char* toggles[] = {"INFINITE",        "BREATHE",          "CHORUS toggle",
                             "ENSEMBLE toggle", "DIMENSION toggle", "REVERB toggle"};
    for (size_t i = 0; i < 6; ++i)
        children[toggles[i]] = &editor.effectToggleButtons[i];
    return children;
}

/** A processor with HOME at a fresh folder, and its editor as a host's wrapper makes it. */
struct EditorFixture
{
    // The processor is built in the body, after the member home, so it already sees the temporary
    // HOME.
    EditorFixture()
    {
        processor = std::make_unique<NimbrelAudioProcessor>();
        open();
    }

    ~EditorFixture()
    {
        // The editor is closed before the processor is destroyed, because the editor holds
        // references into it.
        close();
        processor.reset();
    }

    // Can be called again after close(), as the opening test does, to get a fresh editor from the
    // same processor.
    void open()
    {
        // The fixture takes ownership of the editor, so close() must notify the processor before
        // deleting it.
        editor.reset (dynamic_cast<NimbrelAudioProcessorEditor*> (processor->createEditorIfNeeded()));
        editor->setVisible (true);
    }

    void close()
    {
        // The guard lets close() run twice, once from a test and again from the destructor.
        if (editor != nullptr)
            processor->editorBeingDeleted (editor.get());
        editor.reset();
    }

    // The id must name an existing parameter, because the lookup result is dereferenced without a
    // check.
    juce::RangedAudioParameter& parameter (const juce::String& id) { return *processor->parameters.getParameter (id); }

    // Declared first so it is built before the processor and destroyed after it, keeping HOME
    // redirected for the processor's whole life.
    ScopedTempHome home;
    std::unique_ptr<NimbrelAudioProcessor> processor;
    std::unique_ptr<NimbrelAudioProcessorEditor> editor;
};

// Values come in getParameters() order, so an entry's position matches the parameter's
// getParameterIndex(); the drag test relies on this.
std::vector<float> allParameterValues (NimbrelAudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* p : processor.getParameters())
        values.push_back (p->getValue());
    return values;
}
} // namespace

TEST (EditorShell, AtTheDesignSizeEveryChildLiesAtItsTableBoundsUntransformed)
{
    EditorFixture fixture;
    auto& editor = *fixture.editor;
    // The editor opens at the design size, so the layout table can be compared directly with no
    // scaling.
    ASSERT_EQ (editor.getWidth(), 1180);
    ASSERT_EQ (editor.getHeight(), 720);
    EXPECT_TRUE (editor.getDesignTransform().isIdentity());

    auto children = childrenByName (editor);
    // 36 rows against 36 map entries; a name missing from the map would make children.at throw
    // below.
    ASSERT_EQ (children.size(), std::size (layoutTable));
    for (const auto& row : layoutTable)
    {
        SCOPED_TRACE (row.child);
        auto* child = children.at (row.child);
        EXPECT_EQ (child->getBounds(), juce::Rectangle<int> (row.x, row.y, row.width, row.height));
        // At the identity transform, the bounds in the parent equal the design bounds.
        EXPECT_EQ (child->getBoundsInParent(), child->getBounds());
        EXPECT_TRUE (child->isVisible());
    }
}

TEST (EditorShell, ChildrenLieInDeclarationOrderWithTheHiddenOverlayAboveThem)
{
    EditorFixture fixture;
    auto& editor = *fixture.editor;
    const auto laidOut = editor.getLaidOutChildren();
    // Every row of the layout table, and nothing else, is laid out.
    ASSERT_EQ (laidOut.size(), 36u);

    // The 36 in order, then the overlay; JUCE's own resize corner (always on top) is the only other child.
    for (size_t i = 0; i < laidOut.size(); ++i)
        EXPECT_EQ (editor.getIndexOfChildComponent (laidOut[i]) - editor.getIndexOfChildComponent (laidOut[0]),
                   (int) i);
    // The overlay is added after the laid-out children, so it paints above them even while hidden.
    const auto overlayIndex = editor.getIndexOfChildComponent (editor.aboutOverlay.get());
    EXPECT_GT (overlayIndex, editor.getIndexOfChildComponent (laidOut.back()));
    EXPECT_FALSE (editor.aboutOverlay->isVisible());

    // Every remaining child must be one of ours or the resize corner.
    for (int i = 0; i < editor.getNumChildComponents(); ++i)
    {
        auto* child = editor.getChildComponent (i);
        const auto ours =
            child == editor.aboutOverlay.get() || std::find (laidOut.begin(), laidOut.end(), child) != laidOut.end();
        EXPECT_TRUE (ours || dynamic_cast<juce::ResizableCornerComponent*> (child) != nullptr);
    }

    // Showing the overlay must not reorder it below the controls.
    editor.onAboutButtonClick();
    EXPECT_TRUE (editor.aboutOverlay->isVisible());
    EXPECT_GT (editor.getIndexOfChildComponent (editor.aboutOverlay.get()),
               editor.getIndexOfChildComponent (laidOut.back()));
}

TEST (EditorShell, ResizableWithinItsLimitsAtTheDesignAspectRatio)
{
    EditorFixture fixture;
    auto& editor = *fixture.editor;
    EXPECT_TRUE (editor.isResizable());
    // Asserted rather than expected, because the constrainer is dereferenced on the next line.
    ASSERT_NE (editor.getConstrainer(), nullptr);
    auto& limits = *editor.getConstrainer();
    // The minimum is three quarters of the design size (885 = 1180 × 0.75, 540 = 720 × 0.75) and
    // the maximum is twice it.
    EXPECT_EQ (limits.getMinimumWidth(), 885);
    EXPECT_EQ (limits.getMinimumHeight(), 540);
    EXPECT_EQ (limits.getMaximumWidth(), 2360);
    EXPECT_EQ (limits.getMaximumHeight(), 1440);
    EXPECT_DOUBLE_EQ (limits.getFixedAspectRatio(), 1180.0 / 720.0);

    // What a host asking for too much or a wrong shape gets.
    editor.setBoundsConstrained ({0, 0, 4000, 1000});
    // Cross-multiplied in integers so the aspect check has no rounding error.
    EXPECT_EQ (editor.getWidth() * 720, editor.getHeight() * 1180);
    EXPECT_LE (editor.getWidth(), 2360);
}

TEST (EditorShell, TheDesignSpaceScalesToTheSmallerRatioAndCentresWithEqualBands)
{
    struct Case
    {
        int width, height;
        float scale, x, y;
    };
    // Scale is the smaller of width/1180 and height/720, and the spare space is split evenly. For
    // 1400 by 720: min(1.186, 1) = 1, so x = (1400 − 1180) / 2 = 110. For 2000 by 1080: min(1.695,
    // 1.5) = 1.5, so x = (2000 − 1770) / 2 = 115. For 1180 by 900: y = (900 − 720) / 2 = 90.
    const Case cases[] = {
        {2360, 1440, 2.0f, 0.0f, 0.0f}, {885, 540, 0.75f, 0.0f, 0.0f},    {1400, 720, 1.0f, 110.0f, 0.0f},
        {1180, 900, 1.0f, 0.0f, 90.0f}, {2000, 1080, 1.5f, 115.0f, 0.0f}, {1180, 720, 1.0f, 0.0f, 0.0f},
    };

    EditorFixture fixture;
    auto& editor = *fixture.editor;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        // One fixture is reused, so each case also checks resizing from the previous size, ending
        // back at the design size.
        editor.setSize (c.width, c.height);

        EXPECT_FLOAT_EQ (editor.getDesignScale(), c.scale);
        const auto design = editor.getDesignBounds();
        EXPECT_FLOAT_EQ (design.getX(), c.x);
        EXPECT_FLOAT_EQ (design.getY(), c.y);
        EXPECT_FLOAT_EQ (design.getWidth(), 1180.0f * c.scale);
        // The bands either side are equal.
        EXPECT_FLOAT_EQ ((float) c.width - design.getRight(), c.x);
        EXPECT_FLOAT_EQ ((float) c.height - design.getBottom(), c.y);

        // Scale first, then translate by the band, so design point (0, 0) lands at the band's
        // corner.
        const auto expected = juce::AffineTransform::scale (c.scale).translated (c.x, c.y);
        for (auto* child : editor.getLaidOutChildren())
        {
            EXPECT_EQ (child->getTransform(), expected);
            // Bounds stay in design units: only the transform changes with the size.
            EXPECT_EQ (child->getBoundsInParent(),
                       child->getBounds().toFloat().transformedBy (expected).getSmallestIntegerContainer());
        }
        // A spot check that resizing never rewrites a child's design bounds.
        EXPECT_EQ (childrenByName (editor).at ("HUE")->getBounds(), juce::Rectangle<int> (256, 430, 80, 100));

        // The overlay lies outside the design transform and always covers the whole window in real
        // pixels.
        EXPECT_EQ (editor.aboutOverlay->getBounds(), juce::Rectangle<int> (0, 0, c.width, c.height));
        EXPECT_TRUE (editor.aboutOverlay->getTransform().isIdentity());
    }
}

TEST (EditorShell, OpeningAppliesNoPresetAndChangesNoParameter)
{
    EditorFixture fixture;
    // Closed first, so the parameter changes below happen with no editor listening.
    fixture.close();

    // Moved away from the preset: a preset applied on opening would put it back.
    fixture.parameter ("cutoff").setValueNotifyingHost (0.123f);
    fixture.parameter ("output").setValueNotifyingHost (0.2f);
    const auto before = allParameterValues (*fixture.processor);
    const auto presetIndex = fixture.processor->currentPresetIndex;
    const auto presetName = fixture.processor->currentPresetName;

    // Logs are attached before opening, so any notification during open, resize or paint is
    // recorded.
    std::vector<std::unique_ptr<ParameterEventLog>> logs;
    for (auto* p : fixture.processor->getParameters())
        logs.push_back (std::make_unique<ParameterEventLog> (*p));

    fixture.open();
    // The slider holds the parameter's value before any paint, not its constructor's 28/39.
    EXPECT_NEAR (fixture.editor->outputSlider.getValue(), 0.2, 1.0e-6);

    fixture.editor->setSize (1400, 800);
    // The snapshot forces a full paint, which would expose any write made from paint code.
    fixture.editor->createComponentSnapshot (fixture.editor->getLocalBounds());

    EXPECT_EQ (allParameterValues (*fixture.processor), before);
    for (const auto& log : logs)
        EXPECT_TRUE (log->getEvents().empty());
    EXPECT_EQ (fixture.processor->currentPresetIndex, presetIndex);
    EXPECT_EQ (fixture.processor->currentPresetName, presetName);
    EXPECT_NEAR (fixture.editor->outputSlider.getValue(), 0.2, 1.0e-6);
}

TEST (EditorShell, EveryControlIsBoundToItsParameter)
{
    struct Binding
    {
        const char* child;
        const char* parameterId;
    };
    const Binding sliders[] = {
        {"FLUX", "aether"},
        {"TIDE", "drift"},
        {"output", "output"},
        {"HUE", "tone"},
        {"SWAY", "motion"},
        {"DIVE", "depth"},
        {"SPAN", "width"},
        {"AURA", "space"},
        {"MIST", "air"},
        {"HEAT", "warmth"},
        {"CHORUS knob", "chorusAmount"},
        {"ENSEMBLE knob", "ensembleAmount"},
        {"DIMENSION knob", "dimensionAmount"},
        {"REVERB knob", "reverbAmount"},
        {"SPARKLE", "sparkleAmount"},
        {"GLOW", "glowAmount"},
    };

    EditorFixture fixture;
    auto children = childrenByName (*fixture.editor);
    // Each binding gets a distinct value, rising by 0.05 from 0.10 to 0.85 over the 16 rows, so a
    // control wired to the wrong parameter shows the wrong number.
    float value = 0.05f;
    for (const auto& binding : sliders)
    {
        SCOPED_TRACE (binding.child);
        auto* child = children.at (binding.child);
        // The output slider is a plain Slider; orbs and knobs wrap one, and their inner slider
        // replaces the null from this cast.
        auto* slider = dynamic_cast<juce::Slider*> (child);
        if (auto* orb = dynamic_cast<MacroOrb*> (child))
            slider = &orb->slider;
        if (auto* knob = dynamic_cast<SmallMacroKnob*> (child))
            slider = &knob->slider;
        ASSERT_NE (slider, nullptr);

        // A host change reaches the control; no other control follows it.
        auto& parameter = fixture.parameter (binding.parameterId);
        value += 0.05f;
        parameter.setValueNotifyingHost (value);
        // The slider holds the parameter's real range, so the normalised value is converted before
        // comparing, within 1e-3.
        EXPECT_NEAR (slider->getValue(), parameter.convertFrom0to1 (value), 1.0e-3);
    }
}

TEST (EditorShell, EveryWidgetHasTheNameColourTextAndSettingsOfItsTable)
{
    EditorFixture fixture;
    auto& editor = *fixture.editor;

    EXPECT_EQ (editor.fluxOrb.name, "FLUX");
    EXPECT_EQ (editor.fluxOrb.colour, juce::Colour (0xff46dccd));
    EXPECT_EQ (editor.tideOrb.name, "TIDE");
    EXPECT_EQ (editor.tideOrb.colour, juce::Colour (0xff50b4ff));

    // In declaration order, which is also the order of their attachments.
    const struct
    {
        const char* name;
        juce::uint32 colour;
    } knobs[] = {
        {"HUE", 0xff50aaf5},      {"SWAY", 0xff36cdbe},      {"DIVE", 0xff28d2ff},   {"SPAN", 0xff1ee6dc},
        {"AURA", 0xff3ae2c4},     {"MIST", 0xff56d0ff},      {"HEAT", 0xff6ee0a0},   {"CHORUS", 0xff48b2ff},
        {"ENSEMBLE", 0xff58dac4}, {"DIMENSION", 0xff46d6ff}, {"REVERB", 0xff3ad2eb}, {"SPARKLE", 0xff94ec84},
        {"GLOW", 0xffb4ebff},
    };
    for (size_t i = 0; i < std::size (knobs); ++i)
    {
        SCOPED_TRACE (knobs[i].name);
        // Knob names drop the " knob" suffix that the layout table adds to tell knobs from
        // toggles.
        EXPECT_EQ (editor.macroKnobs[i].name, knobs[i].name);
        EXPECT_EQ (editor.macroKnobs[i].colour, juce::Colour (knobs[i].colour));
    }

    // The 15 text buttons: text, component ID, whether a click toggles; all drawn by the shared
    // button look-and-feel.
    const struct
    {
        juce::String text;
        const char* id;
        bool toggles;
    } buttons[] = {
        {"INSPIRE", "primary-action", false},
        {"SOFT", "mode-switch", true},
        {"EVOLVE", "secondary-action", false},
        {"INFINITE", "effect-toggle", true},
        {"BREATHE", "effect-toggle", true},
        {"CHORUS", "effect-toggle", true},
        {"ENSEMBLE", "effect-toggle", true},
        {"DIMENSION", "effect-toggle", true},
        {"REVERB", "effect-toggle", true},
        {"ABOUT", "", false},
        {"<", "", false},
        {">", "", false},
        {juce::String::charToString (0x2606), "", false},
        {"SAVE", "", false},
        {"LOAD", "", false},
    };
    // Position matters: the table is compared index by index against the editor's list.
    const auto textButtons = editor.getTextButtons();
    ASSERT_EQ (textButtons.size(), std::size (buttons));
    EXPECT_EQ (textButtons[0], &editor.inspireButton);
    // Index 12 is the favourite button, whose text is built from a single character code, not
    // spelled out.
    EXPECT_EQ (textButtons[12], &editor.favouriteButton);
    for (size_t i = 0; i < std::size (buttons); ++i)
    {
        SCOPED_TRACE (buttons[i].text);
        EXPECT_EQ (textButtons[i]->getButtonText(), buttons[i].text);
        EXPECT_EQ (textButtons[i]->getComponentID(), buttons[i].id);
        EXPECT_EQ (textButtons[i]->getClickingTogglesState(), buttons[i].toggles);
        // Compared by address: each button must use the one shared look-and-feel object, not a
        // copy.
        EXPECT_EQ (&textButtons[i]->getLookAndFeel(), &aetherButtonLookAndFeel());
    }

    EXPECT_EQ (editor.titleLabel.getText(), "Nimbrel");
    EXPECT_EQ (editor.titleLabel.findColour (juce::Label::textColourId), juce::Colour (0xebffffff));
    EXPECT_FLOAT_EQ (editor.titleLabel.getFont().getHeight(), 21.0f);
    EXPECT_EQ (editor.subtitleLabel.findColour (juce::Label::textColourId), juce::Colour (0x85ffffff));
    EXPECT_FLOAT_EQ (editor.subtitleLabel.getFont().getHeight(), 11.0f);
    // The subtitle text is not fixed here, only that it is upper case and contains a run of three
    // spaces.
    EXPECT_EQ (editor.subtitleLabel.getText().toUpperCase(), editor.subtitleLabel.getText());
    EXPECT_TRUE (editor.subtitleLabel.getText().contains ("   "));
    for (auto* label : {&editor.titleLabel, &editor.subtitleLabel})
        EXPECT_EQ (label->getJustificationType(), juce::Justification (juce::Justification::centred));

    for (auto* box : {&editor.categoryBox, &editor.presetBox})
    {
        EXPECT_EQ (box->findColour (juce::ComboBox::backgroundColourId), juce::Colour (0x00000000));
        EXPECT_EQ (box->findColour (juce::ComboBox::outlineColourId), juce::Colour (0x1affffff));
        EXPECT_EQ (box->findColour (juce::ComboBox::textColourId), juce::Colour (0xc7ffffff));
        EXPECT_EQ (box->findColour (juce::ComboBox::arrowColourId), juce::Colour (0x9effffff));
        EXPECT_EQ (box->getJustificationType(), juce::Justification (juce::Justification::centred));
        EXPECT_EQ (&box->getLookAndFeel(), &aetherComboLookAndFeel());
    }

    // The output slider only takes the mouse: the editor paints the control.
    auto& output = editor.outputSlider;
    EXPECT_EQ (output.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (output.getTextBoxPosition(), juce::Slider::NoTextBox);
    for (auto id : {juce::Slider::rotarySliderFillColourId, juce::Slider::rotarySliderOutlineColourId,
                    juce::Slider::thumbColourId})
        EXPECT_EQ (output.findColour (id), juce::Colour (0x00000000));
}

TEST (EditorShell, ClickingSoftOrAnEffectToggleFlipsItsParameterAndTheHostFlipsTheButton)
{
    struct Toggle
    {
        const char* child;
        const char* parameterId;
    };
    const Toggle toggles[] = {
        {"SOFT", "orvastMode"},      {"INFINITE", "infinite"},        {"BREATHE", "breathe"},
        {"CHORUS toggle", "chorus"}, {"ENSEMBLE toggle", "ensemble"}, {"DIMENSION toggle", "dimension"},
        {"REVERB toggle", "reverb"},
    };

    EditorFixture fixture;
    auto& editor = *fixture.editor;
    // At another size, so that the clicks go through the design transform.
    editor.setSize (885, 540);
    auto children = childrenByName (editor);
    MouseDriver mouse (editor);

    for (const auto& toggle : toggles)
    {
        SCOPED_TRACE (toggle.child);
        auto* button = dynamic_cast<juce::TextButton*> (children.at (toggle.child));
        ASSERT_NE (button, nullptr);
        auto& parameter = fixture.parameter (toggle.parameterId);
        // Boolean parameters count as on at a normalised value of 0.5 or more.
        const auto wasOn = parameter.getValue() >= 0.5f;
        ASSERT_EQ (button->getToggleState(), wasOn);

        // getBoundsInParent is in window pixels after the transform, so the centre is where a real
        // click would land.
        const auto centre = button->getBoundsInParent().getCentre().toFloat();
        ParameterEventLog log (parameter);
        // The driver returns the component that took the press; it must be the button itself, not
        // something above it.
        EXPECT_EQ (mouse.click (centre), button);
        EXPECT_EQ (parameter.getValue() >= 0.5f, !wasOn);
        EXPECT_EQ (button->getToggleState(), !wasOn);
        // A click must give exactly one begin/change/end gesture, so a host records a single undo
        // step.
        EXPECT_TRUE (log.isOneGestureWithValues());

        // Restores the starting value through the host, which checks the host-to-button direction
        // and leaves state clean for the next row.
        parameter.setValueNotifyingHost (wasOn ? 1.0f : 0.0f);
        EXPECT_EQ (button->getToggleState(), wasOn);
    }
}

// The second-row knobs lie over the first row's lower slider corners and the title over the
// second row's lower part: a drag that starts on a slider turns that slider's knob, whatever
// component box lies on top.
TEST (EditorShell, ADragTurnsTheKnobWhoseSliderItStartsOnInsideOneGesture)
{
    struct Case
    {
        const char* where;
        float x, y;
        const char* parameterId;
    };
    // Points are in design units; the comments name whichever box covers each point. For example,
    // (328, 522) lies in HUE (256..336, 430..530) and also in GLOW (309..381, 514..596).
    const Case cases[] = {
        {"HUE, middle", 296.0f, 490.0f, "tone"},
        {"HUE, lower right corner under GLOW", 328.0f, 522.0f, "tone"},
        {"SWAY, lower right corner under CHORUS", 420.0f, 512.0f, "motion"},
        {"DIVE, lower right corner under ENSEMBLE", 515.0f, 503.0f, "depth"},
        {"HEAT, lower left corner under SPARKLE", 852.0f, 522.0f, "warmth"},
        {"GLOW, below the title's top", 345.0f, 585.0f, "glowAmount"},
        {"CHORUS knob, below the title's top", 443.0f, 580.0f, "chorusAmount"},
        {"ENSEMBLE knob, below the title's top", 541.0f, 575.0f, "ensembleAmount"},
        {"DIMENSION knob, below the title's top", 639.0f, 575.0f, "dimensionAmount"},
        {"REVERB knob, below the title's top", 737.0f, 580.0f, "reverbAmount"},
        {"SPARKLE, below the title's top", 835.0f, 585.0f, "sparkleAmount"},
        {"output", 810.0f, 668.0f, "output"},
    };

    // A fresh fixture per scale, so values left by the scale-1 pass cannot affect the scale-2
    // pass.
    for (const auto scale : {1.0f, 2.0f})
    {
        EditorFixture fixture;
        auto& editor = *fixture.editor;
        editor.setSize (juce::roundToInt (1180 * scale), juce::roundToInt (720 * scale));
        MouseDriver mouse (editor);

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.where) + " at scale " + juce::String (scale));
            auto& parameter = fixture.parameter (c.parameterId);
            // Starting at 0.5 leaves room for the upward drag to raise the value.
            parameter.setValueNotifyingHost (0.5f);
            // Taken after the reset above, so that write does not count as a change.
            const auto before = allParameterValues (*fixture.processor);
            ParameterEventLog log (parameter);

            const juce::Point<float> start (c.x * scale, c.y * scale);
            // Every point, including the 30-unit upward travel, is multiplied by scale, so the
            // drag covers the same design distance at both sizes.
            mouse.dragThrough (
                {start, start.translated (0.0f, -10.0f * scale), start.translated (0.0f, -30.0f * scale)});

            EXPECT_TRUE (log.isOneGestureWithValues());
            EXPECT_GT (parameter.getValue(), 0.5f);

            // Nothing else moved.
            auto after = allParameterValues (*fixture.processor);
            const auto index = parameter.getParameterIndex();
            // The dragged parameter's own entry is copied back, so the comparison covers only the
            // other parameters.
            after[(size_t) index] = before[(size_t) index];
            EXPECT_EQ (after, before);
        }
    }
}

TEST (EditorShell, NeitherLabelTakesTheMouse)
{
    EditorFixture fixture;
    auto& editor = *fixture.editor;
    for (auto* label : {&editor.titleLabel, &editor.subtitleLabel})
    {
        // Both start as true, so a false afterwards can only come from the label itself.
        bool self = true, children = true;
        label->getInterceptsMouseClicks (self, children);
        EXPECT_FALSE (self);
        EXPECT_FALSE (children);
    }
    // Between the knobs under the title there is nothing to take a press.
    EXPECT_EQ (editor.getComponentAt (juce::Point<int> (590, 600)), &editor);
}

// Fifty openings in one process, then two instances' editors open at once and closed in either
// order: nothing may assert or leak. Only a Debug build reports either, and the sanitizers a
// leak at exit; the probe runs with HOME at a folder of its own.
TEST (EditorShell, OpensAndClosesFiftyTimesAndTwoAtOnceWithoutAssertionOrLeak)
{
    // This HOME stays in place for the whole probe run and is removed when the test ends.
    ScopedTempHome home;
    // Passes the probe's build-defined target, the line it must print when done, and a time limit
    // to the helper.
    EXPECT_TRUE (probeRunsCleanly (NIMBREL_EDITOR_LIFETIME, "editor lifetime probe finished", 240000));
}
