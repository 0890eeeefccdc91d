// Prints each line of standard input as the titles' transliteration gives
// it (host/media/Transliterate.h), one line out for each line in. The web
// module's build of the same code has its own (glimmerdot-transliterate),
// and scripts/test.d/70-web compares the two line for line.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "host/media/Transliterate.h"

int main(int argc, char** argv) {
    if (argc > 1) {
        const bool help = std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0;
        std::fprintf(help ? stdout : stderr,
                     "Usage: transliterate < LINES\n"
                     "Prints each line of UTF-8 text as the title transliteration gives it.\n");
        return help ? 0 : 2;
    }
    std::string line;
    while (std::getline(std::cin, line)) {
        std::cout << glimmerdot::host::transliterateToAscii(line) << '\n';
    }
    return std::cout.good() ? 0 : 1;
}
