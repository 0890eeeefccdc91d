/*
 * Turns the values a SettingSource returns into AddonSettings, and those into the size of the
 * picture to draw. readSettings starts from the defaults and replaces a value it cannot use with a
 * default, so it has no failure to report. It leaves the size text to parseSize; pictureSize later
 * combines that choice with the current area.
 */
#include "host/kodi/AddonSettings.h"

#include <algorithm>
#include <cstdio>

namespace glimmerdot::kodi {

// On false, `settings` is left untouched.
bool parseSize(const std::string& text, AddonSettings& settings) {
    if (text == "area" || text == "half") {
        settings.size = text == "area" ? SizeChoice::Area : SizeChoice::HalfArea;
        return true;
    }
    int width = 0, height = 0;
    char tail = 0;
    // The %c catches trailing text: "640x480" converts two items and passes, "640x480p" converts
    // three and is refused.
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
    // The rows under render's names; a choice other than the second
    // value, or a fraction out of range, is the default.
    host::PanelSettings& p = s.panel;
    for (const host::SettingRow& row : host::settingRows()) {
        switch (row.kind) {
        case host::SettingKind::Choice: host::setChoice(row, p, source.text(row.name) == row.values[1] ? 1 : 0); break;
        case host::SettingKind::Switch: {
            // setBy is the choice, 0 or 1, that "on" stands for; with setBy 0, on stores 0 and off
            // stores 1.
            const bool on = source.flag(row.name, host::choiceOf(row, p) == row.setBy);
            host::setChoice(row, p, on ? row.setBy : 1 - row.setBy);
            break;
        }
        case host::SettingKind::Fraction: {
            const double value = source.fraction(row.name, host::fractionOf(row, p));
            // A NaN fails both comparisons and so also gives the default.
            host::setFraction(row, p, value >= row.low && value <= row.high ? value : host::fractionOf(row, {}));
            break;
        }
        case host::SettingKind::Count:
            s.pictureThreads = host::pictureThreadsFrom(source.number(row.name, 0));
            break;
        }
    }
    return s;
}

PictureSize pictureSize(const AddonSettings& settings, int32_t areaWidth, int32_t areaHeight) {
    PictureSize size;
    if (settings.size == SizeChoice::Fixed) {
        size = {settings.fixedWidth, settings.fixedHeight};
    } else {
        const int32_t divisor = settings.size == SizeChoice::HalfArea ? 2 : 1;
        // 64 bits keep the products below from overflowing.
        int64_t w = std::max(areaWidth, 1) / divisor;
        int64_t h = std::max(areaHeight, 1) / divisor;
        // Scaled by the smaller of the two ratios, rounded to the nearest
        // pixel: w * cap / width or h * cap / height.
        if (w > areaCapWidth || h > areaCapHeight) {
            // The side further over its cap decides: 3840 x 1600 compares 4147200 with 3072000, so
            // the width becomes 1920 and the height 800.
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
    // Comes after the scaling, so a very flat area loses its shape: 4000 x 10 scales to 1920 x 5
    // and ends as 1920 x 16.
    size.width = std::max(size.width, smallestSide);
    size.height = std::max(size.height, smallestSide);
    return size;
}

}  // namespace glimmerdot::kodi
