// SPDX-License-Identifier: GPL-3.0-or-later
#include "Pixels.h"

namespace ortholume::artwork
{
Pixels pixelsOf (const juce::Image& image)
{
    Pixels result;
    result.width = image.getWidth();
    result.height = image.getHeight();
    result.argb.resize ((size_t) (result.width * result.height));

    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < result.height; ++y)
        for (int x = 0; x < result.width; ++x)
            result.set (x, y, data.getPixelColour (x, y).getARGB());

    return result;
}

Pixels tintedCoverage (const juce::Image& image, juce::Colour colour)
{
    auto result = pixelsOf (image);
    // Only the tint's RGB bytes are used; its alpha is dropped.
    const auto rgb = colour.getARGB() & 0x00ffffffu;

    for (auto& pixel : result.argb)
    {
        const auto alpha = pixel & 0xff000000u;
        // Alpha is kept and the colour replaced, so 0x80123456 tinted with 0xfffcfcfc becomes
        // 0x80fcfcfc. Fully transparent pixels become 0, so no colour is left in them.
        pixel = alpha == 0 ? 0u : (alpha | rgb);
    }

    return result;
}
} // namespace ortholume::artwork
