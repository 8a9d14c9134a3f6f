#pragma once

#include "HardSwitchLnF.h"
#include "HardwareKnobLook.h"
#include "PluginProcessor.h"
#include "PresetManager.h"
#include "QelLookAndFeel.h"

#include <array>
#include <memory>

/**
    The plug-in's window: a fixed 816 x 282 view of a 960 x 332 design surface, with seven knobs and
    the tone-curve switch bound to the parameters, live meters with hold markers and clip lamps, the
    artwork on a textured background, and the preset row.

    Member order matters: members are destroyed in reverse, so each look-and-feel outlives the
    controls that use it, each attachment goes before its control, and the design surface, parent of
    every control, goes first.
*/
class KorvaneAudioProcessorEditor final : public juce::AudioProcessorEditor,
                                          private juce::ComboBox::Listener,
                                          private juce::Button::Listener,
                                          private juce::Timer
{
public:
    explicit KorvaneAudioProcessorEditor (KorvaneAudioProcessor&);
    ~KorvaneAudioProcessorEditor() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    void refreshPresetMenu();
    void rebuildBackgroundTexture();

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    static constexpr int numKnobs = 7;

    void timerCallback() override;
    void comboBoxChanged (juce::ComboBox*) override;
    void buttonClicked (juce::Button*) override;

    void loadArtwork();
    static juce::Image renderNoise (int width, int height);
    void setUpPresetRow();
    void setUpKnobPanel();
    void showSaveDialog();
    void showDeleteDialog();

    juce::Rectangle<int> toWindow (juce::Rectangle<int> designArea) const;
    juce::Point<int> toDesign (juce::Point<int> windowPoint) const;
    void repaintDesignArea (juce::Rectangle<int> designArea);
    std::array<juce::Slider*, numKnobs> knobsInColumnOrder();
    std::array<juce::Label*, numKnobs> captionsInColumnOrder();

    KorvaneAudioProcessor& audioProcessor;

    QelLookAndFeel editorLook;
    HardwareKnobLook knobLook;

    juce::Image backgroundTexture;
    std::unique_ptr<juce::Drawable> logoDrawable;
    juce::Rectangle<int> logoArea, titleArea;
    std::unique_ptr<juce::Drawable> titleDrawable;

    juce::Slider ironSlider, driveSlider, characterSlider, toneSlider, mixSlider, outputSlider;
    juce::Label ironLabel, driveLabel, characterLabel, toneLabel, mixLabel, outputLabel;

    juce::Slider inputTrimSlider;
    juce::Label inputTrimLabel;
    std::unique_ptr<SliderAttachment> inputTrimAttachment;

    juce::ToggleButton toneCustomButton;
    std::unique_ptr<ButtonAttachment> toneCustomAttachment;
    HardSwitchLnF switchLook;

    std::unique_ptr<SliderAttachment> ironAttachment, driveAttachment, characterAttachment,
        toneAttachment, mixAttachment, outputAttachment;

    juce::Rectangle<int> panelArea;
    std::array<juce::Rectangle<int>, numKnobs> knobCells;
    juce::Rectangle<int> inMeterArea, outMeterArea, scaleArea, inClipArea, outClipArea;

    std::array<float, 2> meterHold {};
    std::array<int, 2> clipHoldTicks {};

    std::unique_ptr<PresetManager> presetManager;
    juce::ComboBox presetCombo;
    juce::TextButton savePresetButton { "Save..." };
    juce::TextButton deletePresetButton { "Delete" };

    float uiScale = 0.85f;
    juce::Component contentComponent;

    friend struct KorvaneEditorTestAccess;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KorvaneAudioProcessorEditor)
};
