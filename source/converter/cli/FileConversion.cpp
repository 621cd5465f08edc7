// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/cli/FileConversion.h"

#include "converter/kernel/ChannelMap.h"
#include "converter/ConversionError.h"
#include "converter/cli/Console.h"
#include "converter/files/InputFile.h"
#include "converter/platform/Interruption.h"
#include "converter/files/OutputFile.h"
#include "converter/files/OutputFormat.h"
#include "converter/files/SampleFormat.h"
#include "converter/kernel/AmbisonicOrders.h"
#include "converter/kernel/SampleKernel.h"
#include "converter/probe/ConventionProbe.h"
#include "converter/files/TemporaryOutput.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ortholume::converter
{
namespace
{
// About a megabyte of 24-bit audio: few system calls, and little memory for any file length.
constexpr int framesPerBlock = 1 << 16;

// One in each stage and one spare, so no stage waits for a block to come back.
constexpr int numBlocks = 4;

struct Block
{
    // Left uninitialised: every byte is read into or converted before it is used.
    std::unique_ptr<unsigned char[]> input, output;
    int numFrames = 0;
};

/** Blocks handed from one stage to the next. Once closed, pop() returns the
    blocks still queued, then nullptr. */
class BlockQueue final
{
public:
    void push (Block* block)
    {
        {
            const std::lock_guard lock (mutex);
            blocks.push_back (block);
        }

        changed.notify_one();
    }

    Block* pop()
    {
        std::unique_lock lock (mutex);
        changed.wait (lock, [this] { return ! blocks.empty() || closed; });

        if (blocks.empty())
            return nullptr;

        auto* const block = blocks.front();
        blocks.pop_front();
        return block;
    }

    void close()
    {
        {
            const std::lock_guard lock (mutex);
            closed = true;
        }

        changed.notify_all();
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Block*> blocks;
    bool closed = false;
};

/** A short file needs no more room than its own length. */
int blockFramesFor (std::uint64_t numFrames) noexcept
{
    return (int) std::min<std::uint64_t> (framesPerBlock, numFrames);
}

/** Errors say what happened; which file they concern depends on where they arise. */
/** The convention the file's signal shows, as --inspect finds it; `foundBy` says
    so with the ratio. Throws ConversionError when the signal tells none. */
Convention conventionFromSignal (const std::string& path, std::string& foundBy)
{
    const auto estimate = probeConvention (path);

    if (estimate.convention == SignalConvention::undetermined)
        throw ConversionError ("its convention cannot be told from its signal (" + estimate.reason
                               + "); give --from fuma, ambix or n3d");

    char ratio[32];
    std::snprintf (ratio, sizeof (ratio), "%.2f", estimate.energyRatios[1]);
    foundBy = std::string ("its signal, first-order energy / W ") + ratio;

    return estimate.convention == SignalConvention::fuma ? Convention::fuma
                                                         : (estimate.convention == SignalConvention::sn3d ? Convention::ambix : Convention::n3d);
}

template <typename Step>
auto about (const std::string& path, Step&& step)
{
    try
    {
        return step();
    }
    catch (const ConversionError& error)
    {
        throw ConversionError (path + ": " + error.what());
    }
}
} // namespace

ConversionReport convertFile (const ConversionRequest& request, ProgressCounters& progress)
{
    const auto& inputPath = request.inputPath;
    const auto& outputPath = request.outputPath;

    auto input = about (inputPath, [&] { return std::make_unique<InputFile> (inputPath); });

    ConversionReport report;
    report.inputIsBFormat = input->isBFormat();
    auto source = request.source;

    // --from auto: the mark, else the signal; a channel count that is no order
    // is left to be refused as with any other direction.
    if (request.sourceFromSignal && report.inputIsBFormat)
    {
        source = Convention::fuma;
        report.sourceFoundBy = "its B-format mark";
    }
    else if (request.sourceFromSignal && ambisonicOrderOf (input->getNumChannels()) > 0)
    {
        source = about (inputPath, [&] { return conventionFromSignal (inputPath, report.sourceFoundBy); });
    }

    const auto direction = about (inputPath, [&] { return resolveDirection (source, request.target, report.inputIsBFormat); });
    report.from = direction.from;
    report.to = direction.to;
    report.mirrorAxes = request.mirrorAxes;
    report.inputFormat = input->getInfo().format;
    report.sampleRate = input->getInfo().samplerate;
    report.numFrames = (std::uint64_t) input->getNumFrames();
    report.numChannels = input->getNumChannels();

    // A recorder that lost power, or a copy cut short: the audio present is worth more than a refusal.
    if (const auto& recovered = input->getRecoveredLength())
    {
        char duration[32];
        std::snprintf (duration, sizeof (duration), "%.2f s", (double) recovered->heldFrames / std::max (1, report.sampleRate));
        console::printError (inputPath + ": " + describeRecoveredLength (*recovered) + " (" + duration
                             + "): a recording cut off or a copy cut short? Converting the frames present");
    }

    const auto format = about (outputPath, [&] {
        return chooseOutputFormat (outputPath, report.inputFormat, input->getNumChannels(), report.to, request.outputSubtype,
                                   report.numFrames);
    });

    report.outputFormat = format.sndfileFormat;
    report.outputIsBFormat = format.bFormat;
    report.promotedToRf64 = format.promotedToRf64;

    const auto metadata = readMetadata (inputPath);
    const auto& writtenPath = request.writtenPath.empty() ? outputPath : request.writtenPath;
    auto temporary = about (outputPath, [&] { return std::make_unique<TemporaryOutput> (writtenPath); });
    auto output = about (outputPath, [&] {
        return std::make_unique<OutputFile> (temporary->getFileDescriptor(), format, report.sampleRate, metadata);
    });

    const SampleKernel kernel (ambisonicMap (report.from, report.to, input->getNumChannels(), request.gainDecibels, request.mirrorAxes), input->getCoding(),
                               output->getCoding());

    progress.totalFrames += report.numFrames;

    const auto blockFrames = blockFramesFor (report.numFrames);
    std::vector<Block> blocks (numBlocks);
    BlockQueue emptyBlocks, readBlocks, fullBlocks;

    for (auto& block : blocks)
    {
        block.input.reset (new unsigned char[(size_t) blockFrames * (size_t) kernel.inputFrameBytes()]);
        block.output.reset (new unsigned char[(size_t) blockFrames * (size_t) kernel.outputFrameBytes()]);
        emptyBlocks.push (&block);
    }

    auto stopIfInterrupted = [&] {
        if (interruptionRequested())
            throw ConversionError (outputPath + ": was not finished: " + describeInterruption() + "; nothing was written");
    };

    // Three stages on three threads, reading, converting and writing, so that on
    // two cores the conversion fills the time one side waits on the other.
    KernelStats stats;
    std::exception_ptr readFailure, convertFailure;

    std::thread reader ([&] {
        try
        {
            while (auto* const block = emptyBlocks.pop())
            {
                if (interruptionRequested())
                    break;

                block->numFrames = about (inputPath, [&] { return input->read (block->input.get(), blockFrames); });

                if (block->numFrames == 0)
                    break;

                readBlocks.push (block);
            }
        }
        catch (...)
        {
            readFailure = std::current_exception();
        }

        readBlocks.close();
    });

    std::thread converter ([&] {
        try
        {
            while (auto* const block = readBlocks.pop())
            {
                kernel.convert (block->input.get(), block->output.get(), block->numFrames, stats);
                fullBlocks.push (block);
            }
        }
        catch (...)
        {
            convertFailure = std::current_exception();
        }

        fullBlocks.close();
    });

    auto stopAndJoin = [&] {
        emptyBlocks.close();
        readBlocks.close();
        reader.join();
        converter.join();
    };

    try
    {
        while (auto* const block = fullBlocks.pop())
        {
            stopIfInterrupted();
            about (outputPath, [&] { output->write (block->output.get(), block->numFrames); });
            temporary->startWriteback();
            progress.framesDone += (std::uint64_t) block->numFrames;
            emptyBlocks.push (block);
        }
    }
    catch (...)
    {
        stopAndJoin();
        throw;
    }

    stopAndJoin();

    for (const auto& failure : { readFailure, convertFailure })
        if (failure != nullptr)
            std::rethrow_exception (failure);

    stopIfInterrupted();
    about (outputPath, [&] { output->close(); });

    // libsndfile takes some tags that a format then leaves out (AIFF's date): ask the file.
    report.metadataLeftOut = missingMetadata (metadata, readMetadata (temporary->getPath()));
    report.metadataNotCopied = metadata.notCopied;

    stopIfInterrupted();
    about (outputPath, [&] { temporary->commit(); });

    report.peaks.assign (stats.peaks.begin(), stats.peaks.end());
    report.clippedSamples = stats.clippedSamples;
    return report;
}

std::uint64_t conversionBufferBytes (int numChannels, std::uint64_t numFrames, int inputFormat, int outputFormat)
{
    // Plain samples are held as the file has them; coded ones as 32-bit integers,
    // or as doubles when they are not integers at heart.
    auto sampleBytes = [] (int format) -> std::uint64_t {
        if (const auto plain = rawSampleCoding (format, false))
            return (std::uint64_t) plain->bytes();

        return integerBitsOf (format) > 0 ? 4 : 8;
    };

    return (std::uint64_t) numBlocks * (std::uint64_t) blockFramesFor (numFrames) * (std::uint64_t) numChannels
           * (sampleBytes (inputFormat) + sampleBytes (outputFormat));
}
} // namespace ortholume::converter
