/* Writes the EUC-JP tables of the web module (WebEucJp.cpp) as C++ from
   this machine's iconv, the one the native build converts with, so that
   both map every character alike (ASCII is checked to be itself both ways):
     - every two-byte (0x8E, 0xA1 to 0xFE lead) and three-byte (0x8F lead)
       code that iconv reads, with its code point.
     - the bytes from 0x80 up that iconv reads alone (C1 controls);
     - the code points that iconv writes otherwise than as the first code
       of those tables that reads as them (or not at all).
   It fails (non-zero) if iconv reads EUC-JP in any other shape than the
   tables hold: a lead byte that reads alone, a trail byte outside 0xA1 to
   0xFE that reads, or a code that gives anything but one code point.
   Usage: eucjp-tables OUTPUT */
#include <errno.h>
#include <iconv.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static iconv_t toEuc, fromEuc;
static unsigned long oneByte[128], kana[94], two[94 * 94], three[94 * 94];

static size_t run(iconv_t cd, const unsigned char* in, size_t inLength, unsigned char* out, size_t outSize) {
    char* source = (char*)in;
    size_t sourceLeft = inLength;
    char* target = (char*)out;
    size_t targetLeft = outSize;
    iconv(cd, NULL, NULL, NULL, NULL);
    if (iconv(cd, &source, &sourceLeft, &target, &targetLeft) == (size_t)-1 || sourceLeft != 0) {
        return 0;
    }
    /* Flush any shift state (EUC-JP has none; this would show it). */
    if (iconv(cd, NULL, NULL, &target, &targetLeft) == (size_t)-1) {
        return 0;
    }
    return outSize - targetLeft;
}

static size_t utf8(unsigned long c, unsigned char* out) {
    if (c < 0x80) { out[0] = (unsigned char)c; return 1; }
    if (c < 0x800) { out[0] = 0xC0 | (c >> 6); out[1] = 0x80 | (c & 0x3F); return 2; }
    if (c < 0x10000) { out[0] = 0xE0 | (c >> 12); out[1] = 0x80 | ((c >> 6) & 0x3F); out[2] = 0x80 | (c & 0x3F); return 3; }
    out[0] = 0xF0 | (c >> 18); out[1] = 0x80 | ((c >> 12) & 0x3F); out[2] = 0x80 | ((c >> 6) & 0x3F); out[3] = 0x80 | (c & 0x3F);
    return 4;
}

/* The one code point of a UTF-8 text, or 0 when it is not exactly one. */
static unsigned long single(const unsigned char* s, size_t n) {
    unsigned char check[4];
    unsigned long c;
    if (n == 1 && s[0] < 0x80) return s[0];
    if (n == 2) c = ((unsigned long)(s[0] & 0x1F) << 6) | (s[1] & 0x3F);
    else if (n == 3) c = ((unsigned long)(s[0] & 0x0F) << 12) | ((unsigned long)(s[1] & 0x3F) << 6) | (s[2] & 0x3F);
    else if (n == 4) c = ((unsigned long)(s[0] & 0x07) << 18) | ((unsigned long)(s[1] & 0x3F) << 12) | ((unsigned long)(s[2] & 0x3F) << 6) | (s[3] & 0x3F);
    else return 0;
    return utf8(c, check) == n && memcmp(check, s, n) == 0 ? c : 0;
}

static int fail(const char* what, unsigned long value) {
    fprintf(stderr, "eucjp-tables: iconv's EUC-JP %s (0x%lX) is not in the shape the tables hold\n", what, value);
    return 1;
}

