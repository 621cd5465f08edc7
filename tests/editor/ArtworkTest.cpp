// SPDX-License-Identifier: GPL-3.0-or-later
// The embedded artwork must fit the code that draws it pixel for pixel: the
// scale behind the meters, the captions under them, the knob frames.

#include "EditorTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace ortholume::testing;

namespace
{
// Fully opaque white in JUCE's ARGB packing, with alpha in the top byte. Tick and scale pixels are
// compared against it exactly, with no tolerance.
constexpr juce::uint32 white = 0xffffffff;

// Holds the facts expected of one embedded PNG. The first test checks its header bytes against
// colourType and its decoded size against width and height.
struct PngResource
{
    const char* name;
    const char* data;
    int size;
    int width, height;
    int colourType; // 3 palette, 6 RGBA
};

// The knob strip's height of 127 * 70 = 8890 stacks 127 frames of 70 by 70 pixels vertically,
// which is the layout knobFrame and the knob test rely on.
const PngResource pngResources[] = {
    { "editorBackground", BinaryData::editorBackground_png, BinaryData::editorBackground_pngSize, 443, 233, 3 },
    { "gearIcon", BinaryData::gearIcon_png, BinaryData::gearIcon_pngSize, 22, 22, 6 },
    { "ambixLabel", BinaryData::ambixLabel_png, BinaryData::ambixLabel_pngSize, 37, 14, 3 },
    { "fumaLabel", BinaryData::fumaLabel_png, BinaryData::fumaLabel_pngSize, 37, 14, 3 },
    { "WXYZ", BinaryData::WXYZ_png, BinaryData::WXYZ_pngSize, 69, 9, 6 },
    { "WYZX", BinaryData::WYZX_png, BinaryData::WYZX_pngSize, 69, 9, 6 },
    { "vuMeterVertical", BinaryData::vuMeterVertical_png, BinaryData::vuMeterVertical_pngSize, 10, 143, 6 },
    { "bouton_G_70x70", BinaryData::bouton_G_70x70_png, BinaryData::bouton_G_70x70_pngSize, 70, 127 * 70, 6 },
};

// Decodes the editor artwork afresh from the embedded bytes each time it is called.
juce::Image background() { return decode (BinaryData::editorBackground_png, BinaryData::editorBackground_pngSize); }

/** Expected colour of an evenly stepped row, channel by channel. */
juce::Colour evenStep (juce::uint32 from, juce::uint32 to, int step, int steps)
{
    // Interpolates one 8-bit channel, taken at the given shift, linearly in double and rounds it.
    // From 0xfffd752e to 0xfffcf961 at step 7 of 14, green goes 117 + 132 * 0.5 = 183, and blue
    // goes 46 + 51 * 0.5 = 71.5, which lround makes 72.
    const auto channel = [&] (int shift) {
        const double a = (from >> shift) & 0xff, b = (to >> shift) & 0xff;
        return (juce::uint8) std::lround (a + (b - a) * step / steps);
    };

    // The shifts 16, 8, 0 and 24 pick red, green, blue and alpha out of ARGB, in the argument
    // order of this Colour constructor.
    return juce::Colour (channel (16), channel (8), channel (0), channel (24));
}

// Compares every pixel of the row against column 0. An image one pixel wide, or with no width,
// counts as uniform.
bool isRowUniform (const juce::Image& image, int y)
{
    for (int x = 1; x < image.getWidth(); ++x)
        if (image.getPixelAt (x, y) != image.getPixelAt (0, y))
            return false;

    return true;
}

/** Runs of columns holding any ink, as inclusive (first, last) pairs. */
std::vector<std::pair<int, int>> inkColumnRuns (const juce::Image& image)
{
    // Gives an empty vector when no column has ink. Ink in columns 1, 2, 3 and 5 gives {(1, 3),
    // (5, 5)}.
    std::vector<std::pair<int, int>> runs;

    for (int x = 0; x < image.getWidth(); ++x)
    {
        // A column counts as ink if any one of its pixels has non-zero alpha, however faint.
        bool ink = false;

        for (int y = 0; y < image.getHeight(); ++y)
            ink = ink || image.getPixelAt (x, y).getAlpha() > 0;

        if (! ink)
            continue;

        // Extends the last run only when it ended on the column just before. A gap of even one
        // column starts a new run.
        if (! runs.empty() && runs.back().second == x - 1)
            runs.back().second = x;
        else
            runs.push_back ({ x, x });
    }

    return runs;
}

// Frame k starts at row k * 70. Valid frames are 0 to 126, and the last one covers rows 8820 to
// 8889.
juce::Image knobFrame (const juce::Image& strip, int frame)
{
    return strip.getClippedImage ({ 0, frame * 70, 70, 70 });
}
} // namespace

