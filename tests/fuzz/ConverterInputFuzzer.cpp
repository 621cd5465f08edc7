// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes as the converter's input file: either a clear error and no
// output left behind, or a complete file with every frame and every channel.
#include "FuzzerSupport.h"

#include "converter/ConversionError.h"
#include "converter/cli/FileConversion.h"
#include "converter/files/SoundFile.h"
#include "converter/files/TemporaryOutput.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string>
#include <unistd.h>

namespace
{
// The scratch folder is set once in LLVMFuzzerInitialize and shared by every run; pathOf depends
// on that having happened first.
std::string folder;

std::string pathOf (const char* name)
{
    return folder + "/" + name;
}

// Every entry except "." and ".." is counted; a folder that cannot be opened gives 0.
int countEntries()
{
    int count = 0;

    if (auto* dir = ::opendir (folder.c_str()))
    {
        while (auto* entry = ::readdir (dir))
            if (std::strcmp (entry->d_name, ".") != 0 && std::strcmp (entry->d_name, "..") != 0)
                ++count;

        ::closedir (dir);
    }

    return count;
}

void writeInput (const std::uint8_t* data, std::size_t size)
{
    // "wb" truncates, so no earlier input can linger, and an empty fuzz input leaves an empty
    // file.
    auto* file = std::fopen (pathOf ("input.wav").c_str(), "wb");
    ORTHOLUME_FUZZ_CHECK (file != nullptr, "scratch input can be written");
    ORTHOLUME_FUZZ_CHECK (std::fwrite (data, 1, size, file) == size, "scratch input written whole");
    std::fclose (file);
}

/** As the converter reads it: a cut-off WAV is read as far as it goes, where libsndfile alone may refuse it. */
int channelsOf (const std::string& path)
{
    // This is only reached after a successful conversion, so an unreadable input here is a broken
    // property.
    const auto file = ortholume::converter::SoundFile::openForReadingIfPossible (path);
    ORTHOLUME_FUZZ_CHECK (file, "a converted input is readable");
    return file.getInfo().channels;
}

void checkOutput (const std::string& path, std::uint64_t expectedFrames, int expectedChannels)
{
    const auto file = ortholume::converter::SoundFile::openForReadingIfPossible (path);
    ORTHOLUME_FUZZ_CHECK (file, "a successful conversion leaves a readable file");
    // A file that can be opened only by recovering its length counts as incomplete and fails the
    // check.
    ORTHOLUME_FUZZ_CHECK (! file.getRecoveredLength().has_value(), "a successful conversion leaves a complete file");
    const auto& info = file.getInfo();
    // 4, 9 and 16 are (order + 1)² for orders 1, 2 and 3.
    ORTHOLUME_FUZZ_CHECK (expectedChannels == 4 || expectedChannels == 9 || expectedChannels == 16,
                          "only full-sphere orders 1 to 3 are converted");
    ORTHOLUME_FUZZ_CHECK (info.channels == expectedChannels, "the output has the input's channels");
    // The frame count must equal what the conversion report says it wrote.
    ORTHOLUME_FUZZ_CHECK ((std::uint64_t) info.frames == expectedFrames, "the output has every frame");
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    ortholume::converter::TemporaryOutput::captureCreationMask();

    // /dev/shm is used when it is writable, keeping the many small scratch writes in memory;
    // otherwise /tmp is used.
    const char* base = ::access ("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string pattern = std::string (base) + "/ortholume-fuzz-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so afterwards pattern holds the path of the folder it
    // created.
    ORTHOLUME_FUZZ_CHECK (::mkdtemp (pattern.data()) != nullptr, "scratch folder created");
    folder = pattern;
    // The cleanup removes both scratch files before the folder, because rmdir succeeds only on an
    // empty folder.
    std::atexit ([] {
        std::remove (pathOf ("input.wav").c_str());
        std::remove (pathOf ("output.wav").c_str());
        ::rmdir (folder.c_str());
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    using namespace ortholume::converter;

    writeInput (data, size);

    ConversionRequest request;
    request.inputPath = pathOf ("input.wav");
    request.outputPath = pathOf ("output.wav");

    ProgressCounters progress;

    try
    {
        // convertFile either returns a report or throws ConversionError; any other exception
        // escapes, ends in std::terminate, and libFuzzer records the input.
        const auto report = convertFile (request, progress);
        // The expected channel count comes from the input, read with the converter's own reader.
        checkOutput (request.outputPath, report.numFrames, channelsOf (request.inputPath));
        // The output is removed after a success, so a later failure's check finds only input.wav.
        std::remove (request.outputPath.c_str());
    }
    catch (const ConversionError& error)
    {
        // The message must be longer than the input path plus two characters, so it cannot be just
        // the path and a separator.
        ORTHOLUME_FUZZ_CHECK (std::strlen (error.what()) > request.inputPath.size() + 2, "the error gives a reason");
        // A count of exactly one means that only input.wav is left.
        ORTHOLUME_FUZZ_CHECK (countEntries() == 1, "a failure leaves no output behind");
    }

    return 0;
}
