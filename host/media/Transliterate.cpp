// Transliteration of track names to printable ASCII.
//
// Three passes over the text:
// 1. Graphemes: format characters and variation selectors go; an emoji
//    sequence (joined, modified or a flag) becomes one U+FFFD, so that it
//    ends as one '?' however many code points it had.
// 2. Reading: Japanese text in runs of kana and kanji through kakasi
//    (EUC-JP in and out, the only encodings its library reads), the rest
//    through ICU.
// 3. ASCII: grapheme by grapheme, controls as blanks, an ASCII letter
//    with marks left on it as the letter, anything else as one '?'.
//
// Printable ASCII is its own transliteration and touches neither reader
// (the web module has their data only once a title needs it).
//
// The ICU transliterator and kakasi are set up once per process: both
// parse large tables; kakasi on the first use that finds its dictionary.
// kakasi keeps global state, so its calls are serialised. The web module
// builds this same file, with EUC-JP from tables (host/web/WebEucJp.cpp).
#include "host/media/Transliterate.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>
#include <mutex>

#ifdef GLIMMERDOT_HAVE_KAKASI
#include "host/media/EucJp.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

extern "C" {
#include <libkakasi.h>
}
#endif

namespace glimmerdot::host {

namespace {

const icu::Transliterator* romaniser() {
    static std::once_flag once;
    static std::unique_ptr<icu::Transliterator> instance;
    std::call_once(once, [] {
        UErrorCode status = U_ZERO_ERROR;
        instance.reset(icu::Transliterator::createInstance("Any-Latin; Latin-ASCII", UTRANS_FORWARD, status));
        if (U_FAILURE(status)) {
            instance.reset();
        }
    });
    return instance.get();
}

constexpr UChar32 replacement = 0xFFFD;
constexpr UChar32 prolongedSound = 0x30FC;          // ー
constexpr UChar32 halfwidthProlongedSound = 0xFF70;  // ｰ

bool variationSelector(UChar32 c) { return (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF); }

bool droppedInGrapheme(UChar32 c) { return u_charType(c) == U_FORMAT_CHAR || variationSelector(c); }

bool emojiPart(UChar32 c) {
    return u_hasBinaryProperty(c, UCHAR_EXTENDED_PICTOGRAPHIC) || u_hasBinaryProperty(c, UCHAR_REGIONAL_INDICATOR);
}

bool emojiModifier(UChar32 c) { return u_hasBinaryProperty(c, UCHAR_EMOJI_MODIFIER); }

template <typename Each>
void forEachGrapheme(const icu::UnicodeString& text, Each each) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> graphemes(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || graphemes == nullptr) {
        // Without ICU's break data every code point is its own grapheme.
        for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
            each(i, text.moveIndex32(i, 1));
        }
        return;
    }
    graphemes->setText(text);
    int32_t start = graphemes->first();
    for (int32_t end = graphemes->next(); end != icu::BreakIterator::DONE; start = end, end = graphemes->next()) {
        each(start, end);
    }
}

// Pass 1.
icu::UnicodeString cleanGraphemes(const icu::UnicodeString& text) {
    icu::UnicodeString clean;
    forEachGrapheme(text, [&](int32_t start, int32_t end) {
        bool emoji = false;
        for (int32_t i = start; i < end; i = text.moveIndex32(i, 1)) {
            emoji = emoji || emojiPart(text.char32At(i));
        }
        icu::UnicodeString kept;
        int32_t count = 0;
        for (int32_t i = start; i < end; i = text.moveIndex32(i, 1)) {
            const UChar32 c = text.char32At(i);
            if (droppedInGrapheme(c) || (emoji && emojiModifier(c))) {
                continue;
            }
            kept.append(c);
            ++count;
        }
        // A lone pictograph may still have a Latin form (the copyright
        // sign has "(C)"); a sequence has none.
        const bool lone = count == 1 && !u_hasBinaryProperty(kept.char32At(0), UCHAR_REGIONAL_INDICATOR);
        if (emoji && !lone) {
            clean.append(replacement);
        } else {
            clean.append(kept);
        }
    });
    return clean;
}

