// SPDX-License-Identifier: GPL-3.0-or-later
#include "Artwork.h"
#include "TextPath.h"

namespace ortholume::artwork
{
namespace
{
constexpr int size = 256;
constexpr float tileInset = 8.0f, tileCorner = 44.0f, rimThickness = 5.0f;
constexpr float columnSpacing = 50.0f, discRadius = 22.0f;
constexpr float topRow = 62.0f, bottomRow = 194.0f;
constexpr float strandThickness = 12.0f, strandGap = 7.0f, letterHeight = 20.0f;

const juce::Colour tileBlack (0xff010101);
const juce::Colour ochreShade (0xff120e03);
const juce::Colour rimBlue (0xff4a5d70);
const juce::Colour letterBlack (0xff1b1d20);

/** One channel: its column on the input side (FuMa's W X Y Z) and on the
    output side (ambiX's W Y Z X), in the editor's and the knob's colours. */
struct Channel
{
    juce::String letter;
    int fromColumn, toColumn;
    juce::Colour colour;
};

// Drawn back to front: X, the one that travels furthest, crosses on top.
const Channel channels[] = {
    { "W", 0, 0, juce::Colour (0xffe6e6e6) },
    { "Z", 3, 2, juce::Colour (0xff6eaac1) },
    { "Y", 2, 1, juce::Colour (0xff8fd0e8) },
    { "X", 1, 3, juce::Colour (0xffbace46) },
};

float columnX (int column)
{
    return (float) size * 0.5f + columnSpacing * ((float) column - 1.5f);
}

juce::Path strand (const Channel& channel)
{
    const auto from = columnX (channel.fromColumn), to = columnX (channel.toColumn);
    const auto middle = (topRow + bottomRow) * 0.5f;

    juce::Path path;
    path.startNewSubPath (from, topRow);
    path.cubicTo (from, middle, to, middle, to, bottomRow);
    return path;
}

void drawTile (juce::Graphics& g)
{
    const juce::Rectangle<float> tile (tileInset, tileInset, (float) size - 2.0f * tileInset,
                                       (float) size - 2.0f * tileInset);
    juce::Path outline;
    outline.addRoundedRectangle (tile, tileCorner);

    g.setColour (tileBlack);
    g.fillPath (outline);

    // The editor's two ochre lenses, faint, as on its background.
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (outline);
        g.setColour (ochreShade);
        g.fillEllipse (-120.0f, 20.0f, 200.0f, 216.0f);
        g.fillEllipse ((float) size - 80.0f, 20.0f, 200.0f, 216.0f);
    }

    // A rim, so that the tile keeps its edge on a dark panel.
    g.setColour (rimBlue);
    g.strokePath (outline, juce::PathStrokeType (rimThickness));
}

void drawDisc (juce::Graphics& g, const juce::Typeface::Ptr& typeface, const Channel& channel, float x, float y)
{
    g.setColour (channel.colour);
    g.fillEllipse (juce::Rectangle<float> (discRadius * 2.0f, discRadius * 2.0f).withCentre ({ x, y }));

    g.setColour (letterBlack);
    const juce::Rectangle<float> box (x - discRadius, y - letterHeight * 0.5f, discRadius * 2.0f, letterHeight);
    g.fillPath (fittedToHeight (textOutline (typeface, channel.letter), box, juce::Justification::horizontallyCentred));
}
} // namespace

juce::Image appIcon (const juce::Typeface::Ptr& typeface)
{
    juce::Image image (juce::Image::ARGB, size, size, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    drawTile (g);

    // Each strand is cut out of the ones beneath by a band of the tile's black,
    // so crossings stay readable when the icon is shrunk.
    for (const auto& channel : channels)
    {
        const auto path = strand (channel);
        g.setColour (tileBlack);
        g.strokePath (path, juce::PathStrokeType (strandThickness + 2.0f * strandGap));
        g.setColour (channel.colour);
        g.strokePath (path, juce::PathStrokeType (strandThickness));
    }

    for (const auto& channel : channels)
    {
        drawDisc (g, typeface, channel, columnX (channel.fromColumn), topRow);
        drawDisc (g, typeface, channel, columnX (channel.toColumn), bottomRow);
    }

    return image;
}
} // namespace ortholume::artwork
