/*
 * Lays out and paints the plugin window on a fixed 960×332 design surface scaled down by 0.85.
 * Child controls live in contentComponent, which carries that scale as a transform. paint draws
 * the window-sized background unscaled and then applies the same scale, so every rectangle resized
 * stores is in design coordinates. That covers the panel, the knob cells and the meter rows, which
 * paint, timerCallback and mouseDown share, converting with toWindow and toDesign. A 16 ms timer
 * turns the processor's level values into decaying holds and latched clip lamps. The preset row
 * drives a PresetManager whose factory and user lists map onto consecutive combo IDs.
 */
#include "PluginEditor.h"

#include "BinaryData.h"
#include "LevelScale.h"
#include "ParameterIds.h"

#include <cmath>

namespace
{
// The window is the design size times designScale: 960×0.85 = 816 and 332×0.85 ≈ 282.
constexpr int windowWidth = 816;
constexpr int windowHeight = 282;
constexpr int designWidth = 960;
constexpr int designHeight = 332;
constexpr float designScale = 0.85f;
// A 16 ms period gives about 62 meter updates per second.
constexpr int meterTimerPeriodMs = 16;

// Holds fall 0.02 per tick, so a hold at 1.0 reaches 0 after 50 ticks (about 0.8 s). A clip lamp
// stays lit for 90 ticks (about 1.4 s) after the last peak at or above clipThreshold.
constexpr float holdFallPerTick = 0.02f;
constexpr float clipThreshold = 0.995f;
constexpr int clipHoldTickCount = 90;

// The design width of one row of knob cells; resized divides the panel width by it to get the
// layout factor k.
constexpr int knobRowWidth = 906;
constexpr int textBoxHeight = 22;
constexpr int initialTextBoxWidth = 60;
constexpr int initialTextBoxHeight = 20;
constexpr int switchWidth = 64;
constexpr int switchHeight = 18;
constexpr float titleShrink = 0.88f;

// Marks are placed linearly between −60 dB at the left of the scale and 0 dB at the right.
constexpr std::array<float, 5> scaleMarksDb { -60.0f, -36.0f, -18.0f, -6.0f, 0.0f };

const juce::Colour captionColour { 0xf0ffffff };
const juce::Colour inputAccent { 0xff38c8d2 };
const juce::Colour outputAccent { 0xffe6a028 };
const juce::Colour logoColourInData { 0xff000000 };
const juce::Colour logoColour { 0xffdce1eb };
const juce::Colour titleColour { 0xffe6ebf2 };

constexpr int dialogWidth = 420;
constexpr int dialogHeight = 180;

// showDeleteDialog uses userItemPrefix both to tell user entries from factory ones and to strip
// the prefix back off the shown text.
const juce::String userItemPrefix { "User / " };
const juce::String factoryItemPrefix { "Factory / " };

// Nearest integer with halves away from zero, on the 32-bit float, as every layout rounding here.
int roundAway (float value)
{
    return static_cast<int> (std::round (value));
}

// These formatters replace the parameters' own value texts on the knobs. wholePercent rounds, so
// 49.6 shows as "50 %".
juce::String oneDecimalDb (double value)
{
    return juce::String (value, 1) + " dB";
}

juce::String wholePercent (double value)
{
    return juce::String (static_cast<int> (std::round (value))) + " %";
}

juce::String threeDecimals (double value)
{
    return juce::String (value, 3);
}

// Returns the uniform scale that fits the drawable inside the area without distortion. A 280×56
// drawable in a 140×28 area gives min(0.5, 0.5) = 0.5. An empty drawable gives 0, so it draws at
// zero size.
float fitScale (const juce::Drawable& drawable, juce::Rectangle<int> area)
{
    if (drawable.getWidth() <= 0 || drawable.getHeight() <= 0)
        return 0.0f;

    return juce::jmin (static_cast<float> (area.getWidth()) / static_cast<float> (drawable.getWidth()),
                       static_cast<float> (area.getHeight()) / static_cast<float> (drawable.getHeight()));
}

// The drawable is scaled, then moved to the area's top-left corner. It is not centred, so any
// spare space falls to the right or below.
void drawFitted (juce::Graphics& g, const juce::Drawable& drawable, float scale, juce::Rectangle<int> area)
{
    drawable.draw (g, 1.0f, juce::AffineTransform::scale (scale)
                                .translated (static_cast<float> (area.getX()), static_cast<float> (area.getY())));
}

// Sizes a dialog built with an empty message, then gives it the message. When its message changes
// the framework lays an alert window out again, at no less than its current size: so the dialog
// keeps the given size, centred on the editor, wherever its content fits, and otherwise grows,
// still centred, to what the framework measures its content to need. Fonts differ between systems,
// so no fixed size can be trusted to hold the buttons.
void sizeAndSetMessage (juce::AlertWindow& dialog, juce::Component& editor, const juce::String& message)
{
    dialog.centreAroundComponent (&editor, dialogWidth, dialogHeight);
    dialog.setMessage (message);
}
} // namespace