UScriptCode scriptOf(UChar32 c) {
    UErrorCode status = U_ZERO_ERROR;
    const UScriptCode script = uscript_getScript(c, &status);
    return U_FAILURE(status) ? USCRIPT_UNKNOWN : script;
}

bool kana(UChar32 c) {
    const UScriptCode script = scriptOf(c);
    // The half-width voiced marks (U+FF9E, U+FF9F) are of no script of
    // their own, but belong to the kana before them.
    return script == USCRIPT_HIRAGANA || script == USCRIPT_KATAKANA || c == prolongedSound ||
           c == halfwidthProlongedSound || c == 0xFF9E || c == 0xFF9F;
}

bool kanji(UChar32 c) { return scriptOf(c) == USCRIPT_HAN; }

// Japanese punctuation that neither reader spells well, in ASCII.
UChar32 japanesePunctuation(UChar32 c) {
    switch (c) {
    case 0x300C:  // 「
    case 0x300D:  // 」
    case 0x300E:  // 『
    case 0x300F:  // 』
        return '"';
    case 0x3010: return '[';  // 【
    case 0x3011: return ']';  // 】
    case 0x30FB: return ' ';  // ・
    case 0x301C:              // 〜
    case 0xFF5E: return '~';  // ～
    default: return 0;
    }
}

#ifdef GLIMMERDOT_HAVE_KAKASI

// kakasi with every Japanese character set to romaji (Hepburn), words
// apart. Set up on first use; nothing when its dictionary is missing,
// which kakasi would otherwise treat as fatal.
class JapaneseReader {
public:
    static JapaneseReader& instance() {
        static JapaneseReader reader;
        return reader;
    }

    // The romaji of a run of kana and kanji, false when kakasi cannot
    // read it (a kanji outside JIS X 0208, no dictionary).
    bool read(const std::string& utf8, std::string& romaji) {
        std::lock_guard<std::mutex> lock(mutex_);
        start();
        std::string euc;
        if (!ready_ || !eucJpFromUtf8(utf8, euc) || !twoByteJis(euc)) {
            return false;
        }
        char* result = kakasi_do(euc.data());
        if (result == nullptr) {
            return false;
        }
        const std::string out(result);
        kakasi_free(result);
        if (!utf8FromEucJp(out, romaji)) {
            return false;
        }
        // kakasi writes the katakana bar as '^' after the vowel it
        // lengthens; '-' reads as such in Latin letters and becomes a
        // bar again in the katakana of the plug-in.
        for (char& c : romaji) {
            if (c == '^') {
                c = '-';
            }
        }
        return true;
    }

    bool ready() {
        std::lock_guard<std::mutex> lock(mutex_);
        start();
        return ready_;
    }

private:
    // Until the dictionary is there, each use looks for it again (the web
    // page puts it in place only for the first Japanese title).
    void start() {
        if (started_) {
            return;
        }
        const char* path = std::getenv("KANWADICTPATH");
        if (access(path != nullptr ? path : "/usr/share/kakasi/kanwadict", R_OK) != 0) {
            return;
        }
        started_ = true;
        const char* options[] = {"kakasi", "-ieuc", "-oeuc", "-Ja", "-Ha", "-Ka", "-Ea", "-ka", "-s", "-rhepburn"};
        ready_ = kakasi_getopt_argv(int(std::size(options)), const_cast<char**>(options)) == 0;
    }

    // EUC-JP of JIS X 0208 only: a three-byte JIS X 0212 character is one
    // kakasi has no reading for.
    static bool twoByteJis(const std::string& euc) {
        for (const char c : euc) {
            if (static_cast<unsigned char>(c) == 0x8F) {
                return false;
            }
        }
        return true;
    }

    std::mutex mutex_;
    bool started_ = false;
    bool ready_ = false;
};

