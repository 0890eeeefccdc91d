// The play command line: the panel's options as render takes them, with
// the plug-in's load values as defaults, and the checks before any device
// is opened.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/play/PlayCommand.h"
#include "host/play/Player.h"

namespace glimmerdot::host {
namespace {

// Parses "glimmerdot play ARGS..." into `play`.
void parse(PlayCommand& play, std::vector<std::string> args) {
    CLI::App app;
    addPlayCommand(app, play);
    // The subcommand's name goes in front before the reversal, so that it ends up last and CLI11
    // reads it first. The vector is a copy, so the caller's row keeps its order for failure
    // messages.
    args.insert(args.begin(), "play");
    std::reverse(args.begin(), args.end());  // CLI11 takes them last first
    app.parse(args);
}

TEST(PlayCommand, PanelOptionsStartAtTheLoadValues) {
    PlayCommand plain;
    parse(plain, {"--demo"});
    EXPECT_TRUE(plain.options.demo);
    const PanelSettings& p = plain.options.panel;
    EXPECT_FALSE(p.fastMachine);
    EXPECT_FALSE(p.trackInfo);  // unlike render, as the player loads the plug-in
    EXPECT_FALSE(p.japanese);
    EXPECT_FALSE(p.staticText);
    EXPECT_TRUE(p.visualFx);
    EXPECT_EQ(p.zoomSpeed, 0.3);
    EXPECT_FALSE(p.zoomReverse);

    PlayCommand all;
    // Each panel value here differs from the one checked above, so an option that never reached
    // its field would show. "-120" starts with a dash and must still be read as the value of
    // --latency-offset, not as an option.
    parse(all, {"a.mp3", "b.flac", "--machine-speed", "fast", "--track-info", "on", "--language", "japanese",
                "--movement", "static", "--visual-fx", "off", "--zoom-speed", "0.5", "--zoom", "reverse", "--size",
                "640x480", "--fps", "30", "--latency-offset", "-120", "--exit-after", "2.5", "--picture-threads", "3"});
    EXPECT_EQ(all.options.files, (std::vector<std::string>{"a.mp3", "b.flac"}));
    const PanelSettings& q = all.options.panel;
    EXPECT_TRUE(q.fastMachine);
    EXPECT_TRUE(q.trackInfo);
    EXPECT_TRUE(q.japanese);
    EXPECT_TRUE(q.staticText);
    EXPECT_FALSE(q.visualFx);
    EXPECT_EQ(q.zoomSpeed, 0.5);
    EXPECT_TRUE(q.zoomReverse);
    // The size is kept as the text given, in the command itself and not in its options, where the
    // width is a number.
    EXPECT_EQ(all.size, "640x480");
    EXPECT_EQ(all.options.fps, 30.0);
    EXPECT_EQ(all.options.latencyOffsetMs, -120.0);
    EXPECT_EQ(all.options.exitAfter, 2.5);
    EXPECT_EQ(all.options.pictureThreads, 3);
    EXPECT_EQ(plain.options.pictureThreads, 0);  // the plug-in's default

    // The second value of each row sets it back.
    PlayCommand back;
    // These words equal the load values, so the row shows that an option's word decides and not
    // its mere presence: "--track-info off" must not turn the track info on.
    parse(back, {"--demo", "--track-info", "off", "--visual-fx", "on", "--zoom", "forward", "--machine-speed", "slow"});
    EXPECT_FALSE(back.options.panel.trackInfo);
    EXPECT_TRUE(back.options.panel.visualFx);
    EXPECT_FALSE(back.options.panel.zoomReverse);
    EXPECT_FALSE(back.options.panel.fastMachine);
}

TEST(PlayCommand, RejectsValuesOutsideTheRows) {
    // Each row has one bad value beside a valid --demo, so nothing else can be the cause of the
    // error. "nan" needs its own row because it compares false with both limits, and a test for
    // "below 1 or above 1000" would let it pass.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--demo", "--track-info", "maybe"},
             {"--demo", "--zoom-speed", "1.5"},
             {"--demo", "--language", "klingon"},
             // Values the defaults stand for are not values one can give.
             {"--demo", "--fps", "0"},
             {"--demo", "--fps", "0.5"},
             {"--demo", "--exit-after", "-1"},
             {"--demo", "--exit-after", "-3"},
             {"--demo", "--fps", "nan"},
             {"--demo", "--latency-offset", "20000"},
             {"--demo", "--picture-threads", "-1"},
             {"--demo", "--picture-threads", "65"},
             {"--demo", "--picture-threads", "2.5"},
         }) {
        // A fresh command for each row, so that nothing stored before a failure reaches the next
        // row.
        PlayCommand play;
        EXPECT_THROW(parse(play, args), CLI::ParseError) << args[1];
    }
}

TEST(PlayCommand, ChecksBeforeOpeningAnything) {
    struct Case {
        std::vector<std::string> args;
        std::string subject;  // empty: accepted
    };
    // The parser takes all of these rows; which options go together is decided later, by
    // checkPlayOptions. No source at all, or --demo with a second one, is refused in the name of
    // "play", while --device without --capture is refused in its own name.
    const std::vector<Case> cases = {
        {{"--demo"}, ""},
        {{"a.mp3"}, ""},
        {{"--capture", "--device", "Monitor of Built-in Audio"}, ""},
        {{"--list-devices"}, ""},
        {{}, "play"},
        {{"--demo", "a.mp3"}, "play"},
        {{"--demo", "--capture"}, "play"},
        {{"--demo", "--device", "x"}, "--device"},
        {{"--demo", "--exit-after", "0"}, ""},
    };
    for (const Case& c : cases) {
        PlayCommand play;
        // Parsing stays outside the try, so a parse error fails the test instead of passing for a
        // refusal by checkPlayOptions.
        parse(play, c.args);
        // Stays empty when nothing is thrown, which is what the accepted rows expect.
        std::string subject;
        try {
            checkPlayOptions(play.options);
        } catch (const HostError& e) {
            subject = e.subject;
        }
        EXPECT_EQ(subject, c.subject) << (c.args.empty() ? "(nothing)" : c.args.back());
    }
    // Filled in directly, without the command line, to reach the check on the width itself. The
    // demo is switched on so that a missing source cannot be what throws.
    PlayOptions tiny;
    tiny.demo = true;
    tiny.width = 8;
    EXPECT_THROW(checkPlayOptions(tiny), HostError);
}

// A refused value is named with the limits it must lie in.
TEST(PlayCommand, RefusalsStateTheLimits) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"--demo", "--fps", "0"}, "--fps: must be a number between 1 and 1000, not 0"},
        {{"--demo", "--exit-after", "-1"}, "--exit-after: must be a number between 0 and 10000000, not -1"},
        {{"--demo", "--latency-offset", "1e5"},
         "--latency-offset: must be a number between -10000 and 10000, not 1e5"},
    };
    for (const Case& c : cases) {
        PlayCommand play;
        // Stays empty if the value is accepted, so a missing refusal fails the comparison too. The
        // value is quoted as typed: 1e5 is not rewritten as 100000.
        std::string message;
        try {
            parse(play, c.args);
        } catch (const CLI::ParseError& e) {
            message = e.what();
        }
        EXPECT_EQ(message, c.message);
    }
}

}  // namespace
}  // namespace glimmerdot::host
