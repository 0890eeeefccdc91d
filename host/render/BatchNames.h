// The output names of a batch render: each input's video goes into a
// folder (-o DIR/), named after the input, or to a name pattern with the
// fields {artist}, {title}, {album}, {track}, {name} and {ext} filled from
// the input's tags and name (-o 'videos/{artist} - {title}.mp4').
#pragma once

#include <string>
#include <vector>

namespace glimmerdot::host {

// What the fields of a name pattern are filled with.
struct BatchTags {
    std::string artist;
    std::string title;
    std::string album;
    std::string track;  // the track number as tagged, "3" or "3/12"
    std::string name;   // the input's file name without its extension
    std::string extension{};  // the input's extension without its dot: "flac"
};

// Whether -o names a batch's outputs rather than one file: a folder (a
// trailing slash, or a folder that exists) or a pattern with a field.
bool isBatchOutput(const std::string& output);

// Checks the -o of a batch: the fields are known ones and the outputs are
// video files. Throws HostError.
void checkBatchOutput(const std::string& output);

// The output of one input: DIR/NAME.mp4 for a folder, else the pattern
// with its fields filled. Missing or blank tags fall back: the title to
// the name, the artist and album to "Unknown Artist" and "Unknown Album",
// the track to "00". Where a name (each part of the path between slashes)
// would be longer than `nameLimit` bytes, the longest of its fields are
// shortened, at whole characters, until it fits.
std::string batchOutputPath(const std::string& output, const BatchTags& tags, size_t nameLimit = 255);

// A tag value as part of a file name: the characters that cannot stand in
// a file name on Linux, Windows or macOS (/ \ : * ? " < > | and control
// characters) become "_", a leading dot too; letters of every script stay;
// at most 200 bytes, cut at a whole UTF-8 character.
std::string safeFileNamePart(const std::string& value);

}  // namespace glimmerdot::host