TEST (EditorArtwork, EveryImageIsANonInterlacedPngOfItsSize)
{
    for (const auto& resource : pngResources)
    {
        SCOPED_TRACE (resource.name);
        const auto* bytes = reinterpret_cast<const juce::uint8*> (resource.data);
        // 33 bytes is the 8-byte signature plus the whole IHDR chunk, made of length, type, 13
        // data bytes and CRC. This guarantees byte 28 exists before it is read.
        ASSERT_GT (resource.size, 33);
        EXPECT_EQ (0, std::memcmp (bytes, "\x89PNG\r\n\x1a\n", 8));
        // The chunk type follows the 8-byte signature and the 4-byte length, so the first chunk
        // must be IHDR.
        EXPECT_EQ (0, std::memcmp (bytes + 12, "IHDR", 4));
        // Width fills bytes 16 to 19 and height bytes 20 to 23, so byte 24 is the first IHDR field
        // after them.
        EXPECT_EQ (8, bytes[24]); // bit depth
        EXPECT_EQ (resource.colourType, bytes[25]);
        EXPECT_EQ (0, bytes[28]); // not interlaced

        // The decoded size must match the table as well, not just the header bytes.
        const auto image = decode (resource.data, resource.size);
        EXPECT_EQ (resource.width, image.getWidth());
        EXPECT_EQ (resource.height, image.getHeight());
    }
}

TEST (EditorArtwork, MeterGradientHasTheScaleColoursRowByRow)
{
    const auto meter = decode (BinaryData::vuMeterVertical_png, BinaryData::vuMeterVertical_pngSize);
    // Guards the fixed 143-row loop below against indexing past the image.
    ASSERT_EQ (143, meter.getHeight());

    for (int y = 0; y < 143; ++y)
    {
        SCOPED_TRACE ("row " + std::to_string (y));

        // Row 21 alone is split, with columns 0 to 3 in one colour and 4 to 9 in another. It skips
        // the uniformity assertion that every other row must pass.
        if (y == 21)
        {
            for (int x = 0; x < 10; ++x)
                EXPECT_EQ (x < 4 ? 0xfffe3d18u : 0xfffe3716u, meter.getPixelAt (x, y).getARGB());

            continue;
        }

        // Stops the test at the first non-uniform row, because column 0 would not then speak for
        // the whole row.
        ASSERT_TRUE (isRowUniform (meter, y));
        const auto colour = meter.getPixelAt (0, y);

        // The bands run as follows: rows 0 to 20 are one flat colour; rows 22 to 36 are a 15-row
        // ramp over 14 steps; rows 37 to 110 are a 74-row ramp over 73 steps; rows 111 to 142 hold
        // the second ramp's end colour. Ramp rows may differ by the tolerance of 1 passed to
        // colourNear.
        if (y <= 20)
            EXPECT_EQ (0xffff0101u, colour.getARGB());
        else if (y <= 36)
            EXPECT_TRUE (colourNear (colour, evenStep (0xfffd752e, 0xfffcf961, y - 22, 14).getARGB(), 1));
        else if (y <= 110)
            EXPECT_TRUE (colourNear (colour, evenStep (0xfffbff63, 0xff3bf028, y - 37, 73).getARGB(), 1));
        else
            EXPECT_EQ (0xff3bf028u, colour.getARGB());
    }

    // The ends of both ramps are exact.
    EXPECT_EQ (0xfffd752eu, meter.getPixelAt (0, 22).getARGB());
    // Row 36 is step 14 of 14 and row 37 is step 0 of the next ramp, so the two ramps meet without
    // an exact colour repeating.
    EXPECT_EQ (0xfffcf961u, meter.getPixelAt (0, 36).getARGB());
    EXPECT_EQ (0xfffbff63u, meter.getPixelAt (0, 37).getARGB());
    EXPECT_EQ (0xff3bf028u, meter.getPixelAt (0, 110).getARGB());
}

