// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/files/TemporaryOutput.h"

#include "converter/ConversionError.h"
#include "converter/files/PathNames.h"

#include "converter/platform/Files.h"
#include "converter/platform/Paths.h"
#include "converter/platform/Replacement.h"

#include <cerrno>
#include <cstring>

namespace ortholume::converter
{
bool TemporaryOutput::replacesExisting = true; // the command line turns it off unless --overwrite

namespace
{
constexpr std::size_t addedBytes = 13; // "." before the name, ".XXXXXX.part" after

/** The target's name cut, on a UTF-8 character boundary, so that the temporary name fits. */
std::string shortenedName (const std::string& folder, const std::string& name)
{
    const auto longest = platform::longestName (folder);

    if (name.size() + addedBytes <= longest)
        return name;

    auto cut = longest > addedBytes ? longest - addedBytes : 0;

    while (cut > 0 && ((unsigned char) name[cut] & 0xC0u) == 0x80u)
        --cut;

    return name.substr (0, cut);
}
} // namespace

void TemporaryOutput::captureCreationMask()
{
    platform::captureCreationMask();
}

TemporaryOutput::TemporaryOutput (const std::string& target)
    : targetPath (target)
{
    const auto folder = pathNames::folderOf (target);
    const auto name = pathNames::nameOf (target);

    // Hidden, so that a half-written file is never mistaken for a result.
    temporaryPath = platform::nameOf (platform::pathOf (folder) / platform::pathOf ("." + shortenedName (folder, name) + ".XXXXXX.part"));
    fileDescriptor = FileDescriptor (platform::createTemporaryFile (temporaryPath, 5));

    if (! fileDescriptor.isValid())
    {
        const auto reason = errno;
        temporaryPath.clear();
        throw ConversionError ("cannot be created in the folder \"" + folder + "\": " + std::strerror (reason));
    }

    replacesTarget = replacesExisting && platform::exists (target);
}

TemporaryOutput::~TemporaryOutput()
{
    // Closed first: Windows removes no file that is open.
    fileDescriptor = FileDescriptor();

    if (! committed && ! temporaryPath.empty())
        platform::removeFile (temporaryPath);
}

void TemporaryOutput::startWriteback() const noexcept
{
    if (replacesTarget)
        platform::startWriteback (fileDescriptor.get());
}

void TemporaryOutput::commit()
{
    platform::adoptAttributes (fileDescriptor.get(), replacesExisting ? targetPath : std::string());

    // Closed here rather than when we go, because closing can fail (NFS reports write errors there).
    const auto closed = platform::closeFile (fileDescriptor.release());

    if (closed != 0)
        throw ConversionError (std::string ("could not be completed: ") + std::strerror (errno));

    const auto renamed = platform::moveIntoPlace (temporaryPath, targetPath, replacesExisting);

    if (renamed != 0 && errno == EEXIST && ! replacesExisting)
        throw ConversionError ("exists already (it appeared during the conversion) and was not replaced; give --overwrite to replace it");

    if (renamed != 0)
        throw ConversionError (std::string ("could not be put in place: ") + std::strerror (errno));

    committed = true;
}
} // namespace ortholume::converter
