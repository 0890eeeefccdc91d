// glimmerdot: the command line of the Linux hosts.
//
//   glimmerdot render INPUT -o OUTPUT [options]
//   glimmerdot render --demo -o OUTPUT [options]
//   glimmerdot play ...   (when built with the play window)
//
// The plug-in is linked into the program and driven only through
// QueryModule and its descriptor, exactly as a player drives the module.
// Every error is one line on standard error, "glimmerdot: SUBJECT: REASON",
// with exit status 1; an interrupted render ends with 128 + the signal.
#include <CLI/CLI.hpp>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "GlimmerdotVersion.h"

extern "C" {
#include <libavutil/log.h>
}

#include "host/media/AudioSource.h"
#include "host/media/CommandLine.h"
#include "host/media/CommandLineCheck.h"
#include "host/media/HelpFormat.h"
#include "host/media/Interrupt.h"
#include "host/media/SettingOptions.h"
#include "host/render/Batch.h"
#include "host/render/RenderCommand.h"
#include "host/render/VideoCodec.h"
#include "core/Module.h"
#ifdef GLIMMERDOT_WITH_PLAY
#include "host/play/PlayCommand.h"
#endif

// Declares the command line with CLI11, parses it, then settles what the parser can't judge and
// picks one of three routes: the play window, a batch, or a single render. The option variables
// live in main and are bound by reference, so the parse fills them directly; size, frame rate and
// info arrive as text and are converted afterwards. The module comes from QueryModule and is
// passed to the play or render call. Usage errors and failed renders end in fail() and status 1,
// while an interrupted render that throws gets a status built from its signal.
extern "C" glimmerdot::ModuleDescriptor* QueryModule();

namespace {

using glimmerdot::host::fail;
using glimmerdot::host::HostError;
using glimmerdot::host::parseSize;
using glimmerdot::host::RenderOptions;

// Joined at compile time from two adjacent literals, so GLIMMERDOT_VERSION has to be a string
// literal itself.
constexpr const char* versionText = "glimmerdot " GLIMMERDOT_VERSION;

// The --codec and --preset values, from the tables render checks them
// against, for --help (and so the completions and the manual page).
std::string codecChoices() {
    std::vector<std::string> names;
    for (const glimmerdot::host::VideoCodec codec : glimmerdot::host::videoCodecs()) {
        names.push_back(glimmerdot::host::codecInfo(codec).option);
    }
    return glimmerdot::host::choiceType(names);
}

std::string presetChoices() {
    std::vector<std::string> names;
    for (const glimmerdot::host::PresetRow& row : glimmerdot::host::presetTable()) {
        names.push_back(row.name);
    }
    return glimmerdot::host::choiceType(names);
}

// --fps: a whole number (its range is checked with the other options).
bool parseFrameRate(const std::string& text, int32_t& fps) {
    // from_chars skips no blanks and ignores the locale, and it stops at the first character that
    // is no digit. "30" is consumed to the end and accepted; "29.97" stops at the point and
    // "30fps" at the f, so `at` falls short of `end` and both are refused. Too large a number is
    // reported through `error`. A negative one passes here, being a whole number. `fps` is written
    // only on success.
    int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || at != end) {
        return false;
    }
    fps = value;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // FFmpeg logs to standard error by default, which would mix its lines with the program's own
    // messages and progress.
    av_log_set_level(AV_LOG_QUIET);

    CLI::App app{"Glimmerdot: a music visualizer. Renders music videos of the visualization."};
    app.name("glimmerdot");
    app.set_version_flag("--version", versionText);
    // Exactly one subcommand must be given; with none, the parse throws and ends in the ParseError
    // branch below.
    app.require_subcommand(1);

    // These variables have to outlive app.parse, because the options keep references to them.
    // Their defaults must also be in place before the options are added: capture_default_str
    // copies the value of that moment into the help text.
    RenderOptions options;
    std::string size = "1280x720";
    std::string fps = "30";  // a text, so that a rate off the frame grid gets a message of ours
    std::string info = "query";

