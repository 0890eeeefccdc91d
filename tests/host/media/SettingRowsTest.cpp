// The table of settings every host offers: the names in each host's
// spelling, the rows' values against the panel's fields, the picture
// threads held to their range.
#include <gtest/gtest.h>

#include <string>

#include "host/media/SettingRows.h"

namespace glimmerdot::host {
namespace {

// The keys of the settings and of their texts, as the hosts spell them.
TEST(SettingRows, NamesInEachHostsSpelling) {
    struct Case {
        const char* name;
        NameStyle style;
        const char* expected;
    };
    const SettingRow& speed = settingRows()[0];
    const SettingRow& threads = pictureThreadsRow();
    for (const Case& c : {Case{"machine-speed", NameStyle::Underscored, "machine_speed"},
                          Case{"machine-speed", NameStyle::LocaleKey, "MachineSpeed"},
                          Case{"machine-speed", NameStyle::VlcOption, "glimmerdot-machine-speed"},
                          Case{"machine-speed", NameStyle::Dashed, "machine-speed"},
                          Case{"picture-threads", NameStyle::Underscored, "picture_threads"},
                          Case{"picture-threads", NameStyle::LocaleKey, "PictureThreads"}}) {
        const SettingRow& row = std::string(c.name) == speed.name ? speed : threads;
        EXPECT_EQ(settingName(row, c.style), c.expected) << c.name;
    }
    EXPECT_EQ(choiceLocaleKey(speed, 1), "MachineSpeed.Fast");
}

// Each row sets the field it names, and only that one; its value reads
// back as set.
TEST(SettingRows, RowsSetTheirFieldsOnly) {
    for (const SettingRow& row : settingRows()) {
        SCOPED_TRACE(row.name);
        const PanelSettings before;
        PanelSettings p;
        switch (row.kind) {
        case SettingKind::Choice:
        case SettingKind::Switch: {
            const size_t other = 1 - choiceOf(row, p);
            setChoice(row, p, other);
            EXPECT_EQ(choiceOf(row, p), other);
            ASSERT_NE(row.flag, nullptr);
            EXPECT_NE(p.*row.flag, before.*row.flag);
            p.*row.flag = before.*row.flag;
            break;
        }
        case SettingKind::Fraction:
            setFraction(row, p, 0.75);
            EXPECT_EQ(fractionOf(row, p), 0.75);
            setFraction(row, p, 2.0);
            EXPECT_EQ(fractionOf(row, p), row.high);
            p.*row.fraction = before.*row.fraction;
            break;
        case SettingKind::Count: EXPECT_EQ(&row, &pictureThreadsRow()); break;
        }
        EXPECT_TRUE(sameSettings(p, before)) << "another field changed";
    }
    // The value that sets the field: the second word, or "on".
    PanelSettings p;
    setChoice(settingRows()[0], p, 1);
    EXPECT_TRUE(p.fastMachine);
    setChoice(settingRows()[1], p, 1);
    EXPECT_FALSE(p.trackInfo);  // "off"
}

TEST(SettingRows, PictureThreadsHeldToTheirRange) {
    struct Case {
        int64_t setting;
        int32_t threads;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{3, 3}, Case{64, 64}, Case{65, 64}, Case{-1, 0},
                          Case{int64_t(1) << 40, 64}}) {
        EXPECT_EQ(pictureThreadsFrom(c.setting), c.threads) << c.setting;
    }
}

TEST(SettingRows, HelpLines) {
    EXPECT_EQ(settingHelp(settingRows()[2]), "Options panel row Language: the title in Latin letters or in katakana");
    EXPECT_EQ(settingHelp(pictureThreadsRow()), pictureThreadsRow().description);
}

}  // namespace
}  // namespace glimmerdot::host
