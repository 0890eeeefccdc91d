// The pre-roll leaves no trace of the panel in the video: a run whose
// panel showed for longer, or highlighted more rows, gives the same first
// frame. Not always to the bit: each frame the panel is up, its shade
// takes 51 of red and green from the pre-roll's own drawings beneath, and
// what lies at the zoom's fixed point in the centre stays there. That
// leaves differences of a few levels in the pre-roll's residue, while a
// highlight band or panel text left behind would differ by a hundred and
// more. Each run needs a freshly loaded plug-in (its state is the
// process's), so each runs in a child process forked before any frame.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/Module.h"
#include "host/media/Settings.h"

extern "C" glimmerdot::ModuleDescriptor* QueryModule();

namespace glimmerdot::host {
namespace {

constexpr double frameMs = 1000.0 / 30;
// The most a byte of the first frame may differ between the two runs.
constexpr int maxResidueDifference = 32;

// The first frame after the plan, initialise and one frame of silence.
std::vector<uint32_t> firstFrameAfter(const std::vector<PreRollFrame>& plan, int32_t width, int32_t height) {
    int fds[2];
    if (pipe(fds) != 0) {
        ADD_FAILURE() << "pipe";
        return {};
    }
    const size_t bytes = size_t(width) * size_t(height) * 4;
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        const ModuleDescriptor& module = *QueryModule();
        std::vector<uint32_t> pixels(size_t(width) * size_t(height));
        module.initialise();
        runPreRoll(module, plan, frameMs, pixels);
        module.initialise();
        AudioFrame silence{};
        silence.timeStamp = 100033;
        module.render(pixels.data(), width, height, width, &silence);
        const char* at = reinterpret_cast<const char*>(pixels.data());
        size_t left = bytes;
        while (left > 0) {
            const ssize_t n = write(fds[1], at, left);
            if (n <= 0) {
                _exit(2);
            }
            at += n;
            left -= size_t(n);
        }
        _exit(0);
    }
    close(fds[1]);
    std::vector<uint32_t> frame(size_t(width) * size_t(height));
    char* at = reinterpret_cast<char*>(frame.data());
    size_t got = 0;
    while (got < bytes) {
        const ssize_t n = read(fds[0], at + got, bytes - got);
        if (n <= 0) {
            break;
        }
        got += size_t(n);
    }
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(got, bytes);
    return frame;
}

size_t lastClick(const std::vector<PreRollFrame>& plan, size_t end) {
    size_t at = end;
    while (at > 0 && !plan[at - 1].click) {
        --at;
    }
    return at - 1;
}

size_t firstSilent(const std::vector<PreRollFrame>& plan) {
    size_t at = 0;
    while (at < plan.size() && plan[at].click) {
        ++at;
    }
    return at;
}

TEST(PreRollTrace, MorePanelGivesTheSameFirstFrame) {
    struct Case {
        const char* name;
        PanelSettings settings;
    };
    PanelSettings text;
    text.japanese = text.staticText = true;
    PanelSettings fast;
    fast.fastMachine = true;
    PanelSettings zoomIn;
    zoomIn.visualFx = false;
    zoomIn.zoomSpeed = 0.5;
    PanelSettings zoomOut = zoomIn;
    zoomOut.zoomReverse = true;
    PanelSettings still;
    still.visualFx = false;
    still.zoomSpeed = 0.0;
    const Case cases[] = {{"defaults", PanelSettings{}}, {"katakana, static", text}, {"fast machine", fast},
                          {"zoom in", zoomIn},           {"zoom out", zoomOut},      {"no zoom", still}};

    struct Size {
        int32_t width, height;
        bool allCases;
    };
    for (const Size& size : {Size{320, 180, true}, Size{640, 360, true}, Size{1280, 720, false}}) {
        const int32_t width = size.width;
        const int32_t height = size.height;
        for (const Case& c : cases) {
            if (!size.allCases && &c != &cases[0]) {
                continue;
            }
            SCOPED_TRACE(testing::Message() << c.name << " at " << width << "x" << height);
            const std::vector<PreRollFrame> plan = preRollPlan(c.settings, width, height);
            std::vector<PreRollFrame> shorter = plan;  // as planned, padded with silence
            std::vector<PreRollFrame> longer = plan;   // the panel shown longer

            const PreRollFrame openSilent{width, height, false, 0, 0};
            // Phase 1: two Machine Speed toggles (two more highlight bands)
            // against two frames of the open panel; Visual FX is already
            // off and the zoom 0 there, so the machine speed acts on nothing.
            // Both at that phase's own size.
            const size_t close1 = firstSilent(plan) - 1;
            PreRollFrame toggle = plan[close1];
            toggle.y = (3 * toggle.height + 11) / 12 + 1;  // row 3
            const PreRollFrame openSilent1{toggle.width, toggle.height, false, 0, 0};
            longer.insert(longer.begin() + ptrdiff_t(close1), {toggle, toggle});
            shorter.insert(shorter.begin() + ptrdiff_t(close1), {openSilent1, openSilent1});
            // Phase 3: the panel stays up one more frame before it closes;
            // the other run spends that frame after the close.
            if (plan.back().click == false && lastClick(plan, plan.size()) > close1) {
                const size_t close3 = lastClick(longer, longer.size());
                longer.insert(longer.begin() + ptrdiff_t(close3), openSilent);
                const size_t close3s = lastClick(shorter, shorter.size());
                shorter.insert(shorter.begin() + ptrdiff_t(close3s + 1), openSilent);
            }
            ASSERT_EQ(longer.size(), shorter.size());

            const std::vector<uint32_t> a = firstFrameAfter(shorter, width, height);
            const std::vector<uint32_t> b = firstFrameAfter(longer, width, height);
            ASSERT_EQ(a.size(), b.size());
            int largest = 0;
            for (size_t i = 0; i < a.size(); ++i) {
                for (int shift = 0; shift < 24; shift += 8) {
                    const int d = std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF));
                    largest = std::max(largest, d);
                }
            }
            fprintf(stderr, "largest %d\n", largest);
            EXPECT_LE(largest, maxResidueDifference);
        }
    }
}

}  // namespace
}  // namespace glimmerdot::host
