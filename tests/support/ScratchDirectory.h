// A fresh directory under /tmp for one test, removed with all it holds.
#pragma once

#include <cstdlib>
#include <stdlib.h>
#include <string>

namespace glimmerdot {

struct ScratchDirectory {
    std::string path;
    ScratchDirectory() {
        char pattern[] = "/tmp/glimmerdot-test-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~ScratchDirectory() { std::system(("rm -rf '" + path + "'").c_str()); }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
};

}  // namespace glimmerdot