// Half-width katakana (U+FF66 to U+FF9F) as the full-width katakana they
// stand for, the voiced and semi-voiced marks joined to their kana. kakasi
// reads half-width kana through a path that uses a byte it never sets, so
// its reading of them varies with what its stack held before ("ﾝﾀ" once
// came out as "]ta"); full width it reads them as it reads any katakana.
constexpr char16_t fullWidthKatakana[] = {
    0x30F2, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30E3, 0x30E5, 0x30E7, 0x30C3,  // ｦｧｨｩｪｫｬｭｮｯ
    0x30FC, 0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB, 0x30AD, 0x30AF, 0x30B1,  // ｰｱｲｳｴｵｶｷｸｹ
    0x30B3, 0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD, 0x30BF, 0x30C1, 0x30C4, 0x30C6,  // ｺｻｼｽｾｿﾀﾁﾂﾃ
    0x30C8, 0x30CA, 0x30CB, 0x30CC, 0x30CD, 0x30CE, 0x30CF, 0x30D2, 0x30D5, 0x30D8,  // ﾄﾅﾆﾇﾈﾉﾊﾋﾌﾍ
    0x30DB, 0x30DE, 0x30DF, 0x30E0, 0x30E1, 0x30E2, 0x30E4, 0x30E6, 0x30E8, 0x30E9,  // ﾎﾏﾐﾑﾒﾓﾔﾕﾖﾗ
    0x30EA, 0x30EB, 0x30EC, 0x30ED, 0x30EF, 0x30F3, 0x3099, 0x309A,                  // ﾘﾙﾚﾛﾜﾝ ﾞﾟ
};

icu::UnicodeString fullWidthKana(const icu::UnicodeString& run) {
    icu::UnicodeString wide(run);
    bool any = false;
    for (int32_t i = 0; i < wide.length(); ++i) {
        const char16_t c = wide.charAt(i);
        if (c >= 0xFF66 && c <= 0xFF9F) {
            wide.setCharAt(i, fullWidthKatakana[c - 0xFF66]);
            any = true;
        }
    }
    if (!any) {
        return wide;
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_SUCCESS(status) && nfc != nullptr) {
        icu::UnicodeString composed = nfc->normalize(wide, status);
        if (U_SUCCESS(status)) {
            wide = composed;
        }
    }
    // A mark with no kana to join stands as the spacing mark.
    wide.findAndReplace(icu::UnicodeString(char16_t(0x3099)), icu::UnicodeString(char16_t(0x309B)));
    wide.findAndReplace(icu::UnicodeString(char16_t(0x309A)), icu::UnicodeString(char16_t(0x309C)));
    return wide;
}

bool readJapanese(const icu::UnicodeString& run, std::string& romaji) {
    std::string utf8;
    fullWidthKana(run).toUTF8String(utf8);
    return JapaneseReader::instance().read(utf8, romaji);
}

bool japaneseReaderReady() { return JapaneseReader::instance().ready(); }

#else

bool readJapanese(const icu::UnicodeString&, std::string&) { return false; }
bool japaneseReaderReady() { return false; }

#endif

// Kana, or kanji in the Japanese character set without Hangul beside
// them (Korean text may carry hanja; Chinese text usually has a
// character outside JIS X 0208, which leaves it to ICU's reading).
bool readAsJapanese(const icu::UnicodeString& text) {
    bool anyKanji = false;
    for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
        const UChar32 c = text.char32At(i);
        if (kana(c)) {
            return true;
        }
        if (scriptOf(c) == USCRIPT_HANGUL) {
            return false;
        }
        anyKanji = anyKanji || kanji(c);
    }
    if (!anyKanji) {
        return false;
    }
    std::string romaji;
    for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
        if (kanji(text.char32At(i)) && !readJapanese(icu::UnicodeString(text.char32At(i)), romaji)) {
            return false;
        }
    }
    return true;
}