TEST (EditorArtwork, FirstNonRedMeterRowLiesOnTheZeroDecibelTick)
{
    const auto meter = decode (BinaryData::vuMeterVertical_png, BinaryData::vuMeterVertical_pngSize);
    const auto editor = background();
    // This must equal the 64 that EditorRenderingTest adds to each bar top.
    constexpr int meterTop = 64; // the editor's layout
    constexpr int zeroDecibelRow = 85;

    int firstNonRed = 0;

    // Stops at the first row whose column 0 differs. With the gradient above, rows 0 to 20 match,
    // so firstNonRed is 21 and 64 + 21 = 85.
    while (firstNonRed < meter.getHeight() && meter.getPixelAt (0, firstNonRed).getARGB() == 0xffff0101)
        ++firstNonRed;

    EXPECT_EQ (zeroDecibelRow, meterTop + firstNonRed);
    // Row 85 is 65 + 20, a 10 dB tick row. Columns 39 and 403 are the outer ends of the first and
    // last tick columns in the tick test.
    EXPECT_EQ (white, editor.getPixelAt (39, zeroDecibelRow).getARGB());
    EXPECT_EQ (white, editor.getPixelAt (403, zeroDecibelRow).getARGB());
}

TEST (EditorArtwork, ScaleTicksFillTheirColumnsEveryFourRowsAndLeaveTheMeterGapsFree)
{
    // Each column's ink on the 10 dB rows and on the other tick rows.
    struct Column
    {
        // Every pixel from majorLeft to majorRight is checked on each row. On tick rows that are
        // not 10 dB rows, only minorLeft to minorRight may be white.
        int majorLeft, majorRight, minorLeft, minorRight;
    };
    // For the first column: on 10 dB rows, x 39 to 46 are white; on other tick rows, only 42 to
    // 46; on any other row, none.
    const Column columns[] = {
        { 39, 46, 42, 46 },
        { 63, 65, 63, 65 },
        { 82, 85, 82, 85 },
        { 102, 105, 102, 105 },
        { 121, 128, 121, 125 },
        { 314, 321, 317, 321 },
        { 338, 340, 338, 340 },
        { 357, 360, 357, 360 },
        { 377, 380, 377, 380 },
        { 396, 403, 396, 400 },
    };
    // These spans hold the meters; for example, the first meter at x 50 to 59 lies inside 47 to
    // 62. None of their pixels may be white on any row checked.
    const std::pair<int, int> meterGaps[] = { { 47, 62 }, { 66, 81 }, { 86, 101 }, { 106, 120 }, { 322, 337 }, { 341, 356 }, { 361, 376 }, { 381, 395 } };

    const auto editor = background();

    // The range starts a few rows above the first tick at 65 and ends a few rows below the last at
    // 205, so stray tick ink there fails too.
    for (int y = 60; y <= 210; ++y)
    {
        SCOPED_TRACE ("row " + std::to_string (y));
        // Every fourth row from 65 to 205 is a tick row, 36 in all. Every twentieth, 65, 85 and so
        // on up to 205, is a 10 dB row, 8 in all.
        const bool tickRow = y >= 65 && y <= 205 && (y - 65) % 4 == 0;
        const bool tenDecibelRow = tickRow && (y - 65) % 20 == 0;

        for (const auto& column : columns)
        {
            const auto inkLeft = tenDecibelRow ? column.majorLeft : column.minorLeft;
            const auto inkRight = tenDecibelRow ? column.majorRight : column.minorRight;

            for (int x = column.majorLeft; x <= column.majorRight; ++x)
            {
                const bool expectWhite = tickRow && x >= inkLeft && x <= inkRight;
                // Comparing the two booleans fails both on missing ink and on white where none
                // belongs.
                EXPECT_EQ (expectWhite, editor.getPixelAt (x, y).getARGB() == white) << "x " << x;
            }
        }

        for (const auto& [left, right] : meterGaps)
            for (int x = left; x <= right; ++x)
                EXPECT_NE (white, editor.getPixelAt (x, y).getARGB()) << "x " << x;
    }
}

