// Track Info across two processes: a writer process plays the host and
// fills a block of this test's own; the plug-in, driven frame by frame and
// switched on through clicks on its panel, shows what was written.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "plugin/Pipeline.h"
#include "plugin/PluginState.h"
#include "tests/info/HostBlock.h"

namespace glimmerdot {
namespace {

using testing::HostBlock;
using testing::TestNames;

constexpr int32_t width = 320;
constexpr int32_t height = 240;

// Points new readers at this test's own block for the test's life.
class PanelTrackInfo : public ::testing::Test {
protected:
    void SetUp() override {
        setReaderNames(names.names());
        initialise(state);
    }
    void TearDown() override { setReaderNames(hostSharedMemoryNames()); }

    void frame() {
        audio.timeStamp += 33;
        renderFrame(state, pixels.data(), width, height, width, &audio);
    }
    // A click in the middle of a panel row, handled by the next frame.
    void clickRow(int32_t row) {
        state.clickX = width / 2;
        state.clickY = row * (height / 12) + height / 24;
        frame();
    }
    // The host's side, in a process of its own.
    bool writeInOtherProcess(const char* first, const char* second, uint32_t total, uint32_t elapsed) {
        const pid_t pid = fork();
        if (pid == 0) {
            HostBlock block(names.block);
            if (!block.ok()) {
                _exit(1);
            }
            block.writeTrack(first, second, total, elapsed);
            _exit(0);
        }
        int status = 0;
        return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    TestNames names;
    PluginState state;
    AudioFrame audio{};
    std::vector<uint32_t> pixels = std::vector<uint32_t>(size_t(width) * height);
};

TEST_F(PanelTrackInfo, ShowsWhatTheHostProcessWrote) {
    audio.timeStamp = 100000;
    ASSERT_TRUE(writeInOtherProcess("Some Artist", "Some Title", 245300, 1500));
    frame();
    clickRow(0);  // opens the panel
    ASSERT_TRUE(state.options.optionsVisible);
    clickRow(4);  // Track Info on
    ASSERT_TRUE(state.options.infoBlock);
    EXPECT_TRUE(state.options.infoBlock->isOpen());
    clickRow(0);  // closes the panel; the track text is the frame's last text
    ASSERT_FALSE(state.options.optionsVisible);
    EXPECT_STREQ(state.textBuffer, "\nSome Artist\nSome Title\nTotal:   245.30\nElapsed: 1.50\n");
    {
        HostBlock host(names.block);
        ASSERT_TRUE(host.ok());
        EXPECT_EQ(host.word(0), 1316u);
    }

    // The host moves on; the next frame shows it through the same view.
    ASSERT_TRUE(writeInOtherProcess("Next Artist", "Next Title", 180000, 2500));
    frame();
    EXPECT_STREQ(state.textBuffer, "\nNext Artist\nNext Title\nTotal:   180.00\nElapsed: 2.50\n");

    // initialise reopens the reader, which announces itself again.
    {
        HostBlock host(names.block);
        ASSERT_TRUE(host.ok());
        host.setWord(0, 0);
        initialise(state);
        EXPECT_EQ(host.word(0), 1316u);
    }
    frame();
    EXPECT_STREQ(state.textBuffer, "\nNext Artist\nNext Title\nTotal:   180.00\nElapsed: 2.50\n");

    // Off again: the intro greets the user.
    clickRow(0);
    clickRow(4);
    clickRow(0);
    EXPECT_FALSE(state.options.infoBlock);
    EXPECT_STREQ(state.textBuffer, "glimmerdot.dev\nGlimmerdot\n\n\n Click for\n   options");
}

TEST_F(PanelTrackInfo, ABlockWrittenByNobodyShowsEmptyLinesAndZeroTimes) {
    audio.timeStamp = 100000;
    frame();
    clickRow(0);
    clickRow(4);
    clickRow(0);
    ASSERT_TRUE(state.options.infoBlock);
    EXPECT_STREQ(state.textBuffer, "\n\n\nTotal:   0.00\nElapsed: 0.00\n");
}

TEST_F(PanelTrackInfo, AFirstLineWithoutItsZeroStopsAt511Characters) {
    audio.timeStamp = 100000;
    {
        HostBlock host(names.block);
        ASSERT_TRUE(host.ok());
        std::memset(host.bytes() + 16, 'k', 600);
    }
    frame();
    clickRow(0);
    clickRow(4);
    clickRow(0);
    const std::string text = state.textBuffer;
    // 600 bytes from offset 16 reach 344 bytes into the second line.
    const std::string expected = "\n" + std::string(511, 'k') + "\n" + std::string(344, 'k') +
                                 "\nTotal:   0.00\nElapsed: 0.00\n";
    EXPECT_EQ(text, expected);
}

}  // namespace
}  // namespace glimmerdot
