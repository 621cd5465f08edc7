// SPDX-License-Identifier: GPL-3.0-or-later
#include "Artwork.h"
#include "TextPath.h"

#include <cmath>

namespace ortholume::artwork
{
namespace
{
// Draws four small fixed-size images: a gear icon, a grey-level format label, a row of four
// channel letters and a coloured meter gradient. Each starts from a software ARGB image cleared to
// transparent, paints into it and returns it by value. The text images take glyph outlines from
// TextPath and scale them into fixed boxes by their ink. The label is then reduced to sixteen grey
// levels, and the gradient is written pixel by pixel with whole-number channel arithmetic.
juce::Image transparentImage (int width, int height)
{
    return juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
}

/** Straight linear interpolation of each channel, rounded to nearest. */
juce::Colour stepBetween (juce::uint32 from, juce::uint32 to, int step, int steps)
{
    juce::uint32 result = 0;

    for (int shift = 0; shift < 32; shift += 8)
    {
        const auto a = (int) ((from >> shift) & 0xff);
        const auto b = (int) ((to >> shift) & 0xff);
        // Alpha is blended the same way as red, green and blue. Adding steps before dividing by 2
        // * steps rounds to nearest: for a = 0, b = 255, step 1 of 2, the result is (510 + 2) / 4
        // = 128. The steps argument must not be zero.
        const auto value = (2 * (a * (steps - step) + b * step) + steps) / (2 * steps);
        result |= (juce::uint32) value << shift;
    }

    return juce::Colour (result);
}
} // namespace

juce::Image gearIcon()
{
    constexpr int size = 22;
    constexpr int teeth = 8;
    constexpr float outerRadius = 10.5f, rootRadius = 7.2f, holeRadius = 3.0f;
    constexpr float tipHalfAngle = 0.17f, rootHalfAngle = 0.28f; // radians
    const juce::Point<float> centre (11.0f, 11.0f);

    juce::Path gear;

    for (int tooth = 0; tooth < teeth; ++tooth)
    {
        // Each tooth adds an inner root point, two tip points and an outer root point. The next
        // tooth's first lineTo forms the gap between two teeth.
        const auto angle = juce::MathConstants<float>::twoPi * (float) tooth / (float) teeth;
        const auto rootIn = centre.getPointOnCircumference (rootRadius, angle - rootHalfAngle);

        if (tooth == 0)
            gear.startNewSubPath (rootIn);
        else
            gear.lineTo (rootIn);

        gear.lineTo (centre.getPointOnCircumference (outerRadius, angle - tipHalfAngle));
        gear.lineTo (centre.getPointOnCircumference (outerRadius, angle + tipHalfAngle));
        gear.lineTo (centre.getPointOnCircumference (rootRadius, angle + rootHalfAngle));
    }

    // Joins the last tooth's outer root point back to the first tooth's inner root point.
    gear.closeSubPath();
    gear.addEllipse (centre.x - holeRadius, centre.y - holeRadius, holeRadius * 2.0f, holeRadius * 2.0f);
    // With even-odd filling the circle is left empty whatever direction it was drawn in.
    gear.setUsingNonZeroWinding (false);

    auto image = transparentImage (size, size);
    juce::Graphics g (image);
    g.setColour (juce::Colour (0xfffcfcfc));
    g.fillPath (gear);
    return image;
}

juce::Image formatLabel (const juce::Typeface::Ptr& typeface, const juce::String& word, int paperWidth)
{
    constexpr int width = 37, height = 14;
    constexpr int greyLevels = 16;

    auto image = transparentImage (width, height);

    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        // Only the first paperWidth columns get a white background; the columns to its right stay
        // transparent.
        g.fillRect (0, 0, paperWidth, height);
        g.setColour (juce::Colours::black);
        g.fillPath (fittedToHeight (textOutline (typeface, word),
                                    { 2.0f, 2.0f, (float) paperWidth - 4.0f, 10.0f },
                                    juce::Justification::horizontallyCentred));
    }

    // Sixteen greys keep the label within a 16-colour palette.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < paperWidth; ++x)
        {
            const auto grey = image.getPixelAt (x, y).getRed();
            // Maps 0 to 255 onto 0 to 15, rounded: grey 128 gives (1920 + 127) / 255 = 8, so the
            // pixel becomes 8/15 grey. Reading only red is enough because the pixels here are
            // white, black or grey. The loop covers only the paper columns, so the transparent
            // columns are left unchanged.
            const auto level = (grey * (greyLevels - 1) + 127) / 255;
            image.setPixelAt (x, y, juce::Colour::greyLevel ((float) level / (float) (greyLevels - 1)));
        }

    return image;
}

juce::Image channelLetters (const juce::Typeface::Ptr& typeface, const juce::String& letters)
{
    // Columns chosen so that each letter centres under its meter when the
    // caption is drawn below a meter group; the first letter is a wide W.
    const juce::Rectangle<float> boxes[] = { { 1.0f, 0.0f, 11.0f, 9.0f }, { 22.0f, 0.0f, 7.0f, 9.0f }, { 42.0f, 0.0f, 7.0f, 9.0f }, { 61.0f, 0.0f, 7.0f, 9.0f } };
    // The drawing loop reads exactly four boxes, so the caption must have four letters.
    jassert (letters.length() == 4);

    auto image = transparentImage (69, 9);
    juce::Graphics g (image);
    g.setColour (juce::Colour (0xfffefefe));

    for (int i = 0; i < 4; ++i)
        g.fillPath (stretchedInto (textOutline (typeface, letters.substring (i, i + 1)), boxes[i]));

    return image;
}

juce::Image meterGradient()
{
    constexpr int width = 10, height = 143;
    constexpr juce::uint32 red = 0xffff0101, orange = 0xfffd752e, orangeEnd = 0xfffcf961;
    constexpr juce::uint32 yellow = 0xfffbff63, green = 0xff3bf028;
    // Rows 0 to 20 are red and row 21 is split at column 4. Rows 22 to 36 blend orange into
    // orangeEnd in 14 steps, so row 36 is exactly orangeEnd. Rows 37 to 110 blend yellow into
    // green. Rows 111 to 142 fall through to plain green.
    constexpr int stepRow = 21, orangeFirst = 22, orangeLast = 36, yellowFirst = 37, yellowLast = 110;
    constexpr int stepSplitColumn = 4;

    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());

    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            juce::Colour colour (green);

            if (y < stepRow)
                colour = juce::Colour (red);
            else if (y == stepRow)
                colour = juce::Colour (x < stepSplitColumn ? 0xfffe3d18 : 0xfffe3716);
            else if (y <= orangeLast)
                colour = stepBetween (orange, orangeEnd, y - orangeFirst, orangeLast - orangeFirst);
            else if (y <= yellowLast)
                colour = stepBetween (yellow, green, y - yellowFirst, yellowLast - yellowFirst);

            image.setPixelAt (x, y, colour);
        }
    }

    return image;
}
} // namespace ortholume::artwork
