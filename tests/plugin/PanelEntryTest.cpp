// The options panel as a host meets it: through QueryModule, clicked and
// render only, watching the pixels the module hands back.
//
// Each run loads a private copy of the module file, so it starts from the
// module's load state however many runs came before. Two runs that get the
// same frames and clicks but one click apart differ only where that click
// acts, which is what the checks compare:
// - the panel shade: a frame with the panel is the frame without it, less
//   51 of red and green, with the text and slider drawn on top;
// - the highlight band: the click's rows differ, nothing else does except
//   where panel text or slider changed;
// - the panel text itself: after the shade no pixel of the picture can
//   have a green of 255, so the pixels in exactly (160, 255, 160) are the
//   text and the slider, compared with the strokes of the expected text.
#include <dlfcn.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "canvas/Primitives.h"
#include "core/Module.h"
#include "plugin/PluginState.h"
#include "text/Layout.h"

namespace glimmerdot {
namespace {

constexpr int32_t width = 320;
constexpr int32_t height = 240;
constexpr int32_t rowHeight = height / 12;
constexpr uint32_t panelGreen = 0x00A0FFA0u;  // (160, 255, 160) as a host word

// A host's query object with a fixed track.
class TrackQuery : public HostQuery {
public:
    bool getInt(const char* key, int32_t* value) override {
        *value = std::strcmp(key, "currentsonglength") == 0 ? 245300 : 1500;
        return true;
    }
    const char* getString(const char*) override {
        ++out;
        return "Artist / Title";
    }
    void freeString(const char*) override { ++back; }
    int out = 0;
    int back = 0;
};

// One freshly loaded module and the host buffer it draws into.
class HostRun {
public:
    explicit HostRun(HostQuery* hostQuery) {
        static int copies = 0;
        path_ = ::testing::TempDir() + "glimmerdot-panel-" + std::to_string(getpid()) + "-" +
                std::to_string(++copies) + ".so";
        std::filesystem::copy_file(GLIMMERDOT_MODULE_PATH, path_, std::filesystem::copy_options::overwrite_existing);
        handle_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
        auto query = handle_ ? reinterpret_cast<QueryModuleEntry>(dlsym(handle_, "QueryModule")) : nullptr;
        module_ = query != nullptr ? query() : nullptr;
        if (module_ != nullptr) {
            module_->initialise();
            module_->receiveQuery(hostQuery);
        }
    }
    HostRun(const HostRun&) = delete;
    HostRun& operator=(const HostRun&) = delete;
    ~HostRun() {
        if (handle_ != nullptr) {
            dlclose(handle_);
        }
        std::filesystem::remove(path_);
    }

    bool loaded() const { return module_ != nullptr; }

    // Frames 250 ms apart, with silence: the director stays in the intro.
    void frame() {
        audio_.timeStamp = 100000 + 250 * ++frames_;
        module_->render(pixels.data(), width, height, width, &audio_);
    }
    void click(int32_t x, int32_t y) { module_->clicked(x, y); }