TEST (EditorArtwork, HeadingsBracketsAndOrnamentLeaveRoomForTheCaptions)
{
    const auto editor = background();
    // Uses brightness rather than exact colour, so antialiased heading ink above half brightness
    // counts.
    const auto isLight = [&editor] (int x, int y) { return editor.getPixelAt (x, y).getBrightness() > 0.5f; };

    // Headings: light ink only inside their boxes, in the band they share with the captions.
    const struct
    {
        // The search box is wider than the expected ink box, so light ink that strays beyond the
        // heading is caught. For the first heading, columns 40 to 87 are searched and ink must
        // span 51 to 83.
        int left, right, searchLeft, searchRight;
    } headings[] = { { 51, 83, 40, 87 }, { 317, 360, 300, 363 } };

    for (const auto& heading : headings)
    {
        // The sentinels stay as they are if no light pixel is found, and then all four
        // expectations fail.
        int inkLeft = 1000, inkRight = -1, inkTop = 1000, inkBottom = -1;

        for (int y = 34; y <= 52; ++y)
            for (int x = heading.searchLeft; x <= heading.searchRight; ++x)
                if (isLight (x, y))
                {
                    inkLeft = std::min (inkLeft, x);
                    inkRight = std::max (inkRight, x);
                    inkTop = std::min (inkTop, y);
                    inkBottom = std::max (inkBottom, y);
                }

        EXPECT_EQ (heading.left, inkLeft);
        EXPECT_EQ (heading.right, inkRight);
        EXPECT_EQ (40, inkTop);
        EXPECT_EQ (48, inkBottom);
    }

    // These 37 by 14 boxes at y 38 are where the format labels are drawn, matching the label size
    // and the render test's positions. The artwork beneath must stay dark there.
    for (int captionX : { 88, 364 })
        for (int y = 38; y < 38 + 14; ++y)
            for (int x = captionX; x < captionX + 37; ++x)
                EXPECT_FALSE (isLight (x, y)) << "caption area " << x << ", " << y;

    constexpr juce::uint32 bracketGrey = 0xff6a6e72;
    const struct
    {
        int left, right, stub;
    } brackets[] = { { 47, 120, 83 }, { 322, 395, 358 } };

    for (const auto& bracket : brackets)
    {
        // The bar at row 57 spans the same outer ends, 47 to 120 and 322 to 395, as the meter
        // gaps.
        for (int x = bracket.left; x <= bracket.right; ++x)
            EXPECT_EQ (bracketGrey, editor.getPixelAt (x, 57).getARGB()) << "x " << x;

        // The ends drop to row 61 and stop before row 62. The stub rises to row 54 and stops
        // before row 53.
        EXPECT_EQ (bracketGrey, editor.getPixelAt (bracket.left, 61).getARGB());
        EXPECT_EQ (bracketGrey, editor.getPixelAt (bracket.right, 61).getARGB());
        EXPECT_NE (bracketGrey, editor.getPixelAt (bracket.left, 62).getARGB());
        EXPECT_EQ (bracketGrey, editor.getPixelAt (bracket.stub, 54).getARGB());
        EXPECT_NE (bracketGrey, editor.getPixelAt (bracket.stub, 53).getARGB());
    }

    // The render test later expects two of these points, 212,148 and 223,137, to be covered by the
    // options panel.
    for (auto [x, y] : { std::pair { 212, 105 }, { 212, 126 }, { 212, 148 }, { 223, 115 }, { 223, 137 }, { 234, 126 } })
        EXPECT_EQ (0xff4a5d70u, editor.getPixelAt (x, y).getARGB()) << x << ", " << y;
}