    CLI::App* render = app.add_subcommand("render", "Render an audio file (or the built-in demo song) to a music video");
    glimmerdot::host::setUsage(*render, {"glimmerdot render INPUT -o OUTPUT [OPTIONS]",
                                         "glimmerdot render --demo -o OUTPUT [OPTIONS]",
                                         "glimmerdot render INPUT... -o DIR/ [--jobs N] [OPTIONS]",
                                         "glimmerdot render INPUT... -o 'DIR/{artist} - {title}.mp4' [OPTIONS]"});
    render->footer(
        "Names from the tags: {artist}, {title}, {album}, {track} (two digits, 00 when missing),\n"
        "{name} (the file's name without its extension) and {ext} (its extension). An existing\n"
        "output is skipped unless -y.\n"
        "Output types, chosen by the name: .mp4, .mov, .mkv, .webm, .y4m (Y4M, no audio), a pattern\n"
        "such as frames/%05d.png (PNG pictures, no audio), or - for a Y4M stream on standard output.\n" +
        glimmerdot::host::codecHelp() +
        "The sound keeps the source's rate and channels where the codec takes them (Opus: 48 kHz).\n" +
        glimmerdot::host::presetHelp() +
        "The settings options are the rows of the plug-in's options panel; --zoom-speed and\n"
        "--zoom act only with --visual-fx off.");
    glimmerdot::host::BatchOptions batch;
    // Every positional argument is collected here, even for a single render. Whether the command
    // is a batch is decided by isBatch after the parse, when the output name is known too.
    render->add_option("INPUT", batch.inputs,
                       "Audio file (or video file with sound) to visualize, or - for standard input; several go "
                       "into the folder or name pattern -o gives");
    render->add_flag("--demo", options.demo, "Render the built-in demo song instead of a file");
    render->add_option("-o,--output", options.output, "Output file, PNG pattern, or - for Y4M on standard output")
        ->required();
    render->add_option("--size", size, "Video size WxH")->capture_default_str();
    render->add_option("--fps", fps, "Frames per second, a whole number from 1 to 240")->capture_default_str();
    render->add_option("--start", options.start, "Start this many seconds into the track")->capture_default_str();
    // Given or not, rather than a default value that a user could type.
    render->add_option_function<double>(
        "--duration", [&options](const double& seconds) { options.duration = seconds; },
        "Render this many seconds, above 0 (default: to the end)");
    render->add_flag("-y,--overwrite", options.overwrite, "Replace an existing output");
    render->add_flag("--quiet", options.quiet, "No progress or summary on standard error");
    render->add_flag("--strict", options.strict,
                     "Refuse a damaged or cut-off input (without it: render what decodes, with a warning)");
    // type_name only changes what the help shows. Unlike the check() on --info it refuses nothing,
    // so an unknown codec or preset gets through the parse.
    render->add_option("--codec", options.codec, "Video codec (default: the container's)")->type_name(codecChoices());
    // The callback runs only when --crf is given, so options.crf otherwise keeps its initial state
    // and "not given" stays distinct from any number.
    render->add_option_function<int>(
        "--crf", [&options](const int& crf) { options.crf = crf; }, glimmerdot::host::crfHelp());
    render->add_option("--preset", options.preset, "Encoder speed, fastest first (table below)")
        ->type_name(presetChoices())
        ->capture_default_str();
    // The limits are checked during the parse, so a count outside them ends in the ParseError
    // branch before any file is touched.
    render
        ->add_option("--threads", options.encoderThreads,
                     "Threads of the video encoder, " +
                         glimmerdot::host::describeLimits(glimmerdot::host::threadLimits) +
                         "; 0: as many as the machine has (a batch gives each of its --jobs its share)")
        ->check(glimmerdot::host::within(glimmerdot::host::threadLimits))
        ->capture_default_str();
    glimmerdot::host::addPictureThreadsOption(*render, options.pictureThreads);
    render->add_option("--audio", options.audio,
                       "encode: the source's samples in the container's codec; copy: the source's stream as it is")
        ->type_name(glimmerdot::host::choiceType({"encode", "copy"}))
        ->capture_default_str();
    glimmerdot::host::addPanelOptions(*render, options.panel);
    // IsMember lets just these two words through, which is why the comparison with "shared"
    // further down needs no error case.
    render->add_option("--info", info, "How the track information reaches the plug-in")
        ->check(CLI::IsMember({"query", "shared"}))
        ->capture_default_str();