    std::vector<uint32_t> pixels = std::vector<uint32_t>(size_t(width) * height);

private:
    std::string path_;
    void* handle_ = nullptr;
    const ModuleDescriptor* module_ = nullptr;
    AudioFrame audio_{};
    int32_t frames_ = 0;
};

struct Click {
    int32_t row;
    int32_t x = width / 2;
    int32_t y() const { return row * rowHeight + rowHeight / 2; }
};

uint32_t shade(uint32_t word) {
    const uint32_t r = (word >> 16) & 255u;
    const uint32_t g = (word >> 8) & 255u;
    const uint32_t b = word & 255u;
    return ((r > 51 ? r - 51 : 0) << 16) | ((g > 51 ? g - 51 : 0) << 8) | b;
}

// Every pixel of `panel` is the shaded pixel of `plain`, or panel green.
void expectShadeOf(const std::vector<uint32_t>& panel, const std::vector<uint32_t>& plain) {
    for (size_t i = 0; i < panel.size(); ++i) {
        ASSERT_TRUE(panel[i] == panelGreen || panel[i] == shade(plain[i])) << i % width << "," << i / width;
    }
}

// The text and slider pixels the panel must show in rows 3 to 9, from the
// strokes of the expected text mapped onto the screen as
// (clamp(trunc(W x), 0, W - 1), clamp(trunc(H y), 0, H - 1)).
std::vector<bool> expectedGreen(const char* const rows[7], int32_t sliderFillRight) {
    // The diagnostic line is never the widest, so its content does not
    // move the rows.
    std::string text = std::string("\n ") + defaultMakerAddress + "/Glimmerdot:   \n\n";
    for (int i = 0; i < 7; ++i) {
        text += std::string(" ") + rows[i] + " \n";
    }
    text += " [2.3/800/04/0.0]\n";
    StrokeList strokes;
    layoutLatinText(text.c_str(), 0.4, strokes);
    Canvas mask;
    setSize(mask, width, height);
    mask.blendMode = Copy;
    fill(mask, 0, 0, 0);
    auto px = [](double x) { return clamp(int32_t(x * width), 0, width - 1); };
    auto py = [](double y) { return clamp(int32_t(y * height), 0, height - 1); };
    for (size_t k = 0; k + 1 < strokes.x.size(); k += 2) {
        line(mask, px(strokes.x[k]), py(strokes.y[k]), px(strokes.x[k + 1]), py(strokes.y[k + 1]), Rgb{0, 255, 0});
    }
    std::vector<bool> green(size_t(width) * height);
    // The slider: rows 166 (0.6916666666666668 * 240) to 178, x from 192
    // (0.6 * 320) to 307 (307.2), filled up to sliderFillRight.
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            bool on = mask.pixel(x, y)[1] == 255;
            if (sliderFillRight >= 0) {
                const bool edge = ((y == 166 || y == 178) && x >= 192 && x <= 307) ||
                                  (y > 166 && y < 178 && (x == 192 || x == 307));
                on = on || edge || (y >= 166 && y <= 178 && x >= 192 && x <= sliderFillRight);
            }
            green[size_t(y) * width + size_t(x)] = on;
        }
    }
    return green;
}

// Rows 3 to 9 of the text block lie between 0.2 and 0.84 of the height.
void expectPanelRows(const std::vector<uint32_t>& pixels, const char* const rows[7], int32_t sliderFillRight) {
    const std::vector<bool> green = expectedGreen(rows, sliderFillRight);
    int32_t shown = 0;
    for (int32_t y = int32_t(0.2 * height); y < int32_t(0.84 * height); ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const size_t i = size_t(y) * width + size_t(x);
            ASSERT_EQ(pixels[i] == panelGreen, bool(green[i])) << x << "," << y;
            shown += green[i];
        }
    }
    // Machine Speed, Track Info and Visual FX are always written.
    EXPECT_GT(shown, 300);
}

const char* const loadRows[7] = {"Machine Speed:     Slow", "Track Info:         Off", "", "",
                                 "Visual FX:           On", "", ""};

TEST(PanelEntry, AClickOpensThePanelOverTheFinishedPicture) {
    TrackQuery qa, qb;
    HostRun a(&qa), b(&qb);
    ASSERT_TRUE(a.loaded() && b.loaded());
    a.frame();
    b.frame();
    a.click(width / 2, 3 * rowHeight + 5);  // row 3: the opening click toggles nothing
    a.frame();
    b.frame();
    expectShadeOf(a.pixels, b.pixels);
    expectPanelRows(a.pixels, loadRows, -1);
    // Without Track Info the query is never asked.
    EXPECT_EQ(qa.out, 0);
}