KorvaneAudioProcessorEditor::KorvaneAudioProcessorEditor (KorvaneAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      audioProcessor (p)
{
    // uiScale must be set before the content transform below is built from it.
    setLookAndFeel (&editorLook);
    uiScale = designScale;

    // Equal minimum and maximum limits fix the window at 816×282.
    setResizeLimits (windowWidth, windowHeight, windowWidth, windowHeight);
    setSize (windowWidth, windowHeight);

    // Presses that land on no control fall through the design surface to mouseDown.
    contentComponent.setInterceptsMouseClicks (false, true);
    addAndMakeVisible (contentComponent);
    // Children are laid out in design coordinates inside this 960×332 component; the transform
    // shrinks them onto the window.
    contentComponent.setBounds (0, 0, designWidth, designHeight);
    contentComponent.setTransform (juce::AffineTransform::scale (uiScale));

    loadArtwork();
    // This needs the size set above, because rebuildBackgroundTexture returns without drawing
    // while the editor has no area.
    rebuildBackgroundTexture();
    setResizable (false, false);

    // The preset manager must exist before setUpPresetRow, whose refreshPresetMenu reads its name
    // lists.
    presetManager = std::make_unique<PresetManager> (audioProcessor.apvts, audioProcessor.getName());
    setUpPresetRow();
    setUpKnobPanel();

    startTimer (meterTimerPeriodMs);
    resized();
    repaint();

    // Runs one more layout and repaint on the message thread after construction returns. The safe
    // pointer turns the call into nothing if the editor has been deleted by then.
    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<KorvaneAudioProcessorEditor> (this)]
                                     {
                                         if (safeThis == nullptr)
                                             return;

                                         safeThis->resized();
                                         safeThis->repaint();
                                     });
}

KorvaneAudioProcessorEditor::~KorvaneAudioProcessorEditor()
{
    // Clears the look-and-feel pointers set on the switch and on the editor itself before the
    // members are destroyed.
    toneCustomButton.setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);
}

void KorvaneAudioProcessorEditor::loadArtwork()
{
    // createFromImageData can return null. paint checks each drawable, and for the title it falls
    // back to drawing the processor's name as text.
    logoDrawable = juce::Drawable::createFromImageData (BinaryData::temp_binary_data_1,
                                                        static_cast<size_t> (BinaryData::temp_binary_data_1Size));
    if (logoDrawable != nullptr)
        logoDrawable->replaceColour (logoColourInData, logoColour);

    titleDrawable = juce::Drawable::createFromImageData (BinaryData::temp_binary_data_0,
                                                         static_cast<size_t> (BinaryData::temp_binary_data_0Size));
}

void KorvaneAudioProcessorEditor::setUpPresetRow()
{
    contentComponent.addAndMakeVisible (presetCombo);
    presetCombo.setJustificationType (juce::Justification::centredLeft);
    presetCombo.addListener (this);
    presetCombo.setTextWhenNothingSelected ("Presets");

    contentComponent.addAndMakeVisible (savePresetButton);
    savePresetButton.addListener (this);

    contentComponent.addAndMakeVisible (deletePresetButton);
    deletePresetButton.addListener (this);

    // Fills the menu and silently selects the first entry, so no preset is loaded just by opening
    // the editor.
    refreshPresetMenu();
}

