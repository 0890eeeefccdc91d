// The rule tables of the katakana transliteration.
//
// A code string such as HEO"O- reads as pairs: HE (row H, key E: he),
// O" (the voicing mark), O- (the long-vowel bar), so "be-" in three cells.
// The keys % and ~ take the first vowel of the word from the matched
// letter on, upper case for the full-size kana, lower case for the small
// one. The class [bcdfghjklmnprstvwxz] holds every consonant but q and y,
// so "*ba[bcdfghjklmnprstvwxz][ey]*" is a b, an a, one consonant and a
// silent e or a y: the long a of "bake" or "baby".
#include "text/LetterRules.h"

#include <array>

namespace glimmerdot {

namespace {

constexpr WordRule prefixTable[] = {
    {"gn", "n"}, {"kn", "n"}, {"orch", "ork"}, {"pn", "n"}, {"ps", "s"}, {"sch", "sk"},
};

constexpr WordRule suffixTable[] = {
    {"gy", "ji"}, {"gue", "g"}, {"ure", "ua"},
};

// "q" comes first so that no q reaches the letter rules, whose q table is
// empty.
constexpr WordRule infixTable[] = {
    {"q", "k"},     {"ph", "f"},   {"th", "s"},   {"ck", "k"},  {"tch", "ch"},     {"ee", "i"},
    {"ea", "i"},    {"our", "awa"}, {"oy", "oi"}, {"oise", "oiz"}, {"oisy", "oizi"},
};

constexpr LetterRule aRules[] = {
    {"*a[hr]*", 2, "AAO-"},
    {"*air", 3, "AEO-"},
    {"*air*", 2, "AEO-"},
    {"*a*", 1, "AA"},
};

constexpr LetterRule bRules[] = {
    {"*boo*", 3, "HUO\"O-"},
    {"*ba[bcdfghjklmnprstvwxz][ey]*", 2, "HEO\"O-"},
    {"*bi[bcdfghjklmnprstvwxz][ey]*", 2, "HAO\"Ai"},
    {"*bigh*", 4, "HAO\"Ai"},
    {"*b[aiueo]*", 2, "H%O\""},
    {"*bye", 3, "HIO\""},
    {"*by*", 2, "HIO\""},
    {"*b*", 1, "HUO\""},
};

constexpr LetterRule cRules[] = {
    {"*coo*", 3, "KUO-"},
    {"[aiueo]ce*", 2, "SU"},
    {"*coa*", 3, "KOO-"},
    {"*ca[bcdfghjklmnprstvwxz][ey]*", 2, "KEO-"},
    {"*ci[bcdfghjklmnprstvwxz][ey]*", 2, "SAAi"},
    {"*cigh*", 4, "SAAi"},
    {"*c[iy]*", 2, "SI"},
    {"*c[aiueo]*", 2, "K%"},
    {"*c*", 1, "KU"},
};

constexpr LetterRule dRules[] = {
    {"*doo*", 3, "TEO\"YuO-"},
    {"*da[bcdfghjklmnprstvwxz][ey]*", 2, "TEO\"O-"},
    {"*di[bcdfghjklmnprstvwxz][ey]*", 2, "TAO\"Ai"},
    {"*digh*", 4, "TAO\"Ai"},
    {"*d[aeo]*", 2, "T%O\""},
    {"*d[iy]*", 2, "TEO\"Ai"},
    {"*d*", 1, "TOO\""},
};

constexpr LetterRule eRules[] = {
    {"*ei*", 2, "AE"},
    {"*eu*", 2, "YU"},
    {"*e*", 1, "AE"},
};

constexpr LetterRule fRules[] = {
    {"*foo*", 3, "HUO-"},
    {"*fa[bcdfghjklmnprstvwxz][ey]*", 2, "HUAeO-"},
    {"*fi[bcdfghjklmnprstvwxz][ey]*", 2, "HUAi"},
    {"*figh*", 4, "HUAi"},
    {"*f[aiueo]*", 2, "HUA~"},
    {"*f*", 1, "HU"},
};

constexpr LetterRule gRules[] = {
    {"*ger*", 3, "KAO\"O-"},
    {"*goo*", 3, "KUO\"O-"},
    {"*goa*", 3, "KOO\"O-"},
    {"*ga[bcdfghjklmnprstvwxz][ey]*", 2, "KEO\"O-"},
    {"*gi[bcdfghjklmnprstvwxz][ey]*", 2, "SIO\""},
    {"*gigh*", 4, "SIO\""},
    {"*g[aiueo]*", 2, "K%O\""},
    {"<gy*", 2, "KAO\"Ai"},
    {"*gy*", 2, "SIO\""},
    {"*g*", 1, "KUO\""},
};

constexpr LetterRule hRules[] = {
    {"*hoo*", 3, "HUO-"},
    {"*ha[bcdfghjklmnprstvwxz][ey]*", 2, "HEO-"},
    {"*hi[bcdfghjklmnprstvwxz][ey]*", 2, "HAAi"},
    {"*high*", 4, "HAAi"},
    {"*h[aiueo]*", 2, "H%"},
    {"*h*", 1, "HU"},
};

constexpr LetterRule iRules[] = {
    {"*i*", 1, "AI"},
};

constexpr LetterRule jRules[] = {
    {"*joo*", 3, "SIO\"YuO-"},
    {"*ja[bcdfghjklmnprstvwxz][ey]*", 2, "SIO\"AeO-"},
    {"*ji[bcdfghjklmnprstvwxz][ey]*", 2, "SIO\"YaAi"},
    {"*jigh*", 4, "SIO\"YaAi"},
    {"*j[auo]*", 2, "SIO\"Y~"},
    {"*je*", 2, "SIO\"Ae"},
    {"*ji*", 2, "SIO\""},
    {"*j*", 1, "SIO\""},
};

constexpr LetterRule kRules[] = {
    {"*koo*", 3, "KUO-"},
    {"*ka[bcdfghjklmnprstvwxz][ey]*", 2, "KEO-"},
    {"*ki[bcdfghjklmnprstvwxz][ey]*", 2, "KAAi"},
    {"*kigh*", 4, "KAAi"},
    {"*k[aiueo]*", 2, "K%"},
    {"*ky*", 2, "KI"},
    {"*k*", 1, "KU"},
};

constexpr LetterRule lRules[] = {
    {"*loo*", 3, "RUO-"},
    {"*love*", 4, "RAO-HUO\""},
    {"*la[bcdfghjklmnprstvwxz][ey]*", 2, "REO-"},
    {"*li[bcdfghjklmnprstvwxz][ey]*", 2, "RAAi"},
    {"*ligh*", 4, "RAAi"},
    {"*l[aiueo]*", 2, "R%"},
    {"*ly*", 1, "RI"},
    {"*l*", 1, "RU"},
};

constexpr LetterRule mRules[] = {
    {"*moo*", 3, "MUO-"},
    {"*ma[bcdfghjklmnprstvwxz][ey]*", 2, "MEO-"},
    {"*mi[bcdfghjklmnprstvwxz][ey]*", 2, "MAAi"},
    {"*migh*", 4, "MAAi"},
    {"*m[aiueo]*", 2, "M%"},
    {"*my", 2, "MAAi"},
    {"*my*", 2, "MI"},
    {"*m", 1, "MU"},
    {"*m*", 1, "N"},
};

constexpr LetterRule nRules[] = {
    {"*noo*", 3, "NUO-"},
    {"*na[bcdfghjklmnprstvwxz][ey]*", 2, "NEO-"},
    {"*ni[bcdfghjklmnprstvwxz][ey]*", 2, "NAAi"},
    {"*nigh*", 4, "NAAi"},
    {"*n[aiueo]*", 2, "N%"},
    {"*ny*", 2, "NI"},
    {"*n*", 1, "N"},
};

constexpr LetterRule oRules[] = {
    {"oo*", 1, "O-"},
    {"*o[hr]*", 2, "AOO-"},
    {"*oo*", 2, "AUO-"},
    {"*o*", 1, "AO"},
};

constexpr LetterRule pRules[] = {
    {"*poo*", 3, "HUO'O-"},
    {"*pace*", 4, "HEO'O-SU"},
    {"*pa[bcdfghjklmnprstvwxz][ey]*", 2, "HEO'O-"},
    {"*pi[bcdfghjklmnprstvwxz][ey]*", 2, "HAO'Ai"},
    {"*pigh*", 4, "HAO'Ai"},
    {"*p[aiueo]*", 2, "H%O'"},
    {"*p*", 1, "HUO'"},
};

constexpr LetterRule rRules[] = {
    {"*roo*", 3, "RUO-"},
    {"*ra[bcdfghjklmnprstvwxz][ey]*", 2, "REO-"},
    {"*ri[bcdfghjklmnprstvwxz][ey]*", 2, "RAAi"},
    {"*righ*", 4, "RAAi"},
    {"*ra*", 2, "RAO-"},
    {"*r[iueo]*", 2, "R%"},
    {"*ry*", 1, "RI"},
    {"*r*", 1, "RU"},
};

constexpr LetterRule sRules[] = {
    {"*soo*", 3, "SUO-"},
    {"[aiueo]se*", 2, "SU"},
    {"*sa[bcdfghjklmnprstvwxz][ey]*", 2, "SEO-"},
    {"*si[bcdfghjklmnprstvwxz][ey]*", 2, "SAAi"},
    {"*sigh*", 4, "SAAi"},
    {"*sed*", 2, "SU"},
    {"*s[aiueo]*", 2, "S%"},
    {"*shi*", 3, "SI"},
    {"*sh[auo]*", 3, "SIY~"},
    {"<she", 3, "SI"},
    {"*she*", 3, "SIAe"},
    {"*sy*", 2, "SAAi"},
    {"*shy*", 3, "SIYaAI"},
    {"*sh*", 2, "SI"},
    {"*s*", 1, "SU"},
};

constexpr LetterRule tRules[] = {
    {"<to", 2, "TU"},
    {"*too*", 3, "TUO-"},
    {"*ta[bcdfghjklmnprstvwxz][ey]*", 2, "TEO-"},
    {"*ti[bcdfghjklmnprstvwxz][ey]*", 2, "TAAi"},
    {"*tigh*", 4, "TAAi"},
    {"*t[aeou]*", 2, "T%"},
    {"*t[iy]*", 2, "TEAi"},
    {"*t*", 1, "TO"},
};

constexpr LetterRule uRules[] = {
    {"*uu*", 2, "AUO-"},
    {"*u*", 1, "AU"},
};

constexpr LetterRule vRules[] = {
    {"*voo*", 3, "HUO\"O-"},
    {"*va[bcdfghjklmnprstvwxz][ey]*", 2, "HEO\"O-"},
    {"*vi[bcdfghjklmnprstvwxz][ey]*", 2, "HAO\"Ai"},
    {"*vigh*", 4, "HAO\"Ai"},
    {"*ver*", 3, "HEO\"O-"},
    {"*v[aiueo]*", 2, "H%O\""},
    {"*v*", 1, "HUO\""},
};

// The word "who" has its own row, "fu-", where the rows below would read
// it as "uo-". "<w*" consumes two letters even when the w is the last one;
// the "*w" row before it takes that case.
constexpr LetterRule wRules[] = {
    {"<who", 3, "HUO-"},
    {"*woo*", 3, "AUO-"},
    {"*wa[bcdfghjklmnprstvwxz][ey]*", 2, "OWAeO-"},
    {"*wi[bcdfghjklmnprstvwxz][ey]*", 2, "OWAi"},
    {"*wigh*", 4, "OWAi"},
    {"*wa*", 2, "OW"},
    {"*w[ieo]", 2, "HUA%"},
    {"*wu*", 2, "AUO-"},
    {"*w", 1, "AU"},
    {"<w*", 2, "AU"},
    {"*w*", 1, "O-"},
};

constexpr LetterRule xRules[] = {
    {"*xoo*", 3, "KUSUO\"O-"},
    {"*xa[bcdfghjklmnprstvwxz][ey]*", 2, "KUSEO-"},
    {"*xci[bcdfghjklmnprstvwxz][ey]*", 3, "KUSAAi"},
    {"*xcigh*", 5, "KUSAAi"},
    {"*x[iy]*", 2, "SI"},
    {"*x*", 1, "KUSU"},
};

constexpr LetterRule yRules[] = {
    {"*yoo*", 3, "YUO-"},
    {"*ya[bcdfghjklmnprstvwxz][ey]*", 2, "AIAeO-"},
    {"*yi[bcdfghjklmnprstvwxz][ey]*", 2, "YAAi"},
    {"*yigh*", 4, "YAAi"},
    {"*y[auo]*", 2, "Y%"},
    {"*y[ei]*", 2, "A%"},
    {"*y*", 1, "AI"},
};

constexpr LetterRule zRules[] = {
    {"*zoo*", 3, "SUO\"O-"},
    {"*za[bcdfghjklmnprstvwxz][ey]*", 2, "SEO\"O-"},
    {"*zi[bcdfghjklmnprstvwxz][ey]*", 2, "SAO\"Ai"},
    {"*zigh*", 4, "SAO\"Ai"},
    {"*z[aiueo]*", 2, "S%O\""},
    {"*zi*", 2, "SIO\""},
    {"*z*", 1, "SUO\""},
};

// Indexed by letter - 'a'; q has no rows.
constexpr std::array<std::span<const LetterRule>, 26> letterTables = {
    aRules, bRules, cRules, dRules, eRules, fRules, gRules, hRules, iRules,
    jRules, kRules, lRules, mRules, nRules, oRules, pRules, {},     rRules,
    sRules, tRules, uRules, vRules, wRules, xRules, yRules, zRules,
};

// Every row consumes 1 to 5 letters, so the letter loop always moves on;
// every table but q's ends in the row "*x*" for its own letter x.
constexpr bool letterTablesAreComplete() {
    for (size_t i = 0; i < letterTables.size(); ++i) {
        const std::span<const LetterRule> table = letterTables[i];
        if (i == size_t('q' - 'a')) {
            if (!table.empty()) {
                return false;
            }
            continue;
        }
        if (table.empty()) {
            return false;
        }
        for (const LetterRule& rule : table) {
            if (rule.consumed < 1 || rule.consumed > 5) {
                return false;
            }
        }
        const std::string_view last = table.back().pattern;
        if (last.size() != 3 || last[0] != '*' || last[1] != char('a' + i) || last[2] != '*') {
            return false;
        }
    }
    return true;
}
static_assert(letterTablesAreComplete());

}  // namespace

std::span<const WordRule> prefixRules() { return prefixTable; }
std::span<const WordRule> suffixRules() { return suffixTable; }
std::span<const WordRule> infixRules() { return infixTable; }

std::span<const LetterRule> letterRules(char letter) {
    const unsigned char c = static_cast<unsigned char>(letter);
    if (c >= 'a' && c <= 'z') {
        return letterTables[c - 'a'];
    }
    if (c >= 'A' && c <= 'Z') {
        return letterTables[c - 'A'];
    }
    return {};
}

}  // namespace glimmerdot
