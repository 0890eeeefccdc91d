// The source's English texts (data/locale/en-US.ini) hold the table of
// settings' titles, descriptions and values under the keys the properties
// ask for.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "host/media/SettingRows.h"

namespace glimmerdot::host {
namespace {

// KEY="TEXT" lines.
std::map<std::string, std::string> readLocale(const std::string& path) {
    std::ifstream in(path);
    // An EXPECT, since an ASSERT cannot be used in a function that returns a value; a file that
    // does not open leaves the map empty, and every lookup then fails as well.
    EXPECT_TRUE(in) << path;
    std::map<std::string, std::string> texts;
    for (std::string line; std::getline(in, line);) {
        const size_t equals = line.find('=');
        // The shortest line kept is K="", whose size is equals + 3; a shorter K=" would have one
        // quote serve as both ends.
        if (equals == std::string::npos || line.size() < equals + 3 || line[equals + 1] != '"' || line.back() != '"') {
            continue;
        }
        // The 3 takes off the equals sign and both quotes: A="hi" has size 6 and equals 1, so 2
        // characters from index 3. A repeated key keeps its last text.
        texts[line.substr(0, equals)] = line.substr(equals + 2, line.size() - equals - 3);
    }
    return texts;
}

TEST(ObsLocale, HoldsTheTableOfSettings) {
    const std::map<std::string, std::string> texts = readLocale(GLIMMERDOT_OBS_LOCALE "/en-US.ini");
    // A missing key gives a text that names it, so the failed comparison shows which one is
    // absent.
    const auto text = [&texts](const std::string& key) {
        const auto it = texts.find(key);
        return it != texts.end() ? it->second : "(no text " + key + ")";
    };
    for (const SettingRow& row : settingRows()) {
        const std::string key = settingName(row, NameStyle::LocaleKey);
        EXPECT_EQ(text(key), row.label);
        EXPECT_EQ(text(key + ".Description"), row.description);
        if (row.kind == SettingKind::Choice) {
            for (size_t v = 0; v < 2; ++v) {
                EXPECT_EQ(text(choiceLocaleKey(row, v)), row.valueTexts[v]);
            }
        }
    }
}

}  // namespace
}  // namespace glimmerdot::host
