// SPDX-License-Identifier: GPL-3.0-or-later
// Runs under ThreadSanitizer: an audio thread processes while other threads do
// what hosts and the editor do at the same time. Any data race aborts the run.
#include "ProcessorTestUtilities.h"

#include <gtest/gtest.h>

#include <thread>

using namespace ortholume::testing;

TEST (Concurrency, AudioThreadRunsWhileOthersChangeAndReadEverything)
{
    VelloranAudioProcessor processor;
    std::atomic<bool> running { true };
    std::atomic<int> blocksProcessed { 0 };

    // A separate processor saves a state with gain 0.3 and mode 1, so the session thread restores
    // something that differs from what it otherwise sets.
    juce::MemoryBlock modeOneState;
    {
        VelloranAudioProcessor source;
        ortholume::setGainParameter (source, 0.3f);
        source.setConversionMode (1);
        source.getStateInformation (modeOneState);
    }

    std::thread audio ([&] {
        auto buffer = makeSignal (4, 1024, 1);
        juce::MidiBuffer midi;
        // Block sizes cycle through this list, including 0 and 1; each one is a view over the
        // first samples of the 1024-sample buffer.
        int sizes[] = { 64, 1024, 1, 333, 0, 512 };

        // The loop goes on after running is cleared until at least 200 blocks have been processed,
        // so the final check holds even on a slow run.
        for (int b = 0; running.load() || b < 200; ++b)
        {
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 4, sizes[b % 6]);

            // Every 17th block (b = 0, 17, 34 …) goes through the bypass path, so both paths race
            // against the other threads.
            if (b % 17 == 0)
                processor.processBlockBypassed (view, midi);
            else
                processor.processBlock (view, midi);

            blocksProcessed.fetch_add (1);
        }
    });

    std::thread automation ([&] {
        for (int i = 0; running.load(); ++i)
        {
            // The gain sweeps from 0.00 to 1.00 in steps of 0.01, then starts again.
            ortholume::setGainParameter (processor, (float) (i % 101) / 100.0f);
            (void) ortholume::getGainParameter (processor);
        }
    });

    std::thread session ([&] {
        for (int i = 0; running.load(); ++i)
        {
            // One pass in three restores the saved state; the others set the mode to i % 2, so i =
            // 1 gives 1, i = 2 gives 0, i = 4 gives 0 and i = 5 gives 1.
            if (i % 3 == 0)
                processor.setStateInformation (modeOneState.getData(), (int) modeOneState.getSize());
            else
                processor.setConversionMode (i % 2);

            juce::MemoryBlock saved;
            processor.getStateInformation (saved);
        }
    });

    std::thread editor ([&] {
        float sum = 0.0f;

        while (running.load())
        {
            for (const auto& level : processor.meterLevels)
                sum += level.load (std::memory_order_relaxed);

            // exchange clears the flag as it reads it, so gain and mode are read only after a
            // change has been signalled.
            if (processor.parametersChanged.exchange (false, std::memory_order_relaxed))
            {
                sum += ortholume::getGainParameter (processor) + (float) processor.idxInputConfig.load (std::memory_order_relaxed);
                (void) ortholume::getGainParameterText (processor);
            }
        }

        // Every value read goes into sum, so none of the reads is unused, and a NaN or infinity
        // read from the processor fails the check.
        EXPECT_TRUE (std::isfinite (sum));
    });

    std::this_thread::sleep_for (std::chrono::milliseconds (700));
    running = false;

    for (auto* t : { &audio, &automation, &session, &editor })
        t->join();

    EXPECT_GE (blocksProcessed.load(), 200);

    // Once everything is done, every meter level must still lie between 0 and 1.
    for (const auto& level : processor.meterLevels)
    {
        EXPECT_GE (level.load(), 0.0f);
        EXPECT_LE (level.load(), 1.0f);
    }
}
