// SPDX-License-Identifier: GPL-3.0-or-later
#include "VelloranAudioProcessorEditor.h"

#include "OptionGUI.h"
#include "VuMeter.h"
#include "WelcomeGUI.h"
#include "EditorSize.h"
#include "engine/ConversionMode.h"
#include "engine/GainMapping.h"
#include "processor/GainParameter.h"
#include "processor/VelloranAudioProcessor.h"
#include "BinaryData.h"

using ortholume::relaxed;

namespace
{
// The meters stand where the artwork's scales leave gaps for them, 19 or 20 pixels apart.
constexpr std::array<int, 8> meterX { 50, 69, 89, 108, 325, 345, 364, 383 };
// All eight meters share this top and height, so every bar ends at row 207 (64 + 143), just above
// the caption bands at rows 210 and 211.
constexpr int meterY = 64;
constexpr int meterWidth = 10;
constexpr int meterHeight = 143;

const juce::Rectangle<int> backgroundArea { 0, 0, ortholume::editorWidth, ortholume::editorHeight };
const juce::Rectangle<int> gearBounds { 418, 5, 18, 18 };
// Below the window's bottom edge: the gain is changed from the host, and the knob follows.
const juce::Rectangle<int> sliderGainBounds { 174, 250, 114, 70 };
const juce::Rectangle<int> titleButtonBounds { 0, 0, 208, 28 };

// Each band surrounds its caption area with room to spare (input band 39..139 against captions at
// 49..118), so the caption images sit on black, not on the artwork.
const juce::Rectangle<int> outputCaptionBand { 314, 211, 100, 14 };
const juce::Rectangle<int> inputCaptionBand { 39, 210, 100, 14 };
const juce::Rectangle<int> inputChannelsArea { 49, 212, 69, 9 };
const juce::Rectangle<int> outputChannelsArea { 324, 212, 69, 9 };
const juce::Rectangle<int> inputFormatArea { 88, 38, 37, 14 };
const juce::Rectangle<int> outputFormatArea { 364, 38, 37, 14 };

// Opacities of the one gear image for its normal, hovered and pressed states; the overlay colours
// passed with them are fully transparent, so opacity is the only difference.
constexpr float gearOpacityNormal = 0.85f;
constexpr float gearOpacityOver = 1.0f;
constexpr float gearOpacityDown = 0.5f;

// Under JUCE's skew the knob's midpoint sits at 0.5 to the power 1/6.5, about 0.9 of the way up
// the range, so the top tenth gets half the travel.
constexpr double gainSkewFactor = 6.5; // puts 0 dB at about the middle of the knob's travel
constexpr int gainTextBoxWidth = 45;
constexpr int gainTextBoxHeight = 15;

constexpr int allEdgesConnected = juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight
                                  | juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom;

// ImageCache keeps recently decoded images keyed on their data, so loadCaptionImages can fetch all
// four captions on each mode change without decoding them every time.
juce::Image loadImage (const char* data, int size)
{
    return juce::ImageCache::getFromMemory (data, size);
}

void drawWholeImage (juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> area)
{
    // The last argument of drawImage is false, so only this colour's alpha counts: opaque black
    // draws the image at full opacity, whatever colour was set before.
    g.setColour (juce::Colour (0xff000000));
    g.drawImage (image, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                 0, 0, image.getWidth(), image.getHeight(), false);
}
} // namespace

