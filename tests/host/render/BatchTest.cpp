// The command line each render of a batch gets: the user's options as
// given, and the encoder's threads divided among the jobs.
#include "host/render/Batch.h"

#include <CLI/CLI.hpp>
#include <gtest/gtest.h>

#include <algorithm>

namespace glimmerdot::host {
namespace {

// A render command with the options whose handling differs: inputs, -o,
// --jobs and --threads are the batch's own, a flag and a value pass on.
struct ParsedRender {
    CLI::App app{"render"};
    RenderOptions options;
    BatchOptions batch;

    explicit ParsedRender(std::vector<std::string> arguments) {
        app.add_option("INPUT", batch.inputs);
        app.add_option("-o,--output", options.output);
        app.add_option("--fps", options.fps);
        app.add_flag("--quiet", options.quiet);
        app.add_option("--threads", options.encoderThreads);
        addBatchOptions(app, batch);
        std::reverse(arguments.begin(), arguments.end());
        app.parse(arguments);
    }
};

TEST(Batch, EachRenderGetsItsShareOfTheEncoderThreads) {
    struct Case {
        std::vector<std::string> arguments;
        int jobs;
        int cores;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {{"a.flac", "b.flac", "-o", "out/", "--jobs", "3"}, 3, 16, {"--threads=5"}},
        {{"a.flac", "-o", "out/", "--fps", "-1", "--quiet"}, 4, 15, {"--fps=-1", "--quiet", "--threads=3"}},
        // More jobs than cores: one thread each, never 0 (the machine's).
        {{"a.flac", "b.flac", "-o", "out/", "--jobs", "8"}, 8, 2, {"--threads=1"}},
        {{"a.flac", "-o", "out/"}, 1, 1, {"--threads=1"}},
        // Given: each render takes it as it is; 0 is the machine's, shared.
        {{"a.flac", "-o", "out/", "--threads", "2"}, 4, 16, {"--threads=2"}},
        {{"a.flac", "-o", "out/", "--threads=0"}, 2, 16, {"--threads=8"}},
    };
    for (const Case& c : cases) {
        ParsedRender render(c.arguments);
        EXPECT_EQ(childOptions(render.app, render.options, c.jobs, c.cores), c.expected)
            << testing::PrintToString(c.arguments);
    }
}

}  // namespace
}  // namespace glimmerdot::host