/* The code point of EUC-JP bytes, 0 when iconv refuses them. */
static unsigned long decoded(const unsigned char* in, size_t n, int* bad) {
    unsigned char out[16];
    const size_t length = run(fromEuc, in, n, out, sizeof out);
    if (length == 0) return 0;
    const unsigned long c = single(out, length);
    if (c == 0) *bad = 1;
    return c;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: eucjp-tables OUTPUT\n");
        return 2;
    }
    toEuc = iconv_open("EUC-JP", "UTF-8");
    fromEuc = iconv_open("UTF-8", "EUC-JP");
    if (toEuc == (iconv_t)-1 || fromEuc == (iconv_t)-1) {
        fprintf(stderr, "eucjp-tables: this iconv has no EUC-JP\n");
        return 1;
    }
    FILE* out = fopen(argv[1], "w");
    if (out == NULL) {
        perror(argv[1]);
        return 1;
    }
    fprintf(out, "// Made by host/web/tools/eucjp-tables.c from the build machine's iconv.\n");

    unsigned char in[8], euc[16];
    for (unsigned long c = 0; c < 0x80; ++c) {
        in[0] = (unsigned char)c;
        if (run(toEuc, in, 1, euc, sizeof euc) != 1 || euc[0] != c) return fail("of ASCII", c);
        if (run(fromEuc, in, 1, euc, sizeof euc) != 1 || euc[0] != c) return fail("of ASCII", c);
    }
    int bad = 0;
    /* Bytes from 0x80 up that read alone (C1 controls), none of them a
       lead byte. */
    fprintf(out, "constexpr char16_t eucJpOneByte[128] = {\n");
    for (unsigned b = 0x80; b < 0x100; ++b) {
        in[0] = (unsigned char)b;
        const unsigned long c = decoded(in, 1, &bad);
        oneByte[b - 0x80] = c;
        if (c != 0 && (b == 0x8E || b == 0x8F || (b >= 0xA1 && b <= 0xFE))) return fail("lone lead byte", b);
        if (c > 0xFFFF) return fail("lone byte", b);
        fprintf(out, "0x%lX,%s", c, (b - 0x7F) % 16 == 0 ? "\n" : "");
    }
    fprintf(out, "};\n");
    /* Two bytes: 0x8E and 0xA1..0xFE leads, trails 0xA1..0xFE; no other
       pair reads. Three bytes: 0x8F, then two bytes 0xA1..0xFE. */
    fprintf(out, "constexpr char32_t eucJpKana[94] = {\n");
    for (unsigned t = 0xA1; t <= 0xFE; ++t) {
        in[0] = 0x8E;
        in[1] = (unsigned char)t;
        kana[t - 0xA1] = decoded(in, 2, &bad);
        fprintf(out, "0x%lX,%s", kana[t - 0xA1], (t - 0xA0) % 12 == 0 ? "\n" : "");
    }
    fprintf(out, "};\nconstexpr char16_t eucJpTwoBytes[94 * 94] = {\n");
    for (unsigned l = 0xA1; l <= 0xFE; ++l) {
        for (unsigned t = 0xA1; t <= 0xFE; ++t) {
            in[0] = (unsigned char)l;
            in[1] = (unsigned char)t;
            const unsigned long c = decoded(in, 2, &bad);
            two[(l - 0xA1) * 94 + (t - 0xA1)] = c;
            if (c > 0xFFFF) return fail("two-byte code", l << 8 | t);
            fprintf(out, "0x%lX,%s", c, (t - 0xA0) % 16 == 0 ? "\n" : "");
        }
        fprintf(out, "\n");
    }
    fprintf(out, "};\nconstexpr char16_t eucJpThreeBytes[94 * 94] = {\n");
    for (unsigned l = 0xA1; l <= 0xFE; ++l) {
        for (unsigned t = 0xA1; t <= 0xFE; ++t) {
            in[0] = 0x8F;
            in[1] = (unsigned char)l;
            in[2] = (unsigned char)t;
            const unsigned long c = decoded(in, 3, &bad);
            three[(l - 0xA1) * 94 + (t - 0xA1)] = c;
            if (c > 0xFFFF) return fail("three-byte code", 0x8F0000 | l << 8 | t);
            fprintf(out, "0x%lX,%s", c, (t - 0xA0) % 16 == 0 ? "\n" : "");
        }
        fprintf(out, "\n");
    }
    fprintf(out, "};\n");
    /* A lead byte with a trail outside 0xA1..0xFE reads as nothing. */
    for (unsigned l = 0x8E; l <= 0xFE; ++l) {
        if (l != 0x8E && l != 0x8F && l < 0xA1) continue;
        for (unsigned t = 0; t < 0x100; ++t) {
            if (t >= 0xA1 && t <= 0xFE) continue;
            in[0] = (unsigned char)l;
            in[1] = (unsigned char)t;
            in[2] = 0xA1;
            if (decoded(in, l == 0x8F ? 3 : 2, &bad) != 0) return fail("code with a trail byte", l << 8 | t);
            if (l == 0x8F) {
                in[1] = 0xA1;
                in[2] = (unsigned char)t;
                if (decoded(in, 3, &bad) != 0) return fail("code with a trail byte", 0x8FA100 | t);
            }
        }
    }
    if (bad) return fail("code giving more than one code point", 0);

    /* What iconv writes for each code point from U+0080 up, where that is
       not the first code (in the order of the tables above: one byte,
       0x8E, two bytes, three bytes) that reads as it; 0 bytes where iconv
       writes nothing. */
    fprintf(out, "constexpr EncodedChar eucJpEncodedOtherwise[] = {\n");
    unsigned long count = 0;
    for (unsigned long c = 0x80; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        const size_t n = utf8(c, in);
        const size_t length = run(toEuc, in, n, euc, sizeof euc);
        if (length > 3) return fail("form of a code point", c);
        unsigned long code = 0;
        for (size_t i = 0; i < length; ++i) code = code << 8 | euc[i];
        unsigned long first = 0;
        size_t firstLength = 0;
        if (c <= 0xFFFF) {
            for (unsigned b = 0x80; b < 0x100 && firstLength == 0; ++b) {
                if (oneByte[b - 0x80] == c) { first = b; firstLength = 1; }
            }
            for (unsigned t = 0; t < 94 && firstLength == 0; ++t) {
                if (kana[t] == c) { first = 0x8EA1 + t; firstLength = 2; }
            }
            for (unsigned i = 0; i < 94 * 94 && firstLength == 0; ++i) {
                if (two[i] == c) { first = (0xA1 + i / 94) << 8 | (0xA1 + i % 94); firstLength = 2; }
            }
            for (unsigned i = 0; i < 94 * 94 && firstLength == 0; ++i) {
                if (three[i] == c) { first = 0x8F0000 | (0xA1 + i / 94) << 8 | (0xA1 + i % 94); firstLength = 3; }
            }
        }
        if (first == code && firstLength == length) continue;
        fprintf(out, "{0x%lX,0x%lX,%u},%s", c, code, (unsigned)length, ++count % 6 == 0 ? "\n" : "");
    }
    fprintf(out, "};\n");
    if (fclose(out) != 0) {
        perror(argv[1]);
        return 1;
    }
    return 0;
}
