// The add-on's settings as Kodi's add-on settings hold them
// (resources/settings.xml): the frame rate, the picture's size, and the
// settings every host offers (host/media/SettingRows.h: the rows of the
// plug-in's options panel and the picture threads) under the names and
// values of glimmerdot render's options (machine-speed slow or fast,
// track-info, ..., picture-threads). Kodi gives a visualization no clicks
// on its picture, so these settings are how the panel's rows are reached.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "host/media/FrameGrid.h"
#include "host/media/SettingRows.h"
#include "host/media/Settings.h"

namespace glimmerdot::kodi {

namespace setting {
constexpr const char* fps = "fps";
constexpr const char* size = "size";
}  // namespace setting

// The picture's size: the add-on's area (capped at 1920 x 1080), half of
// it each way, or a size of its own, scaled to the area.
enum class SizeChoice { Area, HalfArea, Fixed };

struct AddonSettings {
    host::FrameRate fps;  // whole frames per second, 1 .. 240
    SizeChoice size = SizeChoice::Area;
    int32_t fixedWidth = 0;  // with SizeChoice::Fixed
    int32_t fixedHeight = 0;
    host::PanelSettings panel;
    int32_t pictureThreads = 0;  // the plug-in's; 0: its default
};

// How the settings are read: by name, with the value Kodi holds (the
// add-on's glue asks Kodi; tests give a table).
struct SettingSource {
    std::function<std::string(const char*)> text;
    std::function<bool(const char*, bool)> flag;
    std::function<int(const char*, int)> number;
    std::function<double(const char*, double)> fraction;
};

// The settings from `source`; values out of range or unknown fall back
// to the defaults of glimmerdot render.
AddonSettings readSettings(const SettingSource& source);

// "area", "half", or "WxH" (16 .. 8192 each way); false for anything else.
bool parseSize(const std::string& text, AddonSettings& settings);

struct PictureSize {
    int32_t width = 0;
    int32_t height = 0;
};

// The largest picture the area choice draws.
constexpr int32_t areaCapWidth = 1920;
constexpr int32_t areaCapHeight = 1080;
// The smallest picture drawn.
constexpr int32_t smallestSide = 16;

// The picture's size for an area of areaWidth x areaHeight: the area, or
// half of it, scaled down to fit 1920 x 1080 with its shape kept; a fixed
// size as it is. Never below 16 each way.
PictureSize pictureSize(const AddonSettings& settings, int32_t areaWidth, int32_t areaHeight);

}  // namespace glimmerdot::kodi