TEST(PanelEntry, RowsActWithTheirBandAndInactiveRowsClose) {
    const Click open{0};
    const Click fxOff{7};
    const Click trackOn{4};
    const Click stop{8, 10};
    struct Case {
        const char* what;
        std::vector<Click> before;
        Click click;
        bool staysOpen;
        bool band;
        bool onlyPanelChangesOutsideBand;  // false where the track text changes too
        const char* rows[7];
        int32_t sliderFillRight;           // -1: no slider
    };
    // v = (0.96 - 0.6) * speed + 0.6 and trunc(v * 320): 226 at the load
    // speed 0.3 (0.708 * 320 = 226.56), 192 at speed 0.
    const double speed250 = (250.0 / 320.0 - 0.6) / (0.96 - 0.6);
    const int32_t fill250 = int32_t(((0.96 - 0.6) * speed250 + 0.6) * 320);
    const Case cases[] = {
        {"machine speed", {open}, {3}, true, true, true,
         {"Machine Speed:     Fast", "Track Info:         Off", "", "", "Visual FX:           On", "", ""}, -1},
        {"track info on", {open}, {4}, true, true, false,
         {"Machine Speed:     Slow", "Track Info:          On", " Language       English", " Movement        Moving",
          "Visual FX:           On", "", ""},
         -1},
        {"language", {open, fxOff, trackOn}, {5}, true, true, false,
         {"Machine Speed:     Slow", "Track Info:          On", " Language      Japanese", " Movement        Moving",
          "Visual FX:          Off", " Zoom Speed", " Zoom           Forward"},
         226},
        {"movement", {open, fxOff, trackOn}, {6}, true, true, false,
         {"Machine Speed:     Slow", "Track Info:          On", " Language       English", " Movement        Static",
          "Visual FX:          Off", " Zoom Speed", " Zoom           Forward"},
         226},
        {"visual fx off", {open}, {7}, true, true, true,
         {"Machine Speed:     Slow", "Track Info:         Off", "", "", "Visual FX:          Off", " Zoom Speed",
          " Zoom           Forward"},
         226},
        {"zoom speed from the slider", {open, fxOff}, {8, 250}, true, false, true,
         {"Machine Speed:     Slow", "Track Info:         Off", "", "", "Visual FX:          Off", " Zoom Speed",
          " Zoom           Forward"},
         fill250},
        {"zoom speed off", {open, fxOff}, {8, 10}, true, false, true,
         {"Machine Speed:     Slow", "Track Info:         Off", "", "", "Visual FX:          Off",
          " Zoom Speed       <Off>", ""},
         192},
        {"zoom direction", {open, fxOff}, {9}, true, true, true,
         {"Machine Speed:     Slow", "Track Info:         Off", "", "", "Visual FX:          Off", " Zoom Speed",
          " Zoom           Reverse"},
         226},
        {"zoom direction at speed 0", {open, fxOff, stop}, {9}, false, false, true, {}, -1},
        {"zoom speed while visual fx is on", {open}, {8, 250}, false, false, true, {}, -1},
        {"language while track info is off", {open}, {5}, false, false, true, {}, -1},
        {"movement while track info is off", {open}, {6}, false, false, true, {}, -1},
        {"row 0", {open}, {0}, false, false, true, {}, -1},
        {"row 1", {open}, {1}, false, false, true, {}, -1},
        {"row 2", {open}, {2}, false, false, true, {}, -1},
        {"row 10", {open}, {10}, false, false, true, {}, -1},
        {"row 11", {open}, {11}, false, false, true, {}, -1},
        {"below the screen", {open}, {12}, false, false, true, {}, -1},
        {"far below the screen", {open}, {50000}, false, false, true, {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TrackQuery qa, qb;
        HostRun a(&qa), b(&qb);
        ASSERT_TRUE(a.loaded() && b.loaded());
        a.frame();
        b.frame();
        for (const Click& k : c.before) {
            a.click(k.x, k.y());
            b.click(k.x, k.y());
            a.frame();
            b.frame();
        }
        a.click(c.click.x, c.click.y());
        a.frame();
        b.frame();
        if (!c.staysOpen) {
            // a shows the picture without the panel, b still has it.
            expectShadeOf(b.pixels, a.pixels);
            continue;
        }
        expectPanelRows(a.pixels, c.rows, c.sliderFillRight);
        const int32_t first = c.click.row * height / 12;
        const int32_t last = (c.click.row + 1) * height / 12;
        int32_t bandDiffers = 0;
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                const size_t i = size_t(y) * width + size_t(x);
                const bool inBand = c.band && y >= first && y <= last;
                const bool panelPixel = a.pixels[i] == panelGreen || b.pixels[i] == panelGreen;
                if (inBand) {
                    bandDiffers += a.pixels[i] != b.pixels[i] && !panelPixel;
                } else if (c.onlyPanelChangesOutsideBand) {
                    ASSERT_TRUE(panelPixel || a.pixels[i] == b.pixels[i]) << x << "," << y;
                }
            }
        }
        if (c.band) {
            // Inverting a band changes nearly every pixel of it; the text
            // and the grey strokes drawn over it later may hide a few.
            EXPECT_GT(bandDiffers, (last - first + 1) * width * 9 / 10);
        }
    }
}

TEST(PanelEntry, ASecondClickBeforeTheFrameReplacesTheFirst) {
    TrackQuery qa;
    HostRun a(&qa);
    ASSERT_TRUE(a.loaded());
    a.frame();
    a.click(width / 2, rowHeight / 2);
    a.frame();
    a.click(width / 2, Click{3}.y());  // would toggle the machine speed
    a.click(width / 2, Click{7}.y());  // replaces it
    a.frame();
    const char* const rows[7] = {"Machine Speed:     Slow", "Track Info:         Off", "", "",
                                 "Visual FX:          Off", " Zoom Speed", " Zoom           Forward"};
    expectPanelRows(a.pixels, rows, 226);
}

}  // namespace
}  // namespace glimmerdot