VelloranAudioProcessorEditor::VelloranAudioProcessorEditor (VelloranAudioProcessor& processorToShow)
    : AudioProcessorEditor (processorToShow)
{
    engrenage = std::make_unique<juce::ImageButton> ("engrenage");
    addAndMakeVisible (engrenage.get());
    engrenage->addListener (this);
    const auto gear = loadImage (BinaryData::gearIcon_png, BinaryData::gearIcon_pngSize);
    // The button keeps its size, and the image is scaled into the 18-pixel square with its
    // proportions kept; the threshold 0 makes every pixel of the square clickable.
    engrenage->setImages (false, true, true,
                          gear, gearOpacityNormal, juce::Colour (0x00000000),
                          gear, gearOpacityOver, juce::Colour (0x00000000),
                          gear, gearOpacityDown, juce::Colour (0x00000000),
                          0.0f);

    // Each meter gets its slot index and reads that slot of the processor's meterLevels whenever
    // it paints.
    for (size_t slot = 0; slot < vuMeters.size(); ++slot)
    {
        vuMeters[slot] = std::make_unique<VuMeter> (&processorToShow, (int) slot);
        addAndMakeVisible (vuMeters[slot].get());
        vuMeters[slot]->setName ("vuMeter");
    }

    sliderGain = std::make_unique<juce::Slider> ("sliderGain");
    addAndMakeVisible (sliderGain.get());
    // With a 1 dB interval the slider snaps any value it is given to a step, so a host value
    // between steps is shown rounded.
    sliderGain->setRange (ortholume::gainDecibelsAtZero,
                          ortholume::gainDecibelsAtZero + ortholume::gainDecibelsPerUnit, 1.0);
    sliderGain->setSliderStyle (juce::Slider::RotaryVerticalDrag);
    sliderGain->setTextBoxStyle (juce::Slider::TextBoxLeft, false, gainTextBoxWidth, gainTextBoxHeight);
    sliderGain->setColour (juce::Slider::backgroundColourId, juce::Colour (0x00000000));
    sliderGain->setColour (juce::Slider::thumbColourId, juce::Colour (0xffeeeeee));
    sliderGain->setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0x7ffdfdfd));
    sliderGain->setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (0xff797979));
    sliderGain->setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xffd7d7d7));
    sliderGain->setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0x5092928d));
    sliderGain->setColour (juce::Slider::textBoxHighlightColourId, juce::Colour (0x3affffff));
    sliderGain->setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00b9b9b9));
    sliderGain->addListener (this);
    sliderGain->setSkewFactor (gainSkewFactor);

    titleButton = std::make_unique<juce::TextButton> ("new button");
    addAndMakeVisible (titleButton.get());
    // No text: the button only catches clicks for buttonClicked, which toggles the welcome panel.
    titleButton->setButtonText (juce::String());
    titleButton->setConnectedEdges (allEdgesConnected);
    titleButton->addListener (this);
    titleButton->setColour (juce::TextButton::buttonColourId, juce::Colour (0x00bbbbff));
    titleButton->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0x48e8e8e8));

    for (size_t i = 0; i < lastVuMeters.size(); ++i)
    {
        // Numbering goes on after the first six, so these read meterLevels slots 6 and 7 and take
        // meterX[6] and meterX[7] in resized.
        lastVuMeters[i] = std::make_unique<VuMeter> (&processorToShow, (int) (vuMeters.size() + i));
        addAndMakeVisible (lastVuMeters[i].get());
        lastVuMeters[i]->setName ("vuMeter");
    }

    backgroundImage = loadImage (BinaryData::editorBackground_png, BinaryData::editorBackground_pngSize);

    // Comes after every control above exists: setSize calls resized when the size changes, and
    // resized dereferences all of them.
    setSize (ortholume::editorWidth, ortholume::editorHeight);

    // The panels give themselves the editor's size and are shown and hidden, never re-created.
    optionsPanel = std::make_unique<OptionGUI> (&processorToShow);
    // Added hidden and after every other child, so a panel, once shown, lies above the controls
    // and takes the clicks over them.
    addChildComponent (optionsPanel.get());
    welcomePanel = std::make_unique<WelcomeGUI>();
    addChildComponent (welcomePanel.get());

    sliderGain->setTextValueSuffix (" dB");

    // The first tick then brings the knob to the host's value.
    processorToShow.parametersChanged.store (true, relaxed);
    startTimer (timerIntervalMs);

    // Read before loadCaptionImages, which picks the captions from it; the first tick then finds
    // the same mode and reloads nothing.
    displayedMode = processorToShow.idxInputConfig.load (relaxed);
    loadCaptionImages();

    sliderGain->setDoubleClickReturnValue (true, 0.0);

    // Ours alone rather than the process-wide default: another instance closing
    // its window must not take the look of this one with it, and the host's own
    // windows (the Standalone app's title bar) keep theirs.
    setLookAndFeel (&altLookAndFeel);

    // A component's own look and feel wins over its parent's, so these two draw with the
    // transparent one, and children without their own inherit altLookAndFeel.
    titleButton->setLookAndFeel (&transparentButtonLookAndFeel);
    sliderGain->setLookAndFeel (&transparentButtonLookAndFeel);
}

VelloranAudioProcessorEditor::~VelloranAudioProcessorEditor()
{
    // Every component goes before the look and feel it draws with.
    optionsPanel = nullptr;
    welcomePanel = nullptr;
    engrenage = nullptr;

    for (auto& meter : vuMeters)
        meter = nullptr;

    sliderGain = nullptr;
    titleButton = nullptr;

    for (auto& meter : lastVuMeters)
        meter = nullptr;

    // Last, once no child remains, so nothing still points at altLookAndFeel when the members are
    // destroyed.
    setLookAndFeel (nullptr);
}

VelloranAudioProcessor& VelloranAudioProcessorEditor::getVelloranProcessor() const
{
    return static_cast<VelloranAudioProcessor&> (processor);
}