void KorvaneAudioProcessorEditor::setUpKnobPanel()
{
    auto& apvts = audioProcessor.apvts;

    // The text box size set here is provisional; resized replaces it using the layout factor k.
    for (auto* knob : { &driveSlider, &characterSlider, &toneSlider, &mixSlider, &outputSlider, &ironSlider, &inputTrimSlider })
    {
        knob->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob->setTextBoxStyle (juce::Slider::TextBoxBelow, false, initialTextBoxWidth, initialTextBoxHeight);
    }

    const auto styleKnobLabel = [] (juce::Label& caption, const juce::String& text)
    {
        caption.setText (text, juce::dontSendNotification);
        caption.setJustificationType (juce::Justification::centred);
        caption.setColour (juce::Label::textColourId, captionColour);
    };

    inputTrimSlider.setLookAndFeel (&knobLook);
    styleKnobLabel (inputTrimLabel, "INPUT");
    contentComponent.addAndMakeVisible (inputTrimSlider);
    contentComponent.addAndMakeVisible (inputTrimLabel);
    inputTrimAttachment = std::make_unique<SliderAttachment> (apvts, ParameterIds::inputTrim, inputTrimSlider);

    // This also covers the input trim knob, which already received knobLook above.
    for (auto* knob : knobsInColumnOrder())
        knob->setLookAndFeel (&knobLook);

    styleKnobLabel (driveLabel, "DRIVE");
    styleKnobLabel (characterLabel, "CHARACTER");
    styleKnobLabel (toneLabel, "TONE");
    styleKnobLabel (mixLabel, "MIX");
    styleKnobLabel (outputLabel, "OUTPUT");
    styleKnobLabel (ironLabel, "IRON");

    toneCustomButton.setLookAndFeel (&switchLook);
    toneCustomButton.setClickingTogglesState (true);
    toneCustomButton.setTooltip ("CUSTOM tone curve (toggle)");
    toneCustomButton.setButtonText ("CUSTOM");
    contentComponent.addAndMakeVisible (toneCustomButton);
    toneCustomAttachment = std::make_unique<ButtonAttachment> (apvts, ParameterIds::toneCustom, toneCustomButton);

    // Adds to the design surface the knobs and captions not already added with the input trim.
    for (auto* component : std::initializer_list<juce::Component*> { &ironSlider, &driveSlider, &characterSlider,
                                                                     &toneSlider, &mixSlider, &outputSlider,
                                                                     &ironLabel, &driveLabel, &characterLabel,
                                                                     &toneLabel, &mixLabel, &outputLabel })
        contentComponent.addAndMakeVisible (component);

    driveAttachment = std::make_unique<SliderAttachment> (apvts, ParameterIds::drive, driveSlider);
    characterAttachment = std::make_unique<SliderAttachment> (apvts, ParameterIds::character, characterSlider);
    toneAttachment = std::make_unique<SliderAttachment> (apvts, ParameterIds::tone, toneSlider);
    mixAttachment = std::make_unique<SliderAttachment> (apvts, ParameterIds::mix, mixSlider);
    outputAttachment = std::make_unique<SliderAttachment> (apvts, ParameterIds::output, outputSlider);
    ironAttachment = std::make_unique<SliderAttachment> (apvts, ParameterIds::iron, ironSlider);

    // The attachments set each knob's reset value to the parameter's default; the editor's own
    // reset values replace them, so this comes after the attachments.
    const std::initializer_list<std::pair<juce::Slider*, double>> resetValues {
        { &driveSlider, 0.0 }, { &ironSlider, 0.0 }, { &characterSlider, 0.5 }, { &toneSlider, 0.5 },
        { &mixSlider, 100.0 }, { &outputSlider, 0.0 }, { &inputTrimSlider, 0.0 }
    };
    for (const auto& [knob, value] : resetValues)
        knob->setDoubleClickReturnValue (true, value, juce::ModifierKeys::altModifier);

    // Keeps the switch in front of its sibling components on the design surface.
    toneCustomButton.setAlwaysOnTop (true);
    toneCustomButton.toFront (true);

    // The attachments install the parameters' own value texts; these knobs show their own format.
    driveSlider.textFromValueFunction = oneDecimalDb;
    mixSlider.textFromValueFunction = wholePercent;
    outputSlider.textFromValueFunction = oneDecimalDb;
    ironSlider.textFromValueFunction = wholePercent;
    characterSlider.textFromValueFunction = threeDecimals;
    toneSlider.textFromValueFunction = threeDecimals;

    // Each attachment wrote the knob's text with the parameter's formatter, so the text is redrawn
    // with the new functions.
    for (auto* knob : { &driveSlider, &mixSlider, &outputSlider, &ironSlider, &characterSlider, &toneSlider })
        knob->updateText();
}

// The left-to-right column order. Both arrays must stay aligned index for index, and resized takes
// index 4 as the tone column.
std::array<juce::Slider*, KorvaneAudioProcessorEditor::numKnobs> KorvaneAudioProcessorEditor::knobsInColumnOrder()
{
    return { &inputTrimSlider, &ironSlider, &driveSlider, &characterSlider, &toneSlider, &mixSlider, &outputSlider };
}

std::array<juce::Label*, KorvaneAudioProcessorEditor::numKnobs> KorvaneAudioProcessorEditor::captionsInColumnOrder()
{
    return { &inputTrimLabel, &ironLabel, &driveLabel, &characterLabel, &toneLabel, &mixLabel, &outputLabel };
}

