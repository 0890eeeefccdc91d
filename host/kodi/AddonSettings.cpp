#include "host/kodi/AddonSettings.h"

#include <algorithm>
#include <cstdio>

namespace glimmerdot::kodi {

bool parseSize(const std::string& text, AddonSettings& settings) {
    if (text == "area" || text == "half") {
        settings.size = text == "area" ? SizeChoice::Area : SizeChoice::HalfArea;
        return true;
    }
    int width = 0, height = 0;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%dx%d%c", &width, &height, &tail) != 2 || width < smallestSide ||
        height < smallestSide || width > 8192 || height > 8192) {
        return false;
    }
    settings.size = SizeChoice::Fixed;
    settings.fixedWidth = width;
    settings.fixedHeight = height;
    return true;
}

AddonSettings readSettings(const SettingSource& source) {
    AddonSettings s;
    const int fps = source.number(setting::fps, 30);
    s.fps = {fps >= 1 && fps <= 240 ? fps : 30, 1};
    if (!parseSize(source.text(setting::size), s)) {
        s.size = SizeChoice::Area;
    }
    host::PanelSettings& p = s.panel;
    p.fastMachine = source.text(setting::machineSpeed) == "fast";
    p.trackInfo = source.flag(setting::trackInfo, p.trackInfo);
    p.japanese = source.text(setting::language) == "japanese";
    p.staticText = source.text(setting::movement) == "static";
    p.visualFx = source.flag(setting::visualFx, p.visualFx);
    const double speed = source.fraction(setting::zoomSpeed, p.zoomSpeed);
    p.zoomSpeed = speed >= 0.0 && speed <= 1.0 ? speed : host::PanelSettings{}.zoomSpeed;
    p.zoomReverse = source.text(setting::zoom) == "reverse";
    return s;
}

PictureSize pictureSize(const AddonSettings& settings, int32_t areaWidth, int32_t areaHeight) {
    PictureSize size;
    if (settings.size == SizeChoice::Fixed) {
        size = {settings.fixedWidth, settings.fixedHeight};
    } else {
        const int32_t divisor = settings.size == SizeChoice::HalfArea ? 2 : 1;
        int64_t w = std::max(areaWidth, 1) / divisor;
        int64_t h = std::max(areaHeight, 1) / divisor;
        // Scaled by the smaller of the two ratios, rounded to the nearest
        // pixel: w * cap / width or h * cap / height.
        if (w > areaCapWidth || h > areaCapHeight) {
            if (w * areaCapHeight >= h * areaCapWidth) {
                h = (2 * h * areaCapWidth + w) / (2 * w);
                w = areaCapWidth;
            } else {
                w = (2 * w * areaCapHeight + h) / (2 * h);
                h = areaCapHeight;
            }
        }
        size = {int32_t(w), int32_t(h)};
    }
    size.width = std::max(size.width, smallestSide);
    size.height = std::max(size.height, smallestSide);
    return size;
}

}  // namespace glimmerdot::kodi