TEST (EditorArtwork, WordmarksAndScaleNumbersStandInTheirColumns)
{
    const auto editor = background();

    /** Inclusive horizontal extent of light ink in a box, or (-1, -1) when there is none. */
    const auto inkSpan = [&editor] (int left, int right, int top, int bottom) {
        // A value of -1 in both halves means no light pixel was found in the box.
        std::pair<int, int> span { -1, -1 };

        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
                if (editor.getPixelAt (x, y).getBrightness() > 0.5f)
                {
                    // The first light pixel must replace the -1 directly, because std::min against
                    // -1 would keep it. std::max needs no such case, since x is never negative.
                    span.first = span.first < 0 ? x : std::min (span.first, x);
                    span.second = std::max (span.second, x);
                }

        return span;
    };

    // Maker's wordmark, divider, product name across the header.
    EXPECT_EQ (std::make_pair (14, 86), inkSpan (0, 96, 4, 24));
    // The divider is exactly one column wide, at x 97.
    EXPECT_EQ (std::make_pair (97, 97), inkSpan (87, 105, 4, 24));
    const auto productName = inkSpan (98, 260, 4, 24);
    EXPECT_EQ (108, productName.first);
    // Only the product name's right edge is given a tolerance, of 4 pixels either way.
    EXPECT_NEAR (200, productName.second, 4);

    // One number per 10 dB row, inside x 19 to 28 and 417 to 426, within 4 rows of its tick.
    for (int row = 65; row <= 205; row += 20)
    {
        SCOPED_TRACE ("row " + std::to_string (row));
        // The bands are 9 rows high, centred on each tick row. The left band ends at x 38, just
        // before the first tick column at 39; the right band starts at x 404, just after the last
        // at 403, and runs to the image's last column, 442.
        const auto left = inkSpan (0, 38, row - 4, row + 4);
        const auto right = inkSpan (404, 442, row - 4, row + 4);
        EXPECT_GE (left.first, 19);
        EXPECT_LE (left.second, 28);
        // Together with the check above, each number's right edge must fall within columns 26 to
        // 28.
        EXPECT_GE (left.second, 26); // set close to the ticks
        EXPECT_GE (right.first, 417);
        EXPECT_LE (right.second, 426);
        // Rows 5 to 15 below each tick must be blank on the left. For the last tick at 205, that
        // is rows 210 to 220.
        EXPECT_EQ (std::make_pair (-1, -1), inkSpan (0, 38, row + 5, row + 15));
    }
}

TEST (EditorArtwork, FormatLabelsAreOpaqueWhereTheEditorShowsThem)
{
    const auto ambix = decode (BinaryData::ambixLabel_png, BinaryData::ambixLabel_pngSize);
    const auto fuma = decode (BinaryData::fumaLabel_png, BinaryData::fumaLabel_pngSize);

    // Returns 255 when no pixel is read; otherwise the lowest red value in columns 0 to
    // lastColumn.
    const auto darkest = [] (const juce::Image& image, int lastColumn) {
        int result = 255;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x <= lastColumn; ++x)
                result = std::min (result, (int) image.getPixelAt (x, y).getRed());

        return result;
    };

    // The AmbiX label is opaque over its whole 37 by 14 area. The FuMa label is opaque only in
    // columns 0 to 30, which is why expectFumaCaptionAt expects artwork in columns 31 to 36.
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 37; ++x)
        {
            EXPECT_EQ (255, ambix.getPixelAt (x, y).getAlpha()) << x << ", " << y;
            EXPECT_EQ (x <= 30 ? 255 : 0, fuma.getPixelAt (x, y).getAlpha()) << x << ", " << y;
        }

    // Both labels start with an opaque white pixel in their top-left corner.
    EXPECT_EQ (0xffffffffu, ambix.getPixelAt (0, 0).getARGB());
    EXPECT_EQ (0xffffffffu, fuma.getPixelAt (0, 0).getARGB());
    // Only the FuMa label's opaque columns are searched.
    EXPECT_LT (darkest (ambix, 36), 40); // black lettering is there
    EXPECT_LT (darkest (fuma, 30), 40);
}