// Each field is scaled and rounded on its own: (12, 20, 100, 16) becomes (10, 17, 85, 14), since
// 10.2 rounds to 10 and 13.6 rounds to 14.
juce::Rectangle<int> KorvaneAudioProcessorEditor::toWindow (juce::Rectangle<int> designArea) const
{
    return { roundAway (static_cast<float> (designArea.getX()) * uiScale),
             roundAway (static_cast<float> (designArea.getY()) * uiScale),
             roundAway (static_cast<float> (designArea.getWidth()) * uiScale),
             roundAway (static_cast<float> (designArea.getHeight()) * uiScale) };
}

// The inverse of toWindow for a point: window (85, 17) becomes design (100, 20).
juce::Point<int> KorvaneAudioProcessorEditor::toDesign (juce::Point<int> windowPoint) const
{
    return { roundAway (static_cast<float> (windowPoint.x) / uiScale),
             roundAway (static_cast<float> (windowPoint.y) / uiScale) };
}

void KorvaneAudioProcessorEditor::repaintDesignArea (juce::Rectangle<int> designArea)
{
    // Clipping to the editor's bounds skips repaints for areas that scale to nothing or fall
    // outside the window.
    const auto area = toWindow (designArea).getIntersection (getLocalBounds());

    if (! area.isEmpty())
        repaint (area);
}

void KorvaneAudioProcessorEditor::resized()
{
    // The texture is window-sized, so it is rebuilt on every layout.
    rebuildBackgroundTexture();
    contentComponent.setBounds (0, 0, designWidth, designHeight);

    // With the 960×332 surface this leaves (12, 12, 936, 308), and the header takes its top 48
    // rows.
    auto area = contentComponent.getLocalBounds().reduced (12);
    const auto header = area.removeFromTop (48);

    logoArea = { 24, 20, 140, 28 };
    titleArea = { 176, 20, 220, 28 };

    // The row keeps its width when pushed right of the title, even if it then passes the header's edge.
    const auto comboWidth = header.getWidth() >= 540 ? juce::jmin (header.getWidth() / 3, 300) : 180;
    const auto rowWidth = juce::jmin (header.getWidth(), comboWidth + 186);
    juce::Rectangle<int> row { juce::jmax (header.getRight() - rowWidth, 468), 20, rowWidth, 24 };
    presetCombo.setBounds (row.removeFromLeft (comboWidth));
    row.removeFromLeft (6);
    savePresetButton.setBounds (row.removeFromLeft (90));
    row.removeFromLeft (6);
    deletePresetButton.setBounds (row.removeFromLeft (90));

    auto body = area.reduced (4);
    // The body becomes (16, 64, 928, 252). The meter strip is its bottom 64 rows, and panelArea is
    // the 188 rows above.
    const auto strip = body.removeFromBottom (64);
    panelArea = body;

    auto rows = strip.reduced (12, 4);
    // Clip boxes take the right 34 px of the strip. Each is given the y and height of its own
    // meter row, so a lamp lines up with its meter.
    const auto clipColumn = rows.removeFromRight (34);
    rows.removeFromRight (6);
    inMeterArea = rows.removeFromTop (16);
    scaleArea = rows.removeFromTop (14);
    outMeterArea = rows.removeFromTop (16);
    inClipArea = clipColumn.withY (inMeterArea.getY()).withHeight (inMeterArea.getHeight());
    outClipArea = clipColumn.withY (outMeterArea.getY()).withHeight (outMeterArea.getHeight());

    // k scales the knob row to the panel, held to between 0.75 and 1.0. A 928-wide panel gives
    // 928/906 ≈ 1.02, clamped to 1.0.
    const auto k = juce::jlimit (0.75f, 1.0f, static_cast<float> (panelArea.getWidth()) / static_cast<float> (knobRowWidth));
    const auto textBoxWidth = juce::jlimit (52, 70, roundAway (60.0f * k));

    for (auto* knob : knobsInColumnOrder())
        knob->setTextBoxStyle (juce::Slider::TextBoxBelow, false, textBoxWidth, textBoxHeight);

    const auto knobSize = roundAway (86.0f * k);
    const auto gap = roundAway (18.0f * k);
    const auto pad = roundAway (14.0f * k);
    const auto top = roundAway (10.0f * k);
    const auto inner = roundAway (12.0f * k);
    // The caption shrinks less than the knobs: it never goes below 90% of 16 px.
    const auto captionHeight = roundAway (16.0f * juce::jlimit (0.9f, 1.0f, k + 0.05f));
    const auto cellWidth = knobSize + 2 * pad;
    // At k = 1: knobSize 86, cellWidth 86 + 28 = 114, cellHeight 10 + 12 + 86 + 16 + 52 = 176,
    // pitch 132.
    const auto cellHeight = top + inner + knobSize + captionHeight + 52;
    const auto pitch = cellWidth + gap;

    // Centres the row of cells and six gaps in the panel: 16 + (928 − 108 − 798)/2 = 27. If the
    // row is wider than the panel, it starts at the panel's left edge instead.
    const auto x0 = panelArea.getX() + juce::jmax (0, (panelArea.getWidth() - 6 * gap - numKnobs * cellWidth) / 2);
    const auto cellY = panelArea.getY() + 6;

    const auto knobs = knobsInColumnOrder();
    const auto captions = captionsInColumnOrder();

    for (int i = 0; i < numKnobs; ++i)
    {
        const auto index = static_cast<size_t> (i);
        knobCells[index] = { x0 + i * pitch, cellY, cellWidth, cellHeight };

        // Each slider's bounds include its caption band and text box below the dial. The caption
        // is then placed 10 px under the dial's square.
        const juce::Rectangle<int> knob { knobCells[index].getX() + pad, cellY + top,
                                          knobSize, inner + knobSize + captionHeight + textBoxHeight };
        knobs[index]->setBounds (knob);
        captions[index]->setBounds (knob.getX(), knob.getY() + knobSize + 10, knobSize, captionHeight);
    }

    const auto& toneCell = knobCells[4];
    // Centres the switch under the tone knob. At k = 1 that gives x 27 + 528 + 25 = 580 and y 216
    // + 6 = 222.
    toneCustomButton.setBounds (toneCell.getX() + (toneCell.getWidth() - switchWidth) / 2,
                                toneSlider.getBottom() + 6, switchWidth, switchHeight);
    toneCustomButton.setAlwaysOnTop (true);
    toneCustomButton.toFront (true);
}

