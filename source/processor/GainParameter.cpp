// SPDX-License-Identifier: GPL-3.0-or-later
#include "GainParameter.h"

// The one place the index-based parameter calls are made: see the header.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

namespace ortholume
{
// Returns the normalised value at index 0; like every call here, it goes through the deprecated
// index-based API with its warnings silenced.
float getGainParameter (juce::AudioProcessor& processor)
{
    return processor.getParameter (gainParameterIndex);
}

juce::String getGainParameterText (juce::AudioProcessor& processor)
{
    return processor.getParameterText (gainParameterIndex);
}

// Changes the value without telling the host, unlike setGainParameterNotifyingHost.
void setGainParameter (juce::AudioProcessor& processor, float normalisedValue)
{
    processor.setParameter (gainParameterIndex, normalisedValue);
}

void setGainParameterNotifyingHost (juce::AudioProcessor& processor, float normalisedValue)
{
    processor.setParameterNotifyingHost (gainParameterIndex, normalisedValue);
}

// A user's change is begin, then setGainParameterNotifyingHost calls, then end.
void beginGainChangeGesture (juce::AudioProcessor& processor)
{
    processor.beginParameterChangeGesture (gainParameterIndex);
}

void endGainChangeGesture (juce::AudioProcessor& processor)
{
    processor.endParameterChangeGesture (gainParameterIndex);
}

// Each name is asked for with its own length limit; the other fields come straight from the
// processor.
GainParameterListing listGainParameter (juce::AudioProcessor& processor, int maxNameLength, int maxShortNameLength)
{
    return { processor.getParameterName (gainParameterIndex, maxNameLength),
             processor.getParameterName (gainParameterIndex, maxShortNameLength),
             processor.getParameterDefaultValue (gainParameterIndex),
             processor.getParameterNumSteps (gainParameterIndex),
             processor.isParameterAutomatable (gainParameterIndex) };
}
} // namespace ortholume

// Closes the warning suppression opened above the namespace.
JUCE_END_IGNORE_WARNINGS_GCC_LIKE
