// SPDX-License-Identifier: GPL-3.0-or-later
#include "ContactSheet.h"

#include "Artwork.h"

namespace ortholume::artwork
{
namespace
{
// Rows wrap before a picture would cross the right margin, so this width bounds every row except
// one that holds a single oversize picture.
constexpr int sheetWidth = 1840;
constexpr int margin = 24;
constexpr int zoom = 4;
constexpr int labelHeight = 22;
// Knob frames wrap by count before they wrap by width: after 16 frames x is 24 + 16 × 94 = 1528,
// still well inside the sheet, so the 127 frames fill eight rows and the last row holds 15.
constexpr int framesPerRow = 16;
// The first, centre and last frames of the 127-frame strip, which are shown again at 4x.
const int zoomedKnobFrames[] = { 0, 63, 126 };

void drawChecked (juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> area)
{
    constexpr int square = 8;

    for (int y = area.getY(); y < area.getBottom(); y += square)
        for (int x = area.getX(); x < area.getRight(); x += square)
        {
            // Parity is counted from the area's corner, so every picture starts on a light square
            // wherever it sits on the sheet.
            const bool dark = (((x - area.getX()) / square + (y - area.getY()) / square) % 2) != 0;
            g.setColour (dark ? juce::Colour (0xff3a3c40) : juce::Colour (0xff55585d));
            // The intersection trims the squares at the right and bottom edges to the area.
            g.fillRect (juce::Rectangle<int> (x, y, square, square).getIntersection (area));
        }

    // Nearest-neighbour scaling keeps each source pixel a sharp 4 × 4 block in the zoomed copies.
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImage (image, area.toFloat());
}

juce::Image knobFrame (const juce::Image& strip, int frame)
{
    // Frames are stacked vertically, so frame 63 starts at y 63 × 70 = 4410.
    return strip.getClippedImage ({ 0, frame * knobFrameSize, knobFrameSize,
                                    knobFrameSize });
}

/** Places pictures left to right, starting a new row when the sheet is full. */
struct Layout
{
    int x = margin, y = margin, rowHeight = 0;

    juce::Rectangle<int> place (int width, int height)
    {
        // The first picture of a row is placed even if it overflows, so no empty row is ever
        // opened.
        if (x > margin && x + width > sheetWidth - margin)
            newRow();

        const juce::Rectangle<int> area (x, y, width, height);
        x += width + margin;
        // A row is as tall as its tallest picture, and newRow moves down by that height plus one
        // margin.
        rowHeight = juce::jmax (rowHeight, height);
        return area;
    }

    void newRow()
    {
        y += rowHeight + margin;
        x = margin;
        rowHeight = 0;
    }
};

struct Drawing
{
    juce::Image image;
    juce::Rectangle<int> area;
};

std::vector<Drawing> layOut (const std::vector<ContactSheetEntry>& entries, Layout& layout,
                             std::vector<std::pair<juce::String, juce::Point<int>>>& labels)
{
    std::vector<Drawing> drawings;

    for (const auto& entry : entries)
    {
        // The label sits at the left margin of a fresh row and pushes the pictures down by
        // labelHeight.
        labels.push_back ({ entry.name, { margin, layout.y } });
        layout.y += labelHeight;
        // A knob strip is recognised only by its height, 70 × 127 = 8890 pixels.
        const auto isKnobStrip = entry.image.getHeight() == knobFrameSize * knobFrameCount;

        if (isKnobStrip)
        {
            for (int frame = 0; frame < knobFrameCount; ++frame)
            {
                if (frame > 0 && frame % framesPerRow == 0)
                    layout.newRow();

                drawings.push_back ({ knobFrame (entry.image, frame),
                                      layout.place (knobFrameSize, knobFrameSize) });
            }

            layout.newRow();

            for (auto frame : zoomedKnobFrames)
                drawings.push_back ({ knobFrame (entry.image, frame),
                                      layout.place (knobFrameSize * zoom, knobFrameSize * zoom) });
        }
        else
        {
            drawings.push_back ({ entry.image, layout.place (entry.image.getWidth(), entry.image.getHeight()) });
            drawings.push_back ({ entry.image, layout.place (entry.image.getWidth() * zoom,
                                                             entry.image.getHeight() * zoom) });
        }

        layout.newRow();
    }

    return drawings;
}
} // namespace

juce::Image drawContactSheet (const std::vector<ContactSheetEntry>& entries, const juce::Typeface::Ptr& typeface)
{
    Layout layout;
    std::vector<std::pair<juce::String, juce::Point<int>>> labels;
    const auto drawings = layOut (entries, layout, labels);

    // The height is known only once layOut has moved layout.y past the last row. RGB keeps the
    // sheet opaque.
    juce::Image sheet (juce::Image::RGB, sheetWidth, layout.y + margin, true, juce::SoftwareImageType());
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff2b2d30));

    juce::Font font (typeface);
    font.setHeight (16.0f);
    g.setFont (font);
    g.setColour (juce::Colour (0xffe6e6e6));

    for (const auto& [name, position] : labels)
        g.drawText (name + "  (1:1 and " + juce::String (zoom) + "x)", position.x, position.y, sheetWidth, labelHeight - 4,
                    juce::Justification::centredLeft);

    for (const auto& drawing : drawings)
        drawChecked (g, drawing.image, drawing.area);

    return sheet;
}
} // namespace ortholume::artwork
