// SPDX-License-Identifier: GPL-3.0-or-later
#include "VelloranAudioProcessor.h"

#include "GainParameter.h"

#include "engine/ConversionKernel.h"
#include "engine/ConversionMode.h"
#include "engine/GainMapping.h"
#include "engine/LevelMeter.h"
#include "engine/StepByStepConversion.h"

#include "editor/VelloranAudioProcessorEditor.h"

using namespace ortholume;

// Both buses are fixed at numConvertedChannels discrete channels, and every work buffer is sized
// for maxBlockSamples here, so processing never has to allocate; silentInput is a zero-filled run
// of that length.
VelloranAudioProcessor::VelloranAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::discreteChannels (numConvertedChannels), true)
                          .withOutput ("Output", juce::AudioChannelSet::discreteChannels (numConvertedChannels), true)),
      wGainTarget (sqrtTwo),
      wGainCurrent (sqrtTwo),
      scratchBuffers (numConvertedChannels, maxBlockSamples),
      glideValues (numSmoothedStages, maxBlockSamples),
      silentInput ((size_t) maxBlockSamples, 0.0f)
{
    // setGain applies the default value through the same checks a host value passes, and the
    // listeners are then told of that value at the Gain index.
    setGain (defaultGainParameterValue);
    sendParamChangeMessageToListeners (gainParameterIndex, defaultGainParameterValue);

    // Both processed-channel counts start at the full count, so a host that delivers four channels
    // gets the four-channel path from the first block.
    numInputChannelsProcessed.store (numConvertedChannels, relaxed);
    numOutputChannelsProcessed.store (numConvertedChannels, relaxed);
    outputGainTarget.store (1.0f, relaxed);
    outputGainCurrent.store (1.0f, relaxed);

    for (auto& level : meterLevels)
        level.store (0.0f, relaxed);

    glideValues.clear();
    // Each current value starts equal to its target (W scale sqrtTwo, crossfade 0), so the first
    // block runs settled instead of gliding in from another state.
    idxInputConfig.store (FumaToAmbix, relaxed);
    wGainTarget.store (sqrtTwo, relaxed);
    wGainCurrent.store (sqrtTwo, relaxed);
    mixTarget.store (0.0f, relaxed);
    mixCurrent.store (0.0f, relaxed);
    // Raised so that whatever polls the flag picks up the initial settings.
    parametersChanged.store (true, relaxed);
}

VelloranAudioProcessor::~VelloranAudioProcessor() = default;

const juce::String VelloranAudioProcessor::getName() const
{
    return "Ortholume";
}

// Nothing here depends on the rate or the block size: the work space is fixed at its maximum.
void VelloranAudioProcessor::prepareToPlay (double, int) {}
void VelloranAudioProcessor::releaseResources() {}

bool VelloranAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // Any layout other than exactly numConvertedChannels in and out is refused.
    return layouts.getMainInputChannels() == numConvertedChannels
           && layouts.getMainOutputChannels() == numConvertedChannels;
}

void VelloranAudioProcessor::setConversionMode (int index)
{
    // The index is stored as given, with no range check; only the targets change here, and the
    // current values are left for the audio thread to glide from.
    const auto targets = targetsForMode (index);
    idxInputConfig.store (index, relaxed);

    if (index == AmbixToFuma)
    {
        wGainTarget.store (targets.wGain, relaxed);
        mixTarget.store (targets.mix, relaxed);
    }
    else
    {
        mixTarget.store (targets.mix, relaxed);
        wGainTarget.store (targets.wGain, relaxed);
    }

    parametersChanged.store (true, relaxed);
}

void VelloranAudioProcessor::settleSmoothing() noexcept
{
    // Each target is copied into its current value; the per-sample rows of glideValues are not
    // touched here.
    wGainCurrent.store (wGainTarget.load (relaxed), relaxed);
    mixCurrent.store (mixTarget.load (relaxed), relaxed);
    outputGainCurrent.store (outputGainTarget.load (relaxed), relaxed);
}

//==============================================================================
// A block longer than the work space is processed as consecutive parts of at
// most maxBlockSamples, each exactly as if the host had delivered it alone: the
// glides run on from part to part and every part updates the meters.
void VelloranAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();
    auto* const* channels = buffer.getArrayOfWritePointers();
    int start = 0;

    // An empty block is still one part: it settles stages and decays the meters.
    do
    {
        // Each part takes what remains, up to maxBlockSamples: 20000 samples run as 8192, 8192 and
        // 3616. With 0 samples the single part has length 0, start stays 0 and the loop ends.
        const int partSamples = juce::jmin (numSamples - start, maxBlockSamples);
        processPart (channels, numChannels, start, partSamples);
        start += partSamples;
    } while (start < numSamples);
}