TEST (EditorArtwork, ChannelLettersStandCentredUnderTheirMeters)
{
    // Caption and meter positions of the editor's layout.
    const int captionX[] = { 49, 324 };
    // These are the same meter positions the render test uses for slots 0 to 7.
    const int meterX[2][4] = { { 50, 69, 89, 108 }, { 325, 345, 364, 383 } };
    // These are the outer bounds each letter's ink run must stay within, in caption coordinates.
    const std::pair<int, int> letterColumns[] = { { 1, 11 }, { 22, 28 }, { 42, 48 }, { 61, 67 } };

    for (const auto& [data, size] : { std::pair { BinaryData::WXYZ_png, BinaryData::WXYZ_pngSize },
                                      { BinaryData::WYZX_png, BinaryData::WYZX_pngSize } })
    {
        const auto letters = decode (data, size);
        const auto runs = inkColumnRuns (letters);
        // An extra or merged glyph changes the run count. The assertion also guards the indexing
        // of runs[0] to runs[3] below.
        ASSERT_EQ (4u, runs.size());

        for (size_t i = 0; i < 4; ++i)
        {
            EXPECT_GE (runs[i].first, letterColumns[i].first);
            EXPECT_LE (runs[i].second, letterColumns[i].second);

            for (int side = 0; side < 2; ++side)
            {
                // A run spanning 1 to 11 would centre at 49 + 6 = 55, and the first meter's centre
                // is 50 + 4.5 = 54.5, so they differ by 0.5, which passes.
                const auto letterCentre = captionX[side] + (runs[i].first + runs[i].second) / 2.0;
                const auto meterCentre = meterX[side][i] + 4.5;
                EXPECT_LE (std::abs (letterCentre - meterCentre), 1.0) << "letter " << i << " side " << side;
            }
        }

        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 69; ++x)
            {
                // Faint edge pixels lose colour precision to premultiplication when decoded.
                if (letters.getPixelAt (x, y).getAlpha() == 255)
                {
                    // Fully opaque pixels must all be exactly one colour. The assertion stops at
                    // the first one that is not.
                    ASSERT_EQ (0xfffefefeu, letters.getPixelAt (x, y).getARGB()) << x << ", " << y;
                }
            }
    }
}

TEST (EditorArtwork, ChannelOrderCaptionsShowTheSameLettersInFumaAndAmbixOrder)
{
    const auto fumaOrder = decode (BinaryData::WXYZ_png, BinaryData::WXYZ_pngSize);
    const auto ambixOrder = decode (BinaryData::WYZX_png, BinaryData::WYZX_pngSize);
    // Cuts out one glyph as a full-height strip of the 9-row caption.
    const auto letter = [] (const juce::Image& image, int left, int width) {
        return image.getClippedImage ({ left, 0, width, 9 });
    };

    // W X Y Z against W Y Z X: the same glyph must reappear in its new column.
    EXPECT_TRUE (samePixels (ambixOrder, 0, 0, letter (fumaOrder, 0, 13)));
    // X moves from column 22 to column 61. W, checked just above at 0 to 12, keeps its place.
    EXPECT_TRUE (samePixels (ambixOrder, 61, 0, letter (fumaOrder, 22, 7))); // X
    EXPECT_TRUE (samePixels (ambixOrder, 22, 0, letter (fumaOrder, 42, 7))); // Y
    EXPECT_TRUE (samePixels (ambixOrder, 42, 0, letter (fumaOrder, 61, 7))); // Z
    // This proves that samePixels can fail here, so the matches above say something.
    EXPECT_FALSE (samePixels (ambixOrder, 22, 0, letter (fumaOrder, 22, 7)));
}

TEST (EditorArtwork, GearIsAnEightToothedRingOnTransparency)
{
    const auto gear = decode (BinaryData::gearIcon_png, BinaryData::gearIcon_pngSize);

    // Transparent corners and a transparent centre mean the gear is a ring on an empty background.
    for (auto [x, y] : { std::pair { 0, 0 }, { 21, 0 }, { 0, 21 }, { 21, 21 }, { 10, 10 }, { 11, 11 } })
        EXPECT_EQ (0, gear.getPixelAt (x, y).getAlpha()) << x << ", " << y;

    EXPECT_EQ (0xfffcfcfcu, gear.getPixelAt (11, 5).getARGB());

    // Walk once round the rim, starting between two teeth, and count the teeth entered.
    int teeth = 0;
    bool inTooth = false;
    constexpr int samples = 720;

    for (int i = 0; i < samples; ++i)
    {
        // Angles run clockwise from straight up, because y grows downward. At angle 0, the point
        // (11, 1.8) floors to pixel (11, 1). The radius of 9.2 samples the rim.
        const auto angle = juce::MathConstants<double>::twoPi * (i / (double) samples + 1.0 / 16.0);
        const auto x = (int) std::floor (11.0 + 9.2 * std::sin (angle));
        const auto y = (int) std::floor (11.0 - 9.2 * std::cos (angle));
        const bool solid = gear.getPixelAt (x, y).getAlpha() > 127;

        // Counts each step from transparent to solid. Were the walk to start inside a tooth, that
        // tooth would be counted at the first sample and again when the walk came back round to
        // it.
        if (solid && ! inTooth)
            ++teeth;

        inTooth = solid;
    }

    EXPECT_EQ (8, teeth);
}