void KorvaneAudioProcessorEditor::timerCallback()
{
    // Reads both peak values once per tick with load(), so both loops below see the same numbers.
    const std::array<float, 2> peaks { audioProcessor.inputPeakLevel.load(), audioProcessor.outputPeakLevel.load() };

    for (size_t side = 0; side < peaks.size(); ++side)
        meterHold[side] = juce::jmax (peaks[side], meterHold[side] - holdFallPerTick);

    for (size_t side = 0; side < peaks.size(); ++side)
    {
        // A peak at or above clipThreshold restarts the full latch; otherwise the latch counts
        // down to 0 and stays there.
        if (peaks[side] >= clipThreshold)
            clipHoldTicks[side] = clipHoldTickCount;
        else if (clipHoldTicks[side] > 0)
            --clipHoldTicks[side];
    }

    // Only the meter rows, the scale and the clip boxes are repainted; the knobs and panel are
    // left alone.
    for (const auto& area : { inMeterArea, outMeterArea, scaleArea, inClipArea, outClipArea })
        repaintDesignArea (area);
}

void KorvaneAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    // Clicks reach here in window coordinates, so they are converted before testing against the
    // design-space clip boxes. A click inside a box clears its latch at once.
    const auto point = toDesign (e.getPosition());

    if (inClipArea.contains (point))
    {
        clipHoldTicks[0] = 0;
        repaintDesignArea (inClipArea);
    }
    else if (outClipArea.contains (point))
    {
        clipHoldTicks[1] = 0;
        repaintDesignArea (outClipArea);
    }
}