    glimmerdot::host::addBatchOptions(*render, batch);

#ifdef GLIMMERDOT_WITH_PLAY
    // Has to live as long as `app`, like the render options; its `command` tells after the parse
    // whether play was the subcommand chosen.
    glimmerdot::host::PlayCommand play;
    glimmerdot::host::addPlayCommand(app, play);
#endif
    // After the subcommands, which would take this formatter over.
    std::vector<std::string> forms = {"glimmerdot render INPUT... -o OUTPUT [OPTIONS]"};
#ifdef GLIMMERDOT_WITH_PLAY
    forms.emplace_back("glimmerdot play [FILE...] [OPTIONS]");
#endif
    forms.emplace_back("glimmerdot --version");
    glimmerdot::host::setUsage(app, forms);

    try {
        // The help and version requests are exceptions derived from ParseError, so their handlers
        // must come first; otherwise --help would be reported as an error with status 1. For them
        // app.exit prints the text and returns 0.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        // Goes through fail() rather than app.exit, which would print in CLI11's own form and
        // return one of its own exit codes.
        fail("", e.what());
        return 1;
    }

#ifdef GLIMMERDOT_WITH_PLAY
    // Play leaves main here, so everything below can take it that render was the subcommand.
    if (play.command->parsed()) {
        return glimmerdot::host::runPlayCommand(play, *QueryModule());
    }
#endif

    // A batch gets its whole list through `batch`; here only the first name is kept, for a single
    // render.
    options.input = batch.inputs.empty() ? "" : batch.inputs.front();
    // The two sides are equal in exactly the two wrong cases. With --demo and a file both are true
    // (both given); with neither, both are false (nothing to render). One of the two alone makes
    // them differ and passes. An empty INPUT string counts as none. A batch is exempt from this
    // test.
    if (options.demo == !options.input.empty() && !glimmerdot::host::isBatch(batch, options.output)) {
        fail("", options.demo ? "give either INPUT or --demo, not both" : "give an INPUT file or --demo");
        return 1;
    }
    if (!parseSize(size, options.width, options.height)) {
        fail("--size " + size, "must be WIDTHxHEIGHT, such as 1280x720");
        return 1;
    }
    // Only the form is settled here: "0" or "500" parses and is stored, although the message names
    // the range.
    if (!parseFrameRate(fps, options.fps)) {
        fail("--fps " + fps, "must be a whole number of frames a second, from 1 to 240 (such as 24, 25, 30 or 60): "
                             "each frame starts on a sample of the 44.1 kHz sound, counted in whole frames a second");
        return 1;
    }
    options.sharedInfo = info == "shared";

    // Tested once size, rate and info are in `options`, since the batch receives them as the
    // settings for its renders. It returns before main installs the interrupt handlers, which are
    // set up here for a single render only.
    if (glimmerdot::host::isBatch(batch, options.output)) {
        try {
            return glimmerdot::host::runBatch(*render, batch, options);
        } catch (const HostError& e) {
            fail(e.subject, e.what());
            return 1;
        }
    }

    glimmerdot::host::installInterruptHandlers();
    try {
        // An interrupted render says itself what it left.
        return glimmerdot::host::runRender(options, *QueryModule());
    } catch (const HostError& e) {
        // An interrupt makes a blocked write fail, which then arrives here as an ordinary
        // HostError. The flag is looked at first, so that the user reads of the interruption and
        // not of a write error. The status follows the shell's custom: SIGINT is 2, giving 130.
        if (glimmerdot::host::interruptRequested().load()) {
            fail(options.output, "interrupted; nothing was written");
            return 128 + glimmerdot::host::interruptSignal();
        }
        fail(e.subject, e.what());
        return 1;
    } catch (const std::exception& e) {
        // Exceptions without a subject, such as std::bad_alloc, still end in a message and status
        // 1 instead of terminating the program.
        fail("", e.what());
        return 1;
    }
}
