// Writes the lines scripts/test.d/70-web gives both builds of the titles'
// transliteration (native and WebAssembly) to compare: every code point of
// the Basic Multilingual Plane from U+00A0 on its own line (the surrogates
// and the private use area left out), then random titles (a fixed seed)
// mixing scripts, emoji and their joiners, and random Japanese: kanji of
// JIS X 0208 and beyond, kana, the bar, half-width kana, punctuation and
// ASCII among them.
//   node title-corpus.mjs > LINES
const lines = [];
for (let c = 0xa0; c <= 0xffff; c++) {
  if ((c >= 0xd800 && c <= 0xdfff) || (c >= 0xe000 && c <= 0xf8ff)) continue;
  lines.push(String.fromCodePoint(c));
}

// mulberry32: the same lines on every run.
let seed = 27;
function random() {
  seed = (seed + 0x6d2b79f5) | 0;
  let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
  t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
  return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
}
const between = (from, to) => from + Math.floor(random() * (to - from + 1));
const pick = (items) => items[Math.floor(random() * items.length)];

const ranges = [[0x20, 0x7e], [0xa0, 0x24f], [0x370, 0x3ff], [0x400, 0x4ff], [0x3041, 0x3096], [0x30a1, 0x30fc],
  [0x4e00, 0x9fff], [0xac00, 0xd7a3], [0x600, 0x6ff], [0x900, 0x97f], [0xe00, 0xe7f], [0x1f300, 0x1faff],
  [0x1f1e6, 0x1f1ff], [0x200b, 0x200f], [0xfe00, 0xfe0f], [0x1f3fb, 0x1f3ff], [0xff61, 0xff9f], [0x3000, 0x303f],
  [0x20000, 0x2a6df], [0x591, 0x5f4], [0x10a0, 0x10ff]];
for (let i = 0; i < 20000; i++) {
  const some = Array.from({ length: between(1, 4) }, () => pick(ranges));
  let line = '';
  for (let n = between(1, 24); n > 0; n--) line += String.fromCodePoint(between(...pick(some)));
  lines.push(line);
}

const euc = new TextDecoder('euc-jp');
const kanji = [];
for (let lead = 0xb0; lead <= 0xf4; lead++) {
  for (let trail = 0xa1; trail <= 0xfe; trail++) {
    const c = euc.decode(Uint8Array.of(lead, trail));
    if (c.length === 1 && c !== '\ufffd') kanji.push(c);
  }
}
const japanese = [() => pick(kanji), () => String.fromCodePoint(between(0x3041, 0x3096)),
  () => String.fromCodePoint(between(0x30a1, 0x30fa)), () => 'ー', () => 'っ', () => String.fromCodePoint(between(0x20, 0x7e)),
  () => String.fromCodePoint(between(0xff61, 0xff9f)), () => pick([...'「」『』【】・〜～、。！？']),
  () => String.fromCodePoint(between(0x4e00, 0x9fff))];
for (let i = 0; i < 20000; i++) {
  let line = '';
  for (let n = between(1, 16); n > 0; n--) line += pick(japanese)();
  lines.push(line);
}
process.stdout.write(lines.map((l) => l.replace(/[\n\r]/g, ' ')).join('\n') + '\n');