void KorvaneAudioProcessorEditor::paint (juce::Graphics& g)
{
    // The texture is window-sized, so it is drawn before the scale transform; everything after is
    // in design coordinates.
    if (backgroundTexture.isValid())
        g.drawImageAt (backgroundTexture, 0, 0);

    g.addTransform (juce::AffineTransform::scale (uiScale));

    if (logoDrawable != nullptr)
    {
        drawFitted (g, *logoDrawable, fitScale (*logoDrawable, logoArea), logoArea);
        g.setColour (juce::Colour { 0x40000000 });
        // A thin frame sits 2 px outside the logo's area.
        g.drawRect (logoArea.expanded (2).toFloat());
    }

    if (titleDrawable != nullptr)
    {
        // The title is drawn at 88% of the scale that would fit it to titleArea.
        drawFitted (g, *titleDrawable, fitScale (*titleDrawable, titleArea) * titleShrink, titleArea);
    }
    else
    {
        g.setColour (titleColour);
        g.setFont (QelLookAndFeel::helveticaNeue (20.0f, juce::Font::bold));
        g.drawFittedText (audioProcessor.getName(), titleArea, juce::Justification::centredLeft, 1);
    }

    g.setColour (juce::Colour { 0x59000000 });
    // A darker shape 2 px larger is painted first, so a rim shows around the panel.
    g.fillRoundedRectangle (panelArea.expanded (2).toFloat(), 10.0f);
    g.setColour (juce::Colour { 0xff1c2026 });
    g.fillRoundedRectangle (panelArea.toFloat(), 10.0f);
    g.setColour (juce::Colour { 0x0fffffff });
    g.drawRoundedRectangle (panelArea.toFloat(), 10.0f, 1.0f);

    for (const auto& cell : knobCells)
    {
        const auto r = cell.reduced (6, 6).toFloat();
        g.setColour (juce::Colour { 0x09ffffff });
        g.fillRoundedRectangle (r, 8.0f);
        g.setColour (juce::Colour { 0x40000000 });
        g.drawRoundedRectangle (r, 8.0f, 1.0f);
    }

    const auto drawMeter = [&g] (juce::Rectangle<int> row, float level, float fill, float hold,
                                 juce::Colour accent, juce::String caption)
    {
        g.setColour (juce::Colour { 0xd9ffffff });
        g.setFont (juce::FontOptions { 12.0f, juce::Font::bold });
        g.drawFittedText (caption, row.removeFromLeft (40), juce::Justification::centredLeft, 1);

        const auto track = row;
        g.setColour (juce::Colour { 0x59000000 });
        g.fillRoundedRectangle (track.toFloat(), 6.0f);
        g.setColour (juce::Colour { 0x14ffffff });
        g.drawRoundedRectangle (track.toFloat(), 6.0f, 1.0f);

        const auto span = track.reduced (8, 4);
        // The fill fraction is clamped to 0..1 and taken of the span, which is the track inset by
        // 8 px horizontally and 4 px vertically.
        const auto barWidth = roundAway (juce::jlimit (0.0f, 1.0f, fill) * static_cast<float> (span.getWidth()));
        const auto midY = static_cast<float> (span.getY() + span.getHeight() / 2);
        // The gradient ends at the bar's own right edge, so the full colour ramp spans the bar
        // whatever its length.
        g.setGradientFill (juce::ColourGradient { accent.withAlpha (static_cast<juce::uint8> (0xf2)),
                                                  static_cast<float> (span.getX()), midY,
                                                  accent.darker (0.7f).withAlpha (static_cast<juce::uint8> (0xcc)),
                                                  static_cast<float> (span.getX() + barWidth), midY, false });

        if (barWidth > 0)
        {
            const juce::Rectangle<int> bar { span.getX(), span.getY(), barWidth, span.getHeight() };
            // The corner radius is 0.45 of the bar's smaller side, capped at 6. A 1 px bar gives
            // 0.45, which is below 0.5, so it is drawn as a plain rectangle.
            const auto corner = juce::jlimit (0.0f, 6.0f, 0.45f * static_cast<float> (juce::jmin (barWidth, span.getHeight())));

            if (corner > 0.5f)
                g.fillRoundedRectangle (bar.toFloat(), corner);
            else
                g.fillRect (bar);
        }

        // With a 16 px row the span is 8 high, so 8/5 = 1 is raised to the 2 px minimum.
        const auto markerWidth = juce::jmax (2, span.getHeight() / 5);
        const auto drawMarker = [&] (float position, juce::Colour colour)
        {
            const auto x = span.getX() + roundAway (juce::jlimit (0.0f, 1.0f, position) * static_cast<float> (span.getWidth()))
                           - markerWidth / 2;
            g.setColour (colour);
            g.fillRect (x, span.getY(), markerWidth, span.getHeight());
        };

        // The hold marker is drawn first, so the level marker covers it where the two overlap.
        drawMarker (hold, accent.darker (0.25f).withAlpha (static_cast<juce::uint8> (0xf2)));
        drawMarker (level, juce::Colour { 0xebffffff });
    };

    const auto drawClipIndicator = [&g] (juce::Rectangle<int> box, bool lit, const juce::String& text)
    {
        g.setColour (juce::Colour { 0x73000000 });
        g.fillRoundedRectangle (box.toFloat(), 4.0f);
        g.setColour (juce::Colour { 0x14ffffff });
        g.drawRoundedRectangle (box.toFloat(), 4.0f, 1.0f);

        g.setColour (lit ? juce::Colour { 0xffff2a2a } : juce::Colour { 0x598b0000 });
        g.fillRoundedRectangle (box.reduced (10, 4).toFloat(), 2.0f);

        g.setColour (juce::Colour { 0xccffffff });
        g.setFont (juce::FontOptions { 10.0f, juce::Font::bold });
        g.drawFittedText (text, box, juce::Justification::centred, 1);
    };

    // The bar length comes from the envelope mapped by LevelScale::toMeter. The level marker and
    // the hold marker use their values directly, clamped to 0..1.
    drawMeter (inMeterArea, audioProcessor.inputRmsLevel.load(), LevelScale::toMeter (audioProcessor.inputEnvelope.load()),
               meterHold[0], inputAccent, "IN");
    drawMeter (outMeterArea, audioProcessor.outputRmsLevel.load(), LevelScale::toMeter (audioProcessor.outputEnvelope.load()),
               meterHold[1], outputAccent, "OUT");
    drawClipIndicator (inClipArea, clipHoldTicks[0] > 0, "CLIP");
    drawClipIndicator (outClipArea, clipHoldTicks[1] > 0, "CLIP");

    auto track = scaleArea;
    // Skips the 40 px caption column, so the scale starts level with the meter tracks.
    track.removeFromLeft (40);
    g.setColour (juce::Colour { 0x4c000000 });
    g.fillRoundedRectangle (track.toFloat(), 6.0f);
    g.setColour (juce::Colour { 0x0fffffff });
    g.drawRoundedRectangle (track.toFloat(), 6.0f, 1.0f);

    const auto span = track.reduced (6, 2);

    for (const auto mark : scaleMarksDb)
    {
        // A mark's position is (dB + 60)/60 of the span, so −18 dB lands at 0.7 of the width.
        const auto x = span.getX() + roundAway (juce::jlimit (0.0f, 1.0f, (mark + 60.0f) / 60.0f) * static_cast<float> (span.getWidth()));
        const auto isZero = juce::exactlyEqual (mark, 0.0f);
        const auto isMinus18 = juce::exactlyEqual (mark, -18.0f);

        // The 0 dB tick is 3 px and red, −18 dB is 2 px and bolder, and the rest are 1 px.
        const auto tickWidth = isZero ? 3 : (isMinus18 ? 2 : 1);
        g.setColour (isZero ? juce::Colour { 0xf2ff0000 } : (isMinus18 ? juce::Colour { 0x8cffffff } : juce::Colour { 0x2effffff }));
        g.fillRect (x - tickWidth / 2, span.getY(), tickWidth, span.getHeight());

        g.setColour (isZero ? juce::Colour { 0xf2ff0000 } : (isMinus18 ? juce::Colour { 0xccffffff } : juce::Colour { 0xa6ffffff }));
        g.setFont (isZero ? juce::FontOptions { 10.5f, juce::Font::bold }
                          : juce::FontOptions { 10.0f, isMinus18 ? juce::Font::bold : juce::Font::plain });
        // Each label sits in a 36 px box centred on its tick.
        g.drawFittedText (juce::String (static_cast<int> (mark)), { x - 18, span.getY(), 36, span.getHeight() },
                          juce::Justification::centred, 1);
    }
}

