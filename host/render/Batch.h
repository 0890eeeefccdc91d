// glimmerdot render with many inputs: `render a.flac b.mp3 -o DIR/` (or a
// name pattern, see BatchNames.h). Each input is rendered by a render of
// its own, a child process of this program running the same command line
// for that one input (the plug-in's state is process-wide: one render a
// process), --jobs of them at a time.
//
// Before anything starts, every input's output name is worked out, and two
// inputs given the same name are an error. An output that exists already
// is skipped unless -y, so a stopped batch resumes where it stopped. One
// file's failure is one line and the others go on; the summary counts
// done, skipped and failed, and the exit status is 1 when any failed.
// Ctrl-C stops every render (each removes its temporary file) and ends
// with 130.
#pragma once

#include <string>
#include <vector>

#include "host/render/RenderCommand.h"

namespace CLI {
class App;
}

namespace glimmerdot::host {

struct BatchOptions {
    std::vector<std::string> inputs;
    int jobs = 0;  // 0: defaultJobs()
};

// Adds --jobs to the render command.
void addBatchOptions(CLI::App& render, BatchOptions& batch);

// Whether this render is a batch: several inputs, or -o naming a folder
// or a name pattern.
bool isBatch(const BatchOptions& batch, const std::string& output);

// How many renders run at once by default: one per four cores, since each
// render's encoder already keeps three to four cores busy with its own
// threads.
int defaultJobs();

// Each render's share of the video encoder's threads when --jobs of them
// run at once on `cores`: cores / jobs, at least 1.
int threadsPerJob(int cores, int jobs);

// The arguments each render of the batch gets besides its input and
// output: the options of the parsed render command the user gave (but
// the inputs, -o, --jobs and --threads), as --name=value, and --threads:
// the one given, or else the render's share of `cores` among `jobs`.
std::vector<std::string> childOptions(const CLI::App& render, const RenderOptions& options, int jobs, int cores);

// Runs the batch; returns the exit status (0, 1 when any file failed, 128
// + the signal when interrupted). `render` is the parsed render command,
// whose options each child gets (childOptions).
int runBatch(const CLI::App& render, const BatchOptions& batch, const RenderOptions& options);

}  // namespace glimmerdot::host
