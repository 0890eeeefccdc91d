// EUC-JP through iconv.
#include "host/media/EucJp.h"

#include <iconv.h>

namespace glimmerdot::host {

namespace {

// Converts the whole string in a single iconv call, so `out` must be large enough beforehand. If
// the descriptor cannot be opened, `out` stays untouched; after a later failure it holds padding
// and must be ignored.
bool convert(const char* from, const char* to, const std::string& in, std::string& out) {
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1)) {
        return false;
    }
    out.assign(in.size() * 4 + 16, '\0');
    char* source = const_cast<char*>(in.data());
    size_t sourceLeft = in.size();
    char* target = out.data();
    size_t targetLeft = out.size();
    const size_t result = iconv(cd, &source, &sourceLeft, &target, &targetLeft);
    iconv_close(cd);
    // Malformed or cut-off input gives -1. The descriptor is already closed, so neither return
    // leaks it.
    if (result == size_t(-1) || sourceLeft != 0) {
        return false;
    }
    out.resize(out.size() - targetLeft);
    return true;
}

}  // namespace

bool eucJpFromUtf8(const std::string& utf8, std::string& euc) { return convert("UTF-8", "EUC-JP", utf8, euc); }

bool utf8FromEucJp(const std::string& euc, std::string& utf8) { return convert("EUC-JP", "UTF-8", euc, utf8); }

}  // namespace glimmerdot::host