void KorvaneAudioProcessorEditor::rebuildBackgroundTexture()
{
    if (getWidth() < 1 || getHeight() < 1)
        return;

    const auto w = getWidth();
    const auto h = getHeight();
    juce::Image texture { juce::Image::ARGB, w, h, false };
    juce::Graphics g { texture };

    g.setGradientFill (juce::ColourGradient { juce::Colour { 0xff1a1e24 }, 0.0f, 0.0f,
                                              juce::Colour { 0xff0a0c10 }, static_cast<float> (w), static_cast<float> (h), false });
    g.fillAll();

    g.setColour (juce::Colour { 0x04ffffff });
    // A faint 1 px line on every third row.
    for (int y = 0; y < h; y += 3)
        g.fillRect (0, y, w, 1);

    // The noise is blended over the gradient and lines at 12% opacity.
    g.setOpacity (0.12f);
    g.drawImageAt (renderNoise (w, h), 0, 0);
    backgroundTexture = texture;
}

juce::Image KorvaneAudioProcessorEditor::renderNoise (int width, int height)
{
    juce::Image noise { juce::Image::ARGB, width, height, false };

    // A fixed seed makes every rendering identical, so the texture never shimmers between layouts.
    juce::Random random { 0xBADA55 };
    const juce::Image::BitmapData pixels { noise, juce::Image::BitmapData::writeOnly };

    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            // nextFloat lies in [0, 1), so the value lies in [−8, 8). Truncation toward zero then
            // gives offsets from −7 to 7, and greys from 113 to 127.
            const auto offset = static_cast<int> (random.nextFloat() * 16.0f - 8.0f);
            const auto grey = static_cast<juce::uint8> (juce::jlimit (0, 255, 120 + offset));
            pixels.setPixelColour (x, y, juce::Colour { grey, grey, grey });
        }
    }

    return noise;
}