void VelloranAudioProcessorEditor::loadCaptionImages()
{
    // Any index but 1 converts as FuMa to AmbiX, so it is captioned that way too.
    const bool ambixIn = (displayedMode == ortholume::AmbixToFuma);
    const auto wxyz = loadImage (BinaryData::WXYZ_png, BinaryData::WXYZ_pngSize);
    const auto wyzx = loadImage (BinaryData::WYZX_png, BinaryData::WYZX_pngSize);
    const auto ambix = loadImage (BinaryData::ambixLabel_png, BinaryData::ambixLabel_pngSize);
    const auto fuma = loadImage (BinaryData::fumaLabel_png, BinaryData::fumaLabel_pngSize);

    // Each pair is a swap, so input and output always show opposite channel orders and opposite
    // formats.
    inputChannelsImage = ambixIn ? wyzx : wxyz;
    outputChannelsImage = ambixIn ? wxyz : wyzx;
    inputFormatImage = ambixIn ? ambix : fuma;
    outputFormatImage = ambixIn ? fuma : ambix;
}

void VelloranAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff000000));
    drawWholeImage (g, backgroundImage, backgroundArea);

    // Black bands behind the channel captions.
    g.setColour (juce::Colour (0xff000000));
    g.fillRect (outputCaptionBand);
    g.setColour (juce::Colour (0xff000000));
    g.fillRect (inputCaptionBand);

    // Drawn after the bands, so the channel captions lie on black; the format captions at the top
    // go straight onto the artwork.
    drawWholeImage (g, inputChannelsImage, inputChannelsArea);
    drawWholeImage (g, outputChannelsImage, outputChannelsArea);
    drawWholeImage (g, inputFormatImage, inputFormatArea);
    drawWholeImage (g, outputFormatImage, outputFormatArea);
}

void VelloranAudioProcessorEditor::resized()
{
    engrenage->setBounds (gearBounds);

    // Slot 0 lands at x 50 and slot 5 at x 345, so slots 0 to 3 make the left group and slots 4
    // and 5 begin the right one.
    for (size_t slot = 0; slot < vuMeters.size(); ++slot)
        vuMeters[slot]->setBounds (meterX[slot], meterY, meterWidth, meterHeight);

    sliderGain->setBounds (sliderGainBounds);
    titleButton->setBounds (titleButtonBounds);

    for (size_t i = 0; i < lastVuMeters.size(); ++i)
        lastVuMeters[i]->setBounds (meterX[vuMeters.size() + i], meterY, meterWidth, meterHeight);
}

void VelloranAudioProcessorEditor::timerCallback()
{
    // Every tick, whether or not anything changed: the meters keep no level and read the
    // processor's only when they paint.
    for (auto& meter : vuMeters)
        meter->repaint();

    for (auto& meter : lastVuMeters)
        meter->repaint();

    auto& velloran = getVelloranProcessor();

    // Lowered before reading, so that a change arriving while this tick refreshes
    // is picked up by the next one instead of being lost.
    if (! velloran.parametersChanged.exchange (false, relaxed))
        return;

    const float gainValue = ortholume::getGainParameter (velloran);

    // No notification: a value from the host must not be echoed back to it.
    sliderGain->setValue ((double) ortholume::gainParameterToDecibels (gainValue), juce::dontSendNotification);

    const int mode = velloran.idxInputConfig.load (relaxed);

    if (mode != displayedMode)
    {
        displayedMode = mode;
        loadCaptionImages();
        // The whole editor repaints because its own paint draws the captions, and no child holds
        // them.
        repaint();
    }
}

void VelloranAudioProcessorEditor::buttonClicked (juce::Button* button)
{
    // Each button toggles its panel; the welcome panel can also hide itself through its own close
    // button, which this editor does not hear about.
    if (button == engrenage.get())
        optionsPanel->setVisible (! optionsPanel->isVisible());
    else if (button == titleButton.get())
        welcomePanel->setVisible (! welcomePanel->isVisible());
}

void VelloranAudioProcessorEditor::sliderValueChanged (juce::Slider* slider)
{
    if (slider != sliderGain.get())
        return;

    const auto value = ortholume::decibelsToGainParameter (sliderGain->getValue());

    // Sets the parameter, then tells the host, in that order.
    ortholume::setGainParameterNotifyingHost (getVelloranProcessor(), value);
}

void VelloranAudioProcessorEditor::sliderDragStarted (juce::Slider* slider)
{
    // The begin and end calls bracket the values sent during a drag, so the host can group them as
    // one change.
    if (slider == sliderGain.get())
        ortholume::beginGainChangeGesture (getVelloranProcessor());
}

void VelloranAudioProcessorEditor::sliderDragEnded (juce::Slider* slider)
{
    if (slider == sliderGain.get())
        ortholume::endGainChangeGesture (getVelloranProcessor());
}
