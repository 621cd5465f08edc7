// SPDX-License-Identifier: GPL-3.0-or-later
#include "WelcomeGUI.h"

namespace
{
const char* const titleText = "Ortholume v1.0";
const char* const makerHostName = "brackenfold.com";
const char* const makerAddress = "https://brackenfold.com";

constexpr float titleFontHeight = 16.0f;
constexpr float linkFontHeight = 14.0f;
const juce::Colour titleColour (0xfffcfcfc);
const juce::Colour linkColour (0xffe10035);

const juce::Rectangle<int> titleBounds { 134, 42, 175, 52 };
const juce::Rectangle<int> linkBounds { 140, 172, 168, 22 };
} // namespace

WelcomeGUI::WelcomeGUI()
{
    // juce::translate returns the text unchanged unless a loaded translation table has an entry
    // for it; the title, host name and address all pass through it.
    labelTitle = std::make_unique<juce::Label> ("labelTitle", juce::translate (titleText));
    addAndMakeVisible (labelTitle.get());
    labelTitle->setFont (juce::Font (titleFontHeight, juce::Font::plain));
    labelTitle->setJustificationType (juce::Justification::centred);
    labelTitle->setEditable (false, false, false);
    labelTitle->setColour (juce::Label::textColourId, titleColour);
    labelTitle->setColour (juce::TextEditor::textColourId, juce::Colour (0xff000000));
    labelTitle->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));

    // Lies above the title so that a click on the title closes the panel too.
    closeButton = std::make_unique<juce::TextButton> ("closeButton");
    addAndMakeVisible (closeButton.get());
    closeButton->setButtonText (juce::String());
    closeButton->setConnectedEdges (AltLookAndFeel_transparentButton::allEdgesConnected);
    closeButton->addListener (this);
    // Transparent in both states, so the full-size button catches clicks without covering the
    // artwork or the title.
    closeButton->setColour (juce::TextButton::buttonColourId, juce::Colour (0x00ffffff));
    closeButton->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0x00ffffff));

    // Added after the close button, so it lies above it and keeps its own clicks; a click anywhere
    // else hits the close button.
    websiteLink = std::make_unique<juce::HyperlinkButton> (juce::translate (makerHostName),
                                                           juce::URL (juce::translate (makerAddress)));
    addAndMakeVisible (websiteLink.get());
    websiteLink->setTooltip (juce::translate (makerAddress));
    websiteLink->setButtonText (juce::translate (makerHostName));
    websiteLink->setColour (juce::HyperlinkButton::textColourId, linkColour);

    // Comes after all three children exist: setSize calls resized when the size changes, and
    // resized sets their bounds.
    setSize (ortholume::editorWidth, ortholume::editorHeight);
    closeButton->setLookAndFeel (&transparentButtonLookAndFeel);

    // The text follows the button's height; the font only fixes face and style.
    websiteLink->setFont (juce::Font (linkFontHeight, juce::Font::plain), true,
                          juce::Justification::horizontallyCentred);
}

WelcomeGUI::~WelcomeGUI()
{
    // The children go first; transparentButtonLookAndFeel, declared before them, is destroyed last
    // anyway.
    labelTitle = nullptr;
    closeButton = nullptr;
    websiteLink = nullptr;
}

void WelcomeGUI::paint (juce::Graphics&)
{
    // Transparent: the editor's artwork shows around the title and the link.
}

void WelcomeGUI::resized()
{
    labelTitle->setBounds (titleBounds);
    // Spans the whole panel, the size set in the constructor, so any click off the link closes it.
    closeButton->setBounds (0, 0, ortholume::editorWidth, ortholume::editorHeight);
    websiteLink->setBounds (linkBounds);
}

void WelcomeGUI::buttonClicked (juce::Button* button)
{
    // Only the close button has this panel as its listener; once hidden, the panel is shown again
    // only through the editor's title button.
    if (button == closeButton.get())
        setVisible (false);
}
