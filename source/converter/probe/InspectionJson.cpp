// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/probe/Inspection.h"

#include <cmath>
#include <cstdio>

namespace ortholume::converter
{
namespace
{
/** The length of the well-formed UTF-8 sequence at `at`, or 0 when its bytes are not one. */
size_t utf8SequenceLength (const std::string& text, size_t at)
{
    // Reads past the end as 0, which is no continuation byte, so a sequence cut off by the end of
    // the text is rejected.
    const auto byte = [&] (size_t i) { return i < text.size() ? (unsigned char) text[i] : 0u; };
    const auto lead = byte (at);
    const auto continues = [&] (size_t i) { return (byte (i) & 0xC0) == 0x80; };

    // ASCII, including control characters, is one byte; jsonString escapes those itself.
    if (lead < 0x80)
        return 1;

    // C0 and C1 would only encode overlong ASCII, so two-byte leads start at C2; for example C3 A9
    // gives 2.
    if (lead >= 0xC2 && lead <= 0xDF)
        return continues (at + 1) ? 2 : 0;

    if (lead >= 0xE0 && lead <= 0xEF)
    {
        // No overlong forms (E0 80-9F) and no surrogates (ED A0-BF).
        const auto second = byte (at + 1);
        // For example E0 9F 80 is rejected as overlong, while E0 A0 80 passes on to the
        // continuation checks.
        const bool allowed = (lead == 0xE0 && second >= 0xA0) || (lead == 0xED && second <= 0x9F) || (lead != 0xE0 && lead != 0xED);
        return allowed && continues (at + 1) && continues (at + 2) ? 3 : 0;
    }

    if (lead >= 0xF0 && lead <= 0xF4)
    {
        // Nothing overlong (F0 80-8F) and nothing past U+10FFFF (F4 90-BF).
        const auto second = byte (at + 1);
        // For example F4 90 80 80 is rejected as beyond U+10FFFF, while F4 8F BF BF gives 4.
        const bool allowed = (lead == 0xF0 && second >= 0x90) || (lead == 0xF4 && second <= 0x8F) || (lead != 0xF0 && lead != 0xF4);
        return allowed && continues (at + 1) && continues (at + 2) && continues (at + 3) ? 4 : 0;
    }

    // Lone continuation bytes (80-BF), C0, C1 and F5-FF start no sequence.
    return 0;
}

// JSON has no NaN or infinity, so those become null; 15 significant digits, so 1/3 gives
// 0.333333333333333 and 2.5 gives 2.5.
std::string number (double value)
{
    if (! std::isfinite (value))
        return "null";

    char text[32];
    std::snprintf (text, sizeof (text), "%.15g", value);
    return text;
}

std::string number (std::optional<double> value)
{
    return value.has_value() ? number (*value) : "null";
}

// An empty string is written as null, not as an empty quoted string.
std::string stringOrNull (const std::string& text)
{
    return text.empty() ? "null" : jsonString (text);
}

// Returns ready-quoted JSON; SN3D is reported under the name ambix, and undetermined or any other
// value gives null.
const char* conventionName (SignalConvention convention)
{
    switch (convention)
    {
        case SignalConvention::fuma: return "\"fuma\"";
        case SignalConvention::sn3d: return "\"ambix\"";
        case SignalConvention::n3d: return "\"n3d\"";
        case SignalConvention::undetermined: break;
    }

    return "null";
}

/** Builds an object a field at a line, in the order they are added. */
class JsonObject final
{
public:
    // The json argument is inserted as is, so strings must already be quoted; the first field also
    // opens the brace.
    JsonObject& add (const char* name, const std::string& json)
    {
        text += (text.empty() ? "  {\n" : ",\n") + std::string ("    \"") + name + "\": " + json;
        return *this;
    }

    std::string finish() const { return text + "\n  }"; }

private:
    std::string text;
};
} // namespace

std::string jsonString (const std::string& text)
{
    std::string json = "\"";

    for (size_t at = 0; at < text.size();)
    {
        const auto byte = (unsigned char) text[at];
        const auto length = utf8SequenceLength (text, at);

        // A valid multi-byte sequence is copied unchanged; length 1 (ASCII) and 0 (invalid) both
        // send a single byte through the cases below.
        if (length > 1)
        {
            json.append (text, at, length);
            at += length;
            continue;
        }

        ++at;

        if (byte == '"' || byte == '\\')
        {
            json += '\\';
            json += (char) byte;
        }
        else if (byte >= 0x20 && byte < 0x7F)
        {
            json += (char) byte;
        }
        else
        {
            // Control characters, DEL, and bytes that are no UTF-8 (read as Latin-1).
            char escaped[8];
            std::snprintf (escaped, sizeof (escaped), "\\u%04X", (unsigned) byte);
            json += escaped;
        }
    }

    return json + "\"";
}

std::string formatInspectionJson (const Inspection& inspection)
{
    const auto& estimate = inspection.estimate;
    // Ratios count as measured only when the first-order one is above 0, as in the text report;
    // otherwise the ratio fields are null and the list empty.
    const bool measured = estimate.energyRatios[1] > 0.0;

    std::string higherOrders = "[";

    // Orders from 2 up; a first-order estimate gives an empty list.
    for (int n = 2; measured && n <= estimate.order; ++n)
        higherOrders += (n > 2 ? ", " : "") + number (estimate.energyRatios[(size_t) n]);

    JsonObject object;
    // Fields come out in the order added; absent optional values are written as null rather than
    // left out.
    object.add ("path", jsonString (inspection.path))
        .add ("container", jsonString (inspection.container))
        .add ("sample_format", jsonString (inspection.sampleFormat))
        .add ("sample_rate", std::to_string (inspection.sampleRate))
        .add ("frames", std::to_string (inspection.frames))
        .add ("seconds", number (inspection.seconds()))
        .add ("header_frames", inspection.recovered.has_value() ? std::to_string (inspection.recovered->headerFrames) : "null")
        .add ("channels", std::to_string (inspection.channels))
        .add ("order", inspection.order > 0 ? std::to_string (inspection.order) : "null")
        .add ("mixed_order_layout", stringOrNull (inspection.mixedOrderLayout))
        .add ("b_format", inspection.bFormat ? "true" : "false")
        .add ("speakers", jsonString (inspection.speakers))
        .add ("speaker_mask", inspection.speakerMask.has_value() ? std::to_string (*inspection.speakerMask) : "null")
        .add ("loudspeaker_layout", inspection.declaredLoudspeakers.empty() ? "false" : "true")
        .add ("loudspeakers", stringOrNull (inspection.declaredLoudspeakers))
        .add ("convention", conventionName (estimate.convention))
        .add ("verdict", jsonString (inspection.verdict))
        .add ("reason", stringOrNull (estimate.reason))
        .add ("energy_ratio", measured ? number (estimate.energyRatios[1]) : "null")
        .add ("higher_order_energy_ratios", higherOrders + "]")
        .add ("frames_analysed", std::to_string (estimate.framesAnalysed))
        .add ("seconds_analysed", number (inspection.secondsAnalysed()));
    return object.finish();
}

std::string formatInspectionErrorJson (const std::string& path, const std::string& error)
{
    JsonObject object;
    // Only the path and the error, in the same layout as a full inspection.
    object.add ("path", jsonString (path)).add ("error", jsonString (error));
    return object.finish();
}
} // namespace ortholume::converter
