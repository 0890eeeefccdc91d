// The web tests run the native build's transliteration tests
// (tests/host/media/TransliterateTest.cpp) on the module's build of the
// same code: here the data the page hands the module is put in place
// first, from the build tree's titles/ (GLIMMERDOT_TITLES_DIR), as
// gdTitleBuffer and gdTitleData take it from the page. Beside them, the
// EUC-JP tables and the order of the data's arrival.
#include <emscripten/emscripten.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "host/media/EucJp.h"
#include "host/media/Transliterate.h"
#include "host/web/WebTitleData.h"

namespace glimmerdot::host {
namespace {

// Node reads the file for the module, as the page's fetch does.
EM_JS(int, fileBytes, (const char* path), {
    try {
        return require('fs').statSync(UTF8ToString(path)).size;
    } catch (e) {
        return -1;
    }
});
EM_JS(void, readFileInto, (const char* path, unsigned char* into), {
    HEAPU8.set(require('fs').readFileSync(UTF8ToString(path)), into);
});

// Node's environment, which the module's getenv does not see.
EM_JS(char*, titlesDir, (), {
    const dir = process.env.GLIMMERDOT_TITLES_DIR;
    if (dir === undefined) return 0;
    const bytes = lengthBytesUTF8(dir) + 1;
    const into = _malloc(bytes);
    stringToUTF8(dir, into, bytes);
    return into;
});

bool handOver(const std::string& path, int kind) {
    const int bytes = fileBytes(path.c_str());
    if (bytes <= 0) {
        return false;
    }
    unsigned char* room = gdTitleBuffer(bytes);
    if (room == nullptr) {
        return false;
    }
    readFileInto(path.c_str(), room);
    return gdTitleData(kind) == 1;
}

class TitleData : public ::testing::Environment {
public:
    void SetUp() override {
        char* dir = titlesDir();
        ASSERT_NE(dir, nullptr) << "GLIMMERDOT_TITLES_DIR names the build tree's titles/";
        const std::string base(dir);
        std::free(dir);
        // A title of printable ASCII before any data: it is its own
        // transliteration and leaves nothing behind that the data would
        // have changed.
        ASSERT_EQ(transliterateToAscii("Plain Title (Live)"), "Plain Title (Live)");
        ASSERT_EQ(gdTitleDataReady(0), 0);
        ASSERT_TRUE(handOver(base + "/icu.dat", 0)) << base << "/icu.dat";
        if (gdTitleDataReady(1) == 1) {
            return;  // built without kakasi: no dictionaries
        }
        // kanwadict only after itaijidict: kakasi would end the program
        // finding the one without the other.
        ASSERT_FALSE(handOver(base + "/kanwadict", 1));
        ASSERT_TRUE(handOver(base + "/itaijidict", 2)) << base << "/itaijidict";
        ASSERT_TRUE(handOver(base + "/kanwadict", 1)) << base << "/kanwadict";
        ASSERT_EQ(gdTitleDataReady(0) + gdTitleDataReady(1) + gdTitleDataReady(2), 3);
        // Handed over twice, the data is kept as it is.
        ASSERT_TRUE(handOver(base + "/itaijidict", 2));
    }
};

const auto* const titleData = ::testing::AddGlobalTestEnvironment(new TitleData);

TEST(WebEucJp, MapsAsTheCLibrarysIconv) {
    struct Case {
        const char* utf8;
        const char* euc;
    };
    const Case cases[] = {
        {"abc", "abc"},
        {"\xE6\x9D\xB1\xE4\xBA\xAC", "\xC5\xEC\xB5\xFE"},  // 東京, JIS X 0208
        {"\xEF\xBD\xB1", "\x8E\xB1"},                      // ｱ, half-width kana
        {"\xE4\xB8\x82", "\x8F\xB0\xA1"},                  // 丂, JIS X 0212
        {"\xC2\xA5", "\x5C"},  // the yen sign, which iconv writes as the byte of the backslash
    };
    for (const Case& c : cases) {
        std::string euc;
        ASSERT_TRUE(eucJpFromUtf8(c.utf8, euc)) << c.utf8;
        EXPECT_EQ(euc, c.euc) << c.utf8;
    }
    std::string utf8;
    ASSERT_TRUE(utf8FromEucJp("\xC5\xEC\xB5\xFE \x8E\xB1", utf8));
    EXPECT_EQ(utf8, "\xE6\x9D\xB1\xE4\xBA\xAC \xEF\xBD\xB1");
    std::string out;
    EXPECT_FALSE(eucJpFromUtf8("\xF0\x9F\x98\x80", out));  // an emoji has no EUC-JP form
    EXPECT_FALSE(eucJpFromUtf8("\xE6\x9D", out));           // cut UTF-8
    EXPECT_FALSE(utf8FromEucJp("\xC5", out));               // a lead byte at the end
    EXPECT_FALSE(utf8FromEucJp("\xC5\x41", out));           // a trail byte out of range
}

}  // namespace
}  // namespace glimmerdot::host
