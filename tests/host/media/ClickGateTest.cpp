// Single clicks wait out the double-click time; double clicks never reach
// the plug-in.
#include <gtest/gtest.h>

#include <vector>

#include "host/media/ClickGate.h"

namespace glimmerdot::host {
namespace {

// Drives a ClickGate with made-up times, so nothing here sleeps. run() plays a list of presses
// against a millisecond counter, feeding them to press() before it polls takeDueClick(), and
// returns the toggles and clicks for a table of cases. The second test calls the gate directly to
// pin the millisecond a held click falls due.
struct Press {
    uint64_t atMs;
    int clicks;
    int32_t x;
};

struct Outcome {
    int fullscreenToggles = 0;
    std::vector<int32_t> delivered;  // x of each click handed on
};

// Runs the presses and polls every millisecond until 2 s.
Outcome run(const std::vector<Press>& presses) {
    ClickGate gate;
    Outcome out;
    size_t next = 0;
    for (uint64_t t = 0; t < 2000; ++t) {
        // Presses must be in time order and before 2000: one whose time has passed never matches t
        // and holds up those after it.
        while (next < presses.size() && presses[next].atMs == t) {
            const Press& p = presses[next++];
            if (press(gate, p.x, 7, p.clicks, t) == PressResult::ToggleFullscreen) {
                ++out.fullscreenToggles;
            }
        }
        int32_t x = 0;
        int32_t y = 0;
        if (takeDueClick(gate, t, x, y)) {
            EXPECT_EQ(y, 7);
            out.delivered.push_back(x);
        }
    }
    return out;
}

TEST(ClickGate, TellsClicksFromDoubleClicks) {
    struct Case {
        const char* what;
        std::vector<Press> presses;
        int toggles;
        std::vector<int32_t> delivered;
    };
    // Counts 2 and 4 toggle; count 3 neither toggles nor is handed on, so four presses in a run
    // give two toggles and no click.
    const Case cases[] = {
        {"one click", {{10, 1, 5}}, 0, {5}},
        {"two clicks apart", {{10, 1, 5}, {900, 1, 6}}, 0, {5, 6}},
        {"a double click", {{10, 1, 5}, {200, 2, 5}}, 1, {}},
        {"a triple click", {{10, 1, 5}, {200, 2, 5}, {300, 3, 5}}, 1, {}},
        {"two double clicks in a run", {{10, 1, 5}, {100, 2, 5}, {200, 3, 5}, {300, 4, 5}}, 2, {}},
        {"a double click, then a click", {{10, 1, 5}, {100, 2, 5}, {1000, 1, 9}}, 1, {9}},
    };
    for (const Case& c : cases) {
        const Outcome out = run(c.presses);
        EXPECT_EQ(out.fullscreenToggles, c.toggles) << c.what;
        EXPECT_EQ(out.delivered, c.delivered) << c.what;
    }
}

TEST(ClickGate, ClickIsDueAfterTheDoubleClickTime) {
    ClickGate gate;
    // With no click held the wait is UINT64_MAX; 0 means due now.
    EXPECT_EQ(msUntilDue(gate, 0), UINT64_MAX);
    press(gate, 1, 2, 1, 1000);
    EXPECT_EQ(msUntilDue(gate, 1000), doubleClickMs);
    int32_t x = 0;
    int32_t y = 0;
    // The limit is inclusive: one millisecond short yields nothing.
    EXPECT_FALSE(takeDueClick(gate, 1000 + doubleClickMs - 1, x, y));
    EXPECT_EQ(msUntilDue(gate, 1000 + doubleClickMs), 0u);
    EXPECT_TRUE(takeDueClick(gate, 1000 + doubleClickMs, x, y));
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 2);
    EXPECT_FALSE(takeDueClick(gate, 5000, x, y));  // handed on once
}

}  // namespace
}  // namespace glimmerdot::host
