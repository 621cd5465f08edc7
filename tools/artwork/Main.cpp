// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the plug-in's artwork and writes the PNG files that the plug-in embeds.
// The output depends only on this program and the typeface file, so running it
// again reproduces the committed files byte for byte.

#include "Artwork.h"
#include "ContactSheet.h"
#include "PngEncoder.h"

#include <iostream>

using namespace ortholume::artwork;

namespace
{
// These are the palette limits passed to encodeIndexedPng. 256 is the most an 8-bit palette image
// can hold.
constexpr int backgroundColours = 256;
constexpr int labelColours = 17; // sixteen greys and, for FuMa, transparency

struct Resource
{
    juce::String fileName;
    juce::MemoryBlock png;
};

std::vector<Resource> drawResources (const juce::Typeface::Ptr& typeface)
{
    constexpr int fullPaper = 37, fumaPaper = 31;

    // The background and the two labels are palette images. The gear and letter images keep only
    // their coverage, in one colour. The meter and the knob strip are written in RGBA as drawn.
    return {
        { "editorBackground.png", encodeIndexedPng (pixelsOf (editorBackground (typeface)), backgroundColours) },
        { "gearIcon.png", encodeRgbaPng (tintedCoverage (gearIcon(), juce::Colour (0xfffcfcfc))) },
        { "ambixLabel.png", encodeIndexedPng (pixelsOf (formatLabel (typeface, "ambiX", fullPaper)), labelColours) },
        { "fumaLabel.png", encodeIndexedPng (pixelsOf (formatLabel (typeface, "FuMa", fumaPaper)), labelColours) },
        { "WXYZ.png", encodeRgbaPng (tintedCoverage (channelLetters (typeface, "WXYZ"), juce::Colour (0xfffefefe))) },
        { "WYZX.png", encodeRgbaPng (tintedCoverage (channelLetters (typeface, "WYZX"), juce::Colour (0xfffefefe))) },
        { "vuMeterVertical.png", encodeRgbaPng (pixelsOf (meterGradient())) },
        { "bouton_G_70x70.png", encodeRgbaPng (pixelsOf (knobStrip())) },
    };
}

bool writeFile (const juce::File& file, const juce::MemoryBlock& data)
{
    // replaceWithData reports failure as false, and the caller stops at the first file that fails.
    if (file.replaceWithData (data.getData(), data.getSize()))
        return true;

    std::cerr << "cannot write " << file.getFullPathName() << "\n";
    return false;
}

int usage()
{
    std::cerr << "usage: ortholume-artwork <typeface.ttf> <output folder> [--contact-sheet <file.png>] [--icon <file.png>]\n";
    // Exit code 2 marks bad arguments, and exit code 1 marks a file that could not be read or
    // written.
    return 2;
}
} // namespace

int main (int argc, char* argv[])
{
    // After the program name come the typeface and the folder, then option pairs, so argc must be
    // odd and at least 3. This also guarantees that argv[i + 1] exists in the loop below.
    if (argc < 3 || argc % 2 == 0)
        return usage();

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    juce::String contactSheetPath, iconPath;

    for (int i = 3; i < argc; i += 2)
    {
        const juce::String option (argv[i]);

        // A repeated option keeps the last value given.
        if (option == "--contact-sheet")
            contactSheetPath = argv[i + 1];
        else if (option == "--icon")
            iconPath = argv[i + 1];
        else
            return usage();
    }

    juce::MemoryBlock fontData;

    // Relative paths resolve against the working directory, and an empty file counts as
    // unreadable.
    if (! cwd.getChildFile (argv[1]).loadFileAsData (fontData) || fontData.isEmpty())
    {
        std::cerr << "cannot read typeface " << argv[1] << "\n";
        return 1;
    }

    const auto typeface = juce::Typeface::createSystemTypefaceFor (fontData.getData(), fontData.getSize());
    const auto outputFolder = cwd.getChildFile (argv[2]);

    // An unusable typeface or output folder is reported with the usage text and exit code 2.
    if (typeface == nullptr || ! outputFolder.createDirectory())
        return usage();

    std::vector<ContactSheetEntry> sheetEntries;

    for (const auto& resource : drawResources (typeface))
    {
        // Files are written in list order, and on a failure the files written before it stay on
        // disk.
        if (! writeFile (outputFolder.getChildFile (resource.fileName), resource.png))
            return 1;

        // The sheet shows the files as a decoder reads them back, not the drawings.
        sheetEntries.push_back ({ resource.fileName,
                                  juce::ImageFileFormat::loadFrom (resource.png.getData(), resource.png.getSize()) });
    }

    if (contactSheetPath.isNotEmpty())
    {
        juce::MemoryOutputStream sheet;
        // The sheet itself goes through JUCE's own PNG writer, not this program's encoder.
        juce::PNGImageFormat().writeImageToStream (drawContactSheet (sheetEntries, typeface), sheet);

        if (! writeFile (cwd.getChildFile (contactSheetPath), sheet.getMemoryBlock()))
            return 1;
    }

    // Written only on request, and away from the embedded files.
    if (iconPath.isNotEmpty())
    {
        const auto icon = cwd.getChildFile (iconPath);

        // The icon's folder is created first, since the icon path may lie outside the output
        // folder.
        if (! icon.getParentDirectory().createDirectory() || ! writeFile (icon, encodeRgbaPng (pixelsOf (appIcon (typeface)))))
            return 1;
    }

    // This line is reached only on success; the error returns skip this cleanup.
    juce::DeletedAtShutdown::deleteAll();
    return 0;
}
