// The output names of a batch: folders, patterns, safe file names.
#include "host/render/BatchNames.h"

#include <gtest/gtest.h>

#include "host/media/AudioSource.h"

namespace glimmerdot::host {
namespace {

TEST(BatchNames, FillsThePatternOrTheFolder) {
    const BatchTags tagged{"AC/DC", "Back in Black", "Back in Black", "1/10", "01 back"};
    const BatchTags bare{"", "", "", "", "take 2"};
    struct Case {
        const char* output;
        const BatchTags& tags;
        const char* expected;
    };
    const Case cases[] = {
        {"videos/", tagged, "videos/01 back.mp4"},
        {"videos/{artist} - {title}.mp4", tagged, "videos/AC_DC - Back in Black.mp4"},
        {"{album}/{track} {title}.webm", tagged, "Back in Black/01 Back in Black.webm"},
        {"{artist}/{album}/{name}.mkv", bare, "Unknown Artist/Unknown Album/take 2.mkv"},
        {"{track} {title}.mp4", bare, "00 take 2.mp4"},
        {"{title}.{name}.mov", bare, "take 2.take 2.mov"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(batchOutputPath(c.output, c.tags), c.expected) << c.output;
    }
}

TEST(BatchNames, MakesTagValuesSafeForFileNames) {
    struct Case {
        std::string value;
        std::string expected;
    };
    const Case cases[] = {
        {"AC/DC", "AC_DC"},
        {"a\\b:c*d?e\"f<g>h|i", "a_b_c_d_e_f_g_h_i"},
        {"tab\there\nnewline", "tab_here_newline"},
        {"..", "_."},
        {".hidden", "_hidden"},
        {"", "_"},
        {"宇多田ヒカル", "宇多田ヒカル"},
        {"Первая любовь", "Первая любовь"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(safeFileNamePart(c.value), c.expected) << c.value;
    }
}

TEST(BatchNames, CutsLongValuesAtAWholeCharacter) {
    // 150 three-byte characters: cut to 66 whole ones (198 bytes).
    std::string kana;
    for (int i = 0; i < 150; ++i) {
        kana += "カ";
    }
    const std::string part = safeFileNamePart(kana);
    EXPECT_EQ(part.size(), 198u);
    EXPECT_EQ(part, kana.substr(0, 198));
}

TEST(BatchNames, TellsBatchOutputsAndRefusesBadPatterns) {
    EXPECT_TRUE(isBatchOutput("videos/"));
    EXPECT_TRUE(isBatchOutput("{name}.mp4"));
    EXPECT_FALSE(isBatchOutput("song.mp4"));
    EXPECT_NO_THROW(checkBatchOutput("v/{artist} - {title}.webm"));
    for (const char* bad : {"{artist}.png", "v/{colour}.mp4", "{name}.wav", "-"}) {
        EXPECT_THROW(checkBatchOutput(bad), HostError) << bad;
    }
}

// A blank tag is no tag; {ext} is the input's extension.
TEST(BatchNames, BlankTagsFallBackAndExtTellsExtensionsApart) {
    BatchTags blank{"  ", "   ", "\t", "", "song"};
    blank.extension = "flac";
    EXPECT_EQ(batchOutputPath("{artist} - {title} ({album}).mp4", blank), "Unknown Artist - song (Unknown Album).mp4");
    EXPECT_EQ(batchOutputPath("v/{name}.{ext}.mkv", blank), "v/song.flac.mkv");
}

// Fields too long for one file name together are shortened, the longest
// first, at whole characters, so that each name in the path fits.
TEST(BatchNames, LongFieldsAreShortenedToFitTheNameLimit) {
    std::string kana;
    for (int i = 0; i < 60; ++i) {
        kana += "カ";  // 180 bytes
    }
    const BatchTags tags{std::string(150, 'a'), kana, std::string(150, 'b'), "", "n"};
    const std::string name = batchOutputPath("v/{artist} - {title}.mp4", tags, 255);
    // 255 bytes, or up to two fewer where a three-byte character did not fit whole.
    EXPECT_LE(name.size() - 2, 255u);
    EXPECT_GE(name.size() - 2, 253u);
    EXPECT_EQ(name.substr(0, 2 + 100), "v/" + std::string(100, 'a'));
    // Each part of the path on its own.
    const std::string nested = batchOutputPath("{album}/{artist} - {title}.mp4", tags, 100);
    EXPECT_EQ(nested.substr(0, nested.find('/')), std::string(100, 'b'));
    EXPECT_LE(nested.size() - nested.find('/') - 1, 100u);
    EXPECT_EQ(batchOutputPath("{name}.mp4", tags, 255), "n.mp4");
}

}  // namespace
}  // namespace glimmerdot::host
