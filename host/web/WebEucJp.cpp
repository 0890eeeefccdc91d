// EUC-JP in the browser, where the C library's iconv is not the native
// build's: tables written at build time from the build machine's iconv
// (tools/eucjp-tables.c), the same mapping in both directions. Reading
// is by table; writing is the first code that reads as a code point,
// save for the few that iconv writes otherwise (U+00A5 as 0x5C).
#include "host/media/EucJp.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace glimmerdot::host {

namespace {

// The code point is the key under which encoding() files the entry; eucJpFromUtf8 needs only code
// and length, and takes length 0 as a character it can't write.
struct EncodedChar {
    char32_t codePoint;
    std::uint32_t code;  // the bytes, the first in the highest
    std::uint8_t length;  // 0: iconv writes nothing for it
};

#include "EucJpTables.inc"

// Does no checking of its own: a surrogate would be written as three bytes. U+3042 takes the third
// branch and gives E3 81 82.
void appendUtf8(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// The next code point of strict UTF-8 (no surrogates, no overlong
// forms), false at invalid bytes.
bool nextUtf8(const std::string& s, std::size_t& i, char32_t& c) {
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(s[at]); };
    const unsigned first = byte(i);
    std::size_t length = 0;
    char32_t least = 0;
    if (first < 0x80) {
        c = first;
        ++i;
        return true;
    }
    // 0xC0 and 0xC1 could only begin overlong forms and 0xF5 upwards only values past U+10FFFF, so
    // they fail here along with stray continuation bytes.
    if (first >= 0xC2 && first <= 0xDF) {
        length = 2, c = first & 0x1F, least = 0x80;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3, c = first & 0x0F, least = 0x800;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4, c = first & 0x07, least = 0x10000;
    } else {
        return false;
    }
    // Comes before the loop so that a sequence cut off by the end of the string is never read past
    // it. The caller ensures that i itself is in range.
    if (i + length > s.size()) {
        return false;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            return false;
        }
        c = c << 6 | (byte(i + k) & 0x3F);
    }
    // The lead byte alone can't rule out every overlong form: E0 80 AF decodes to 0x2F, below the
    // least 0x800 for three bytes. On failure i stays at the lead byte.
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        return false;
    }
    i += length;
    return true;
}

// Inverts the reading tables on first use, under call_once so that concurrent first callers share
// one finished map. try_emplace keeps the first code found for a code point, so the order of the
// loops decides between duplicates: one byte, kana, two bytes, then three.
const std::unordered_map<char32_t, EncodedChar>& encoding() {
    static std::once_flag once;
    static std::unordered_map<char32_t, EncodedChar> table;
    std::call_once(once, [] {
        const auto add = [](char32_t c, std::uint32_t code, std::uint8_t length) {
            if (c != 0) {
                table.try_emplace(c, EncodedChar{c, code, length});
            }
        };
        for (std::uint32_t b = 0; b < 128; ++b) {
            add(eucJpOneByte[b], 0x80 + b, 1);
        }
        for (std::uint32_t t = 0; t < 94; ++t) {
            add(eucJpKana[t], 0x8EA1 + t, 2);
        }
        // Row and column both count from 0xA1: i = 95 is row 1, column 1, hence 0xA2A2.
        for (std::uint32_t i = 0; i < 94 * 94; ++i) {
            add(eucJpTwoBytes[i], (0xA1 + i / 94) << 8 | (0xA1 + i % 94), 2);
        }
        for (std::uint32_t i = 0; i < 94 * 94; ++i) {
            add(eucJpThreeBytes[i], 0x8F0000 | (0xA1 + i / 94) << 8 | (0xA1 + i % 94), 3);
        }
        // Has to run last, and with insert_or_assign, since these entries replace what the loops
        // above put in.
        for (const EncodedChar& otherwise : eucJpEncodedOtherwise) {
            table.insert_or_assign(otherwise.codePoint, otherwise);
        }
    });
    return table;
}

}  // namespace

// On false, euc holds what was converted before the offending character. The arguments must be
// different strings, because euc is cleared before utf8 is read.
bool eucJpFromUtf8(const std::string& utf8, std::string& euc) {
    const auto& table = encoding();
    euc.clear();
    std::size_t i = 0;
    while (i < utf8.size()) {
        char32_t c = 0;
        if (!nextUtf8(utf8, i, c)) {
            return false;
        }
        // ASCII skips the map, so no table entry can change how it is written.
        if (c < 0x80) {
            euc += char(c);
            continue;
        }
        const auto found = table.find(c);
        if (found == table.end() || found->second.length == 0) {
            return false;
        }
        for (int k = found->second.length - 1; k >= 0; --k) {
            euc += char((found->second.code >> (8 * k)) & 0xFF);
        }
    }
    return true;
}

bool utf8FromEucJp(const std::string& euc, std::string& utf8) {
    utf8.clear();
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(euc[at]); };
    // Checks the bound before reading and leaves t in 0..93, which keeps the table indices within
    // 94 * 94.
    const auto trail = [&](std::size_t at, unsigned& t) {
        if (at >= euc.size() || byte(at) < 0xA1 || byte(at) > 0xFE) {
            return false;
        }
        t = byte(at) - 0xA1;
        return true;
    };
    std::size_t i = 0;
    while (i < euc.size()) {
        const unsigned lead = byte(i);
        char32_t c = 0;
        unsigned t1 = 0;
        unsigned t2 = 0;
        if (lead < 0x80) {
            c = lead, i += 1;
        } else if (eucJpOneByte[lead - 0x80] != 0) {
            c = eucJpOneByte[lead - 0x80], i += 1;
        } else if (lead == 0x8E && trail(i + 1, t1)) {
            c = eucJpKana[t1], i += 2;
        } else if (lead == 0x8F && trail(i + 1, t1) && trail(i + 2, t2)) {
            c = eucJpThreeBytes[t1 * 94 + t2], i += 3;
        } else if (lead >= 0xA1 && lead <= 0xFE && trail(i + 1, t1)) {
            c = eucJpTwoBytes[(lead - 0xA1) * 94 + t1], i += 2;
        }
        // A zero c means an unmapped code, a bad lead or a missing trail byte; only a real NUL
        // byte may yield zero.
        if (c == 0 && lead != 0) {
            return false;
        }
        appendUtf8(c, utf8);
    }
    return true;
}

}  // namespace glimmerdot::host
