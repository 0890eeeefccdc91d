// EUC-JP, the only encoding kakasi's library reads and writes, to and
// from UTF-8. Natively through iconv; the web module has the same
// mapping in tables made from the C library's iconv when it is built.
#pragma once

#include <string>

namespace glimmerdot::host {

// false when a character has no EUC-JP form (or the input is not UTF-8).
bool eucJpFromUtf8(const std::string& utf8, std::string& euc);

// false when the bytes are not EUC-JP.
bool utf8FromEucJp(const std::string& euc, std::string& utf8);

}  // namespace glimmerdot::host