void KorvaneAudioProcessorEditor::refreshPresetMenu()
{
    // Clearing without notification keeps comboBoxChanged from loading anything while the list is
    // rebuilt.
    presetCombo.clear (juce::dontSendNotification);

    juce::StringArray items;
    for (const auto& name : presetManager->factoryNames)
        items.add (factoryItemPrefix + name);
    for (const auto& name : presetManager->userNames)
        items.add (userItemPrefix + name);

    // IDs run from 1 with factory entries first. With 3 factory and 2 user presets, the factory
    // entries get IDs 1 to 3 and the user entries IDs 4 and 5.
    presetCombo.addItemList (items, 1);

    // After the clear no ID is selected, so the first entry is selected without notification.
    if (presetCombo.getNumItems() > 0 && presetCombo.getSelectedId() <= 0)
        presetCombo.setSelectedId (1, juce::dontSendNotification);
}

void KorvaneAudioProcessorEditor::comboBoxChanged (juce::ComboBox* box)
{
    if (box != &presetCombo)
        return;

    const auto id = presetCombo.getSelectedId();
    const auto numFactory = presetManager->factoryNames.size();

    // Maps the ID back to a list position: with 3 factory presets, ID 5 loads userNames[5 − 3 − 1]
    // = userNames[1]. ID 0, meaning nothing selected, loads nothing.
    if (id >= 1 && id <= numFactory)
        presetManager->loadFactoryPreset (presetManager->factoryNames[id - 1]);
    else if (id > numFactory)
        presetManager->loadUserPreset (presetManager->userNames[id - numFactory - 1]);

    // Asks the host to refresh its display after the preset change.
    audioProcessor.updateHostDisplay();
}

void KorvaneAudioProcessorEditor::buttonClicked (juce::Button* button)
{
    if (button == &savePresetButton)
        showSaveDialog();
    else if (button == &deletePresetButton)
        showDeleteDialog();
}

void KorvaneAudioProcessorEditor::showSaveDialog()
{
    auto window = std::make_unique<juce::AlertWindow> ("Save Preset", juce::String(),
                                                       juce::MessageBoxIconType::QuestionIcon, this);
    window->addTextEditor ("name", {}, "Name:", false);
    window->addButton ("Save", 1);
    window->addButton ("Cancel", 0);
    sizeAndSetMessage (*window, *this, "Enter a preset name:");

    // The raw pointer is taken before the window is moved into the callback, since the local
    // unique_ptr is empty afterwards.
    auto* dialog = window.get();
    // Passing false means the framework does not delete this window; the callback owns it and
    // destroys it whether or not the editor still exists.
    dialog->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [safeThis = juce::Component::SafePointer<KorvaneAudioProcessorEditor> (this),
                                  window = std::move (window)] (int result) mutable
                                 {
                                     if (safeThis != nullptr && result == 1)
                                     {
                                         // Names are trimmed. A name that is empty after trimming
                                         // is ignored, and the menu is rebuilt only when the save
                                         // reports success.
                                         const auto name = window->getTextEditorContents ("name").trim();

                                         if (name.isNotEmpty() && safeThis->presetManager->saveUserPreset (name))
                                             safeThis->refreshPresetMenu();
                                     }

                                     window.reset();
                                 }),
                             false);
}

void KorvaneAudioProcessorEditor::showDeleteDialog()
{
    const auto shown = presetCombo.getText();

    // Only entries shown with the user prefix can be deleted; anything else, including the
    // placeholder text, gets an information box instead.
    if (! shown.startsWith (userItemPrefix))
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, "Delete Preset",
                                                "Factory presets cannot be deleted.");
        return;
    }

    // The preset name is the shown text after the user prefix, which is the form in which
    // refreshPresetMenu added it.
    const auto name = shown.fromFirstOccurrenceOf (userItemPrefix, false, false);
    const auto message = "Delete \"" + name + "\" " + juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x94")) + " Are you sure?";

    auto* dialog = new juce::AlertWindow ("Delete Preset", juce::String(), juce::MessageBoxIconType::WarningIcon, this);
    // Return answers Yes and Escape answers No.
    dialog->addButton ("Yes", 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("No", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    sizeAndSetMessage (*dialog, *this, message);

    // The framework owns this window and deletes it on dismissal, also when it drops the dialog
    // without running the completion; the completion therefore holds it only through a safe
    // pointer, destroys it first when it runs, and the framework then finds it gone.
    dialog->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [safeThis = juce::Component::SafePointer<KorvaneAudioProcessorEditor> (this),
                                  name, window = juce::Component::SafePointer<juce::AlertWindow> (dialog)] (int result) mutable
                                 {
                                     if (safeThis != nullptr && result == 1 && safeThis->presetManager->deleteUserPreset (name))
                                         safeThis->refreshPresetMenu();

                                     window.deleteAndZero();
                                 }),
                             true);
}
