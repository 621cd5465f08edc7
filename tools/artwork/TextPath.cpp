// SPDX-License-Identifier: GPL-3.0-or-later
#include "TextPath.h"

namespace ortholume::artwork
{
namespace
{
// Outlines are taken at a large size so that scaling down loses nothing.
constexpr float outlineHeight = 200.0f;
} // namespace

// Turns text into glyph outlines at a height of 200 pixels, laid out on a baseline at the origin.
// The other two functions then place those outlines by the bounds of their ink: stretchedInto
// distorts the ink to fill a box, and fittedToHeight scales it to the box height and aligns it.
juce::Path textOutline (const juce::Typeface::Ptr& typeface, const juce::String& text, float tracking)
{
    juce::Font font (typeface);
    font.setHeight (outlineHeight);
    font.setExtraKerningFactor (tracking);

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);

    juce::Path path;
    glyphs.createPath (path);
    return path;
}

juce::Path stretchedInto (juce::Path path, juce::Rectangle<float> box)
{
    // Passing false lets the x and y scales differ.
    path.applyTransform (path.getTransformToScaleToFit (box, false));
    return path;
}

juce::Path fittedToHeight (juce::Path path, juce::Rectangle<float> box, juce::Justification justification)
{
    const auto ink = path.getBounds();
    const auto scaleY = box.getHeight() / ink.getHeight();
    // For ink 100 wide and 50 high in a 33 by 10 box, scaleY is 0.2 and the width ratio is 0.33,
    // so scaleX is 0.2. The width is 20, and centring puts left at 18.5 - 10 = 8.5.
    const auto scaleX = juce::jmin (scaleY, box.getWidth() / ink.getWidth());
    const auto width = ink.getWidth() * scaleX;

    auto left = box.getX();

    if (justification.testFlags (juce::Justification::right))
        left = box.getRight() - width;
    else if (justification.testFlags (juce::Justification::horizontallyCentred))
        left = box.getCentreX() - width * 0.5f;

    // Moves the ink's top-left corner to the origin before scaling, then moves it to left and the
    // top of the box.
    path.applyTransform (juce::AffineTransform::translation (-ink.getX(), -ink.getY())
                             .scaled (scaleX, scaleY)
                             .translated (left, box.getY()));
    return path;
}
} // namespace ortholume::artwork