// A run of hiragana with the bar in it is given to kakasi as katakana:
// its hiragana reading drops the bar ("らーめん" would become "ramen").
void katakanaWhereBarred(icu::UnicodeString& run) {
    int32_t start = 0;
    while (start < run.length()) {
        int32_t end = start;
        bool barred = false;
        while (end < run.length() && (scriptOf(run.charAt(end)) == USCRIPT_HIRAGANA || run.charAt(end) == prolongedSound)) {
            barred = barred || run.charAt(end) == prolongedSound;
            ++end;
        }
        if (barred) {
            for (int32_t i = start; i < end; ++i) {
                const char16_t c = run.charAt(i);
                if (c >= 0x3041 && c <= 0x3096) {
                    run.setCharAt(i, char16_t(c + 0x60));
                }
            }
        }
        start = end == start ? start + 1 : end;
    }
}

// Pass 2.
std::string romanise(const icu::UnicodeString& text) {
    const icu::Transliterator* latin = romaniser();
    auto throughIcu = [latin](icu::UnicodeString part) {
        if (latin != nullptr) {
            latin->transliterate(part);
        }
        std::string out;
        part.toUTF8String(out);
        return out;
    };
    if (!japaneseReaderReady() || !readAsJapanese(text)) {
        return throughIcu(text);
    }
    std::string out;
    icu::UnicodeString other;
    int32_t i = 0;
    while (i < text.length()) {
        const UChar32 c = text.char32At(i);
        if (!kana(c) && !kanji(c)) {
            const UChar32 ascii = japanesePunctuation(c);
            if (ascii != 0) {
                other.append(ascii);
            } else {
                other.append(c);
            }
            i = text.moveIndex32(i, 1);
            continue;
        }
        out += throughIcu(other);
        other.remove();
        int32_t end = i;
        while (end < text.length() && (kana(text.char32At(end)) || kanji(text.char32At(end)))) {
            end = text.moveIndex32(end, 1);
        }
        icu::UnicodeString run(text, i, end - i);
        katakanaWhereBarred(run);
        std::string romaji;
        out += readJapanese(run, romaji) ? romaji : throughIcu(run);
        i = end;
    }
    out += throughIcu(other);
    return out;
}

// Pass 3.
std::string toAscii(const std::string& utf8) {
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(utf8);
    std::string ascii;
    ascii.reserve(utf8.size());
    forEachGrapheme(text, [&](int32_t start, int32_t end) {
        const UChar32 first = text.char32At(start);
        bool marksOnly = true;
        bool control = false;
        for (int32_t i = start; i < end; i = text.moveIndex32(i, 1)) {
            const UChar32 c = text.char32At(i);
            const int8_t type = u_charType(c);
            control = control || type == U_CONTROL_CHAR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
            if (i != start) {
                marksOnly = marksOnly && (type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK ||
                                          type == U_COMBINING_SPACING_MARK);
            }
        }
        if (control) {
            ascii += ' ';
        } else if (first >= 32 && first < 127 && marksOnly) {
            ascii += char(first);
        } else {
            ascii += '?';
        }
    });
    return ascii;
}

}  // namespace

std::string transliterateToAscii(const std::string& utf8) {
    // Printable ASCII comes through the three passes as it is: each
    // character is a grapheme of its own, none an emoji or a format
    // character, and both readers leave ASCII alone.
    if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return c >= 32 && c < 127; })) {
        return utf8;
    }
    return toAscii(romanise(cleanGraphemes(icu::UnicodeString::fromUTF8(utf8))));
}

std::string displayableUtf8(const std::string& utf8) {
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(utf8);
    icu::UnicodeString shown;
    for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
        const UChar32 c = text.char32At(i);
        const int8_t type = u_charType(c);
        if (type == U_FORMAT_CHAR) {
            continue;
        }
        if (type == U_CONTROL_CHAR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR) {
            shown.append(UChar32(' '));
        } else {
            shown.append(c);
        }
    }
    std::string out;
    shown.toUTF8String(out);
    return out;
}

}  // namespace glimmerdot::host