void VelloranAudioProcessor::processPart (float* const* channels, int numChannels, int start, int numSamples) noexcept
{
    // The processed input count is capped at the inputs the host actually has and stored back, so
    // later parts begin from the capped value.
    const int inputsProcessed = juce::jmin (numInputChannelsProcessed.load (relaxed), getTotalNumInputChannels());
    numInputChannelsProcessed.store (inputsProcessed, relaxed);
    const int outputsProcessed = numOutputChannelsProcessed.load (relaxed);

    // Each stage pairs its current and target value with its own row of glideValues (0 W scale, 1
    // crossfade, 2 output gain); the conversion advances current inside glides, which is written
    // back below.
    const StageState w { wGainCurrent.load (relaxed), wGainTarget.load (relaxed), glideValues.getWritePointer (0) };
    const StageState mix { mixCurrent.load (relaxed), mixTarget.load (relaxed), glideValues.getWritePointer (1) };
    const StageState gain { outputGainCurrent.load (relaxed), outputGainTarget.load (relaxed), glideValues.getWritePointer (2) };
    std::array<StageState, numSmoothedStages> glides { w, mix, gain };

    // The fast path needs at least four buffer channels and all four inputs and outputs in use;
    // anything else goes step by step.
    if (numChannels >= numConvertedChannels && inputsProcessed == numConvertedChannels
        && outputsProcessed == numConvertedChannels)
    {
        std::array<float*, numConvertedChannels> part {};

        // Offsetting each channel pointer by start lets the kernel treat this part as a whole
        // block.
        for (int c = 0; c < numConvertedChannels; ++c)
            part[(size_t) c] = channels[c] + start;

        ChannelPeaks inputPeaks {}, outputPeaks {};
        convertFourChannelsInPlace (part.data(), numSamples, glides, inputPeaks, outputPeaks);

        // Meter slots 0 to 3 hold the input peaks and slots 4 to 7 the output peaks of channels 0
        // to 3.
        for (int c = 0; c < numConvertedChannels; ++c)
        {
            updateMeter (c, inputPeaks[(size_t) c]);
            updateMeter (numConvertedChannels + c, outputPeaks[(size_t) c]);
        }
    }
    else
    {
        // Fewer channels than converted, or another count of processed ones.
        MeterPeaks peaks;
        // This path works in the preallocated scratch buffers and silentInput; only the slots it
        // reports as measured are updated, so the others keep their level.
        processStepByStep (channels, numChannels, start, numSamples, inputsProcessed, outputsProcessed, glides,
                           { scratchBuffers.getArrayOfWritePointers(), silentInput.data() }, peaks);

        for (int slot = 0; slot < numMeterSlots; ++slot)
            if (peaks.measured[(size_t) slot])
                updateMeter (slot, peaks.peak[(size_t) slot]);
    }

    // Storing the advanced values lets the next part or block continue each glide where this one
    // stopped.
    wGainCurrent.store (glides[0].current, relaxed);
    mixCurrent.store (glides[1].current, relaxed);
    outputGainCurrent.store (glides[2].current, relaxed);

    // Whatever further channels the host hands over carry nothing of ours.
    clearChannels (channels, outputsProcessed, numChannels, start, numSamples);
}

void VelloranAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // In bypass the first numOutputChannelsProcessed channels keep what the host put in them and
    // every channel after them is zeroed, as in normal processing.
    clearChannels (buffer.getArrayOfWritePointers(),
                   numOutputChannelsProcessed.load (relaxed),
                   buffer.getNumChannels(),
                   0,
                   buffer.getNumSamples());
}

void VelloranAudioProcessor::updateMeter (int slot, float peak) noexcept
{
    auto& level = meterLevels[(size_t) slot];
    // The new level is nextMeterLevel of the previous level and this part's peak, so each call
    // steps the level on from where it was.
    level.store (nextMeterLevel (level.load (relaxed), peak), relaxed);
}

void VelloranAudioProcessor::clearChannels (float* const* channels, int from, int to, int start, int numSamples) noexcept
{
    // A zero-length part clears nothing, and from not below to leaves the loop empty; six host
    // channels with four processed clear channels 4 and 5.
    if (numSamples <= 0)
        return;

    for (int c = from; c < to; ++c)
        juce::FloatVectorOperations::clear (channels[c] + start, numSamples);
}

//==============================================================================
double VelloranAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool VelloranAudioProcessor::acceptsMidi() const { return true; }
bool VelloranAudioProcessor::producesMidi() const { return false; }
// The processor makes no promise of silent output for silent input.
bool VelloranAudioProcessor::silenceInProducesSilenceOut() const { return false; }

const juce::String VelloranAudioProcessor::getInputChannelName (int channelIndex) const
{
    // Channel names are 1-based numbers: index 0 is named "1".
    return juce::String (channelIndex + 1);
}

const juce::String VelloranAudioProcessor::getOutputChannelName (int channelIndex) const
{
    return juce::String (channelIndex + 1);
}

bool VelloranAudioProcessor::isInputChannelStereoPair (int) const { return true; }
bool VelloranAudioProcessor::isOutputChannelStereoPair (int) const { return true; }

juce::AudioProcessorEditor* VelloranAudioProcessor::createEditor()
{
    return new VelloranAudioProcessorEditor (*this);
}

bool VelloranAudioProcessor::hasEditor() const { return true; }
