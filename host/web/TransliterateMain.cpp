// The module's build of the titles' transliteration under Node, line for
// line as the native tools/transliterate: each line of the file LINES
// printed as transliterateToAscii gives it, with the data the page hands
// the module read from DIR (the build tree's titles/). The file is read
// through Node (the module's standard input splits UTF-8 at its reads).
#include <emscripten/emscripten.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "host/media/Transliterate.h"
#include "host/web/WebTitleData.h"

namespace {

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

bool handOver(const std::string& path, int kind) {
    const int bytes = fileBytes(path.c_str());
    unsigned char* room = bytes > 0 ? gdTitleBuffer(bytes) : nullptr;
    if (room == nullptr) {
        return false;
    }
    readFileInto(path.c_str(), room);
    return gdTitleData(kind) == 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        const bool help = argc == 2 && std::strcmp(argv[1], "--help") == 0;
        std::fprintf(help ? stdout : stderr, "Usage: glimmerdot-transliterate.js DIR LINES\n"
                                             "DIR holds the titles' data: icu.dat, kanwadict, itaijidict.\n");
        return help ? 0 : 2;
    }
    const std::string dir = argv[1];
    // In the page's order: itaijidict (2) before kanwadict (1).
    const struct {
        int kind;
        const char* file;
    } data[] = {{0, "icu.dat"}, {2, "itaijidict"}, {1, "kanwadict"}};
    for (const auto& d : data) {
        if (gdTitleDataReady(d.kind) == 0 && !handOver(dir + "/" + d.file, d.kind)) {
            std::fprintf(stderr, "glimmerdot-transliterate: cannot read %s/%s\n", dir.c_str(), d.file);
            return 1;
        }
    }
    const int bytes = fileBytes(argv[2]);
    if (bytes < 0) {
        std::fprintf(stderr, "glimmerdot-transliterate: cannot read %s\n", argv[2]);
        return 1;
    }
    std::string text(size_t(bytes), '\0');
    if (bytes > 0) {
        readFileInto(argv[2], reinterpret_cast<unsigned char*>(text.data()));
    }
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::cout << glimmerdot::host::transliterateToAscii(text.substr(start, end - start)) << '\n';
        start = end + 1;
    }
    return std::cout.good() ? 0 : 1;
}