TEST (EditorArtwork, KnobStripFramesAreKnobsOnTransparencyWithATurningPointer)
{
    const auto strip = decode (BinaryData::bouton_G_70x70_png, BinaryData::bouton_G_70x70_pngSize);
    // This is 127 frames of 70 rows each, which the frame loop below needs.
    ASSERT_EQ (8890, strip.getHeight());

    const auto pointerAngle = [] (const juce::Image& frame) {
        // The pointer is the only clearly blue ink on the cap.
        double sumX = 0, sumY = 0;
        int count = 0;

        for (int y = 0; y < 70; ++y)
            for (int x = 0; x < 70; ++x)
            {
                const auto c = frame.getPixelAt (x, y);

                // getBlue and getRed return unsigned bytes, but they are promoted to int, so the
                // difference can be negative. Pixels with more red than blue are then rejected as
                // well.
                if (std::hypot (x - 34.5, y - 32.5) < 17.0 && c.getAlpha() == 255 && c.getBlue() - c.getRed() > 60)
                {
                    sumX += x - 34.5;
                    sumY += y - 32.5;
                    ++count;
                }
            }

        // The angle is measured clockwise from straight up around the cap's centre, (34.5, 32.5);
        // a centroid straight to the right gives 90. A frame with no pointer pixels gives 1000,
        // which fails the 6-degree tolerance.
        return count == 0 ? 1000.0 : juce::radiansToDegrees (std::atan2 (sumX, -sumY));
    };

    // Counts pixels close to the mark colour, within 12, in the top band of rows 0 to 5 and
    // columns 25 to 44.
    const auto centreMarkPixels = [] (const juce::Image& frame) {
        int count = 0;

        for (int y = 0; y < 6; ++y)
            for (int x = 25; x < 45; ++x)
                count += colourNear (frame.getPixelAt (x, y), 0xffbace46, 12) ? 1 : 0;

        return count;
    };

    for (int k = 0; k < 127; ++k)
    {
        SCOPED_TRACE ("frame " + std::to_string (k));
        const auto frame = knobFrame (strip, k);

        for (auto [x, y] : { std::pair { 0, 0 }, { 69, 0 }, { 0, 69 }, { 69, 69 } })
            EXPECT_EQ (0, frame.getPixelAt (x, y).getAlpha());

        // The knob's opaque disc spans x 8 to 61 through its centre row and y 6 to 59 through its centre column.
        EXPECT_EQ (255, frame.getPixelAt (8, 32).getAlpha());
        EXPECT_EQ (255, frame.getPixelAt (61, 32).getAlpha());
        EXPECT_LT (frame.getPixelAt (7, 32).getAlpha(), 255);
        EXPECT_LT (frame.getPixelAt (62, 32).getAlpha(), 255);
        EXPECT_EQ (255, frame.getPixelAt (34, 6).getAlpha());
        EXPECT_EQ (255, frame.getPixelAt (34, 59).getAlpha());
        EXPECT_LT (frame.getPixelAt (34, 60).getAlpha(), 255);

        // Frame 0 points at -127 degrees, frame 63 at -1 degree and frame 126 at 125 degrees, each
        // within 6 degrees.
        EXPECT_NEAR (-127.0 + 2.0 * k, pointerAngle (frame), 6.0);
        // Only frame 63, the middle of frames 0 to 126, may show more than four mark pixels.
        EXPECT_EQ (k == 63, centreMarkPixels (frame) > 4);
    }
}
