// The play subcommand's options.
#include "host/play/PlayCommand.h"

#include <cstdio>
#include <exception>

#include "host/media/AudioSource.h"
#include "host/media/CommandLineCheck.h"
#include "host/media/HelpFormat.h"
#include "host/media/SettingOptions.h"
#include "host/play/Player.h"

namespace glimmerdot::host {

// Declares the play subcommand and later runs what was parsed. The options are bound by reference
// to fields of the caller's PlayCommand, so that object must stay alive and in place until parsing
// is over. Parsing checks single values against their limits; rules between options, such as files
// excluding --demo, are left to runPlay. The window size travels as text and becomes numbers only
// in runPlayCommand, which also turns exceptions into an error line and status 1.
void addPlayCommand(CLI::App& app, PlayCommand& play) {
    PlayOptions& o = play.options;
    CLI::App* command =
        app.add_subcommand("play", "Play audio files (or live input) in a window and show the visualization of what "
                                   "is being heard");
    play.command = command;
    setUsage(*command, {"glimmerdot play FILE... [OPTIONS]", "glimmerdot play --demo [OPTIONS]",
                        "glimmerdot play --capture [--device NAME] [OPTIONS]", "glimmerdot play --list-devices"});
    command->footer(
        "Keys: Space pause, Left/Right seek 5 s, N/P next/previous file, M mute, F or F11 (or a\n"
        "double click) fullscreen, Esc closes the options panel or else quits, Q quits. A click\n"
        "opens the options panel.\n"
        "For live input, a PulseAudio or PipeWire monitor source (see --list-devices) shows\n"
        "whatever the computer plays.");
    // Not marked as required, because --demo, --capture and --list-devices work without a file.
    command->add_option("FILE", o.files, "Audio files (or video files with sound), played in order");
    command->add_flag("--demo", o.demo, "Play the built-in demo song");
    command->add_flag("--capture", o.capture, "Visualize live audio input instead of files");
    command->add_option("--device", o.device, "Capture device for --capture (default: the system's)");
    command->add_flag("--list-devices", o.listDevices, "List the capture devices and exit");
    command->add_option("--size", play.size, "Window size WxH in points")->capture_default_str();
    command
        ->add_option("--fps", o.fps,
                     "Cap the frame rate, " + describeLimits(playFpsLimits) +
                         " (default: the display's refresh, with vsync)")
        ->check(within(playFpsLimits));
    // A positive offset shows samples from before the heard position, a negative one looks ahead;
    // live input has nothing ahead, so there a negative offset counts as 0.
    command
        ->add_option("--latency-offset", o.latencyOffsetMs,
                     "Extra output latency in ms that SDL cannot know (Bluetooth), " +
                         describeLimits(latencyOffsetLimits) + ": the picture waits for it")
        ->check(within(latencyOffsetLimits));
    // Counted from the start of the play loop; 0 ends it before the first frame.
    command
        ->add_option("--exit-after", o.exitAfter,
                     "Quit after this many seconds, " + describeLimits(exitAfterLimits))
        ->check(within(exitAfterLimits));
    command->add_flag("--allow-silent", o.allowSilent, "Without an audio device, play silently instead of failing");
    command->add_flag("--frame-stats", o.frameStats, "At the end, print the median and 99th-percentile frame time");
    addPanelOptions(*command, o.panel);
    addPictureThreadsOption(*command, o.pictureThreads);
}

int runPlayCommand(PlayCommand& play, const ModuleDescriptor& module) {
    try {
        // Overwrites the default width and height; their allowed range is checked later, in
        // runPlay.
        if (!parseSize(play.size, play.options.width, play.options.height)) {
            throw HostError("--size " + play.size, "must be WIDTHxHEIGHT, such as 1280x720");
        }
        return runPlay(play.options, module);
    } catch (const HostError& e) {
        // HostError has its own handler because it names a subject, such as the option at fault;
        // other exceptions have none to pass on.
        fail(e.subject, e.what());
        return 1;
    } catch (const std::exception& e) {
        fail("", e.what());
        return 1;
    }
}

}  // namespace glimmerdot::host
