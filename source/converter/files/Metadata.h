// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "converter/files/MetadataChunks.h"

#include <sndfile.h>

#include <string>
#include <utility>
#include <vector>

namespace ortholume::converter
{
/** What an input holds besides its audio that may go into the output.

    Within a family of containers (WAV, .amb, RF64 and W64; AIFF; CAF; FLAC and
    Ogg) the chunks and comments are copied unchanged. Into another family only
    libsndfile's string tags (title, artist, ...) can go. */
struct Metadata
{
    Container container = Container::unknown;

    /** The chunks (FLAC: blocks) whose meaning survives a conversion, in file
        order: bext, LIST (INFO and adtl), iXML, cue, smpl, inst; AIFF's text,
        markers and instrument; CAF's info; FLAC's pictures and cue sheets. */
    std::vector<FoundChunk> chunks;

    /** FLAC's and Ogg's Vorbis comments, "NAME=value", of any name. */
    std::vector<std::string> comments;

    /** libsndfile's string tags: the SF_STR_* type and its text. */
    std::vector<std::pair<int, std::string>> strings;

    /** Chunks of other kinds, by identifier, which are never copied: their
        meaning is unknown, and may be tied to the audio as it was. */
    std::vector<std::string> notCopied;
};

/** The metadata of a file; none of a file that cannot be read. */
Metadata readMetadata (const std::string& path);

/** What writeMetadata leaves to be done once libsndfile has closed the file:
    chunks written into the room it reserved, or FLAC's comments. It holds data
    that libsndfile uses until then. */
struct PendingMetadata
{
    Container container = Container::unknown;
    std::string reservation;
    std::string chunks;
    std::vector<std::string> comments;
    std::vector<std::pair<int, std::string>> flacBlocks;
};

/** Writes the metadata into a file opened for writing, before any of its audio,
    as much as its format (an SF_FORMAT_* value) holds. What it does not hold is
    found afterwards by comparing the finished file with the input (missingMetadata). */
PendingMetadata writeMetadata (SNDFILE* file, int sndfileFormat, const Metadata& metadata);

/** Completes the metadata in the closed file; throws ConversionError when its
    header is not as libsndfile was asked to write it. */
void finishMetadata (int fileDescriptor, const PendingMetadata& pending);

/** The names of what `wanted` holds and `found` lacks, once each ("bext",
    "title", "IKEY", "cue points", "DESCRIPTION", ...). */
std::vector<std::string> missingMetadata (const Metadata& wanted, const Metadata& found);

/** "title", "artist", ... for a libsndfile string type. */
const char* metadataStringName (int stringType) noexcept;
} // namespace ortholume::converter
