// The WebAssembly module as the workers see it: its exported functions
// (host/web/WebExports.cpp) and its memory, loaded from beside the page.
export interface GlimmerdotModule {
  HEAPU8: Uint8Array;
  HEAPF32: Float32Array;
  HEAP16: Int16Array;
  _gdStart(): number;
  _gdInput(count: number): number;
  _gdText(bytes: number): number;
  _gdLoadTrack(frames: number, channels: number, rate: number, display: number, positiveScale: number): number;
  _gdLoadDemo(): number;
  _gdStreamTrack(frames: number, channels: number, rate: number, display: number): number;
  _gdTrackPiece(start: number, frames: number, positiveScale: number, last: number): number;
  _gdPieceSamples(): number;
  _gdPieceStart(): number;
  _gdExportStartProblem(startSeconds: number): number;
  _gdTrackSamples(): number;
  _gdTrackDisplay(): number;
  _gdDisplayString(): number;
  _gdRender(width: number, height: number, seconds: number, clockMs: number, silent: number): number;
  _gdClick(x: number, y: number): number;
  _gdPanelOpen(): number;
  _gdExportBegin(startSeconds: number): number;
  _gdExportFrame(n: number, fps: number, width: number, height: number): number;
  _gdExportYuv(width: number, height: number): number;
  _gdFrameStart(n: number, fps: number): number;
  _gdExportFrames(startSeconds: number, durationSeconds: number, fps: number): number;
  _gdFrameLevel(): number;
  _gdLiveStart(display: number, clockMs: number): number;
  _gdLivePush(frames: number): number;
  _gdSettings(): number;
  _gdApplySettings(settings: number, width: number, height: number, fps: number): number;
  _gdTitleBuffer(bytes: number): number;
  _gdTitleData(kind: number): number;
  _gdTitleDataReady(kind: number): number;
}
type ModuleFactory = (options: { wasmBinary: ArrayBuffer }) => Promise<GlimmerdotModule>;


// A fresh instance of the module (each worker has its own plug-in state),
// of the worker's build (its address's ?v=VERSION, see version.ts).
export async function loadModule(): Promise<GlimmerdotModule> {
  const base = new URL('.', self.location.href);
  const factory = (await import(new URL(`glimmerdot-web.mjs${self.location.search}`, base).href)).default as ModuleFactory;
  const response = await fetch(new URL(`glimmerdot-web.wasm${self.location.search}`, base));
  if (!response.ok) throw new Error(`glimmerdot-web.wasm: ${response.status} ${response.statusText}`);
  return factory({ wasmBinary: await response.arrayBuffer() });
}

// Planar samples (every channel, one after the other) into the module's
// staging area (gdInput).
function stage(m: GlimmerdotModule, channels: Float32Array[]): number {
  const frames = channels[0]?.length ?? 0;
  const input = m._gdInput(frames * channels.length) >> 2;
  channels.forEach((channel, c) => m.HEAPF32.set(channel, input + c * frames));
  return frames;
}

// A whole decoded track into the module, converted there as render
// converts a file's audio (gdLoadTrack); its length in 44.1 kHz frames, or
// -1 when it cannot be converted.
export function loadTrack(m: GlimmerdotModule, channels: Float32Array[], rate: number, display: string, positiveScale: number): number {
  const frames = stage(m, channels);
  return m._gdLoadTrack(frames, channels.length, rate, writeText(m, display), positiveScale);
}

// A streamed track's piece into the module (gdTrackPiece): converted into
// the track's window. Returns where the converted samples lie (44.1 kHz
// frames) and how many there are; gdPieceSamples holds them until the
// next piece.
export function putPiece(m: GlimmerdotModule, start: number, channels: Float32Array[], positiveScale: number, last: boolean): { start: number; count: number } {
  const frames = stage(m, channels);
  const count = m._gdTrackPiece(start, frames, positiveScale, last ? 1 : 0);
  return { start: m._gdPieceStart(), count: Math.max(count, 0) };
}

// The names of a file the display string comes from.
export interface TrackNames {
  artist: string;
  title: string;
  fileName: string;
}

// The data the module's transliteration reads (host/web/WebTitleData.cpp),
// in titles/ beside it: ICU's for any title that is not printable ASCII
// (which is its own transliteration), kakasi's dictionaries as well for one
// with kana or kanji in it. Fetched the first time a title needs them.
// itaijidict before kanwadict, which the module takes only after it.
const titleData = [
  { kind: 0, file: 'icu.dat' },
  { kind: 2, file: 'itaijidict', japanese: true },
  { kind: 1, file: 'kanwadict', japanese: true },
];
const printableAscii = /^[\x20-\x7e]*$/;
const kanaOrKanji = /[\p{Script=Han}\p{Script=Hiragana}\p{Script=Katakana}\u30fc\uff70]/u;

// Puts in the module what the titles of these names need; a title whose
// data cannot be fetched (offline before it was ever needed) is still
// made, with fewer of its characters read.
export async function prepareTitles(m: GlimmerdotModule, names: TrackNames): Promise<void> {
  const texts = [names.artist, names.title, names.fileName];
  if (texts.every((t) => printableAscii.test(t))) return;
  const japanese = texts.some((t) => kanaOrKanji.test(t));
  const base = new URL('.', self.location.href);
  for (const { kind, file, japanese: forJapanese } of titleData) {
    if ((forJapanese === true && !japanese) || m._gdTitleDataReady(kind) === 1) continue;
    try {
      const response = await fetch(new URL(`titles/${file}${self.location.search}`, base));
      if (!response.ok) throw new Error(`${response.status} ${response.statusText}`);
      const bytes = new Uint8Array(await response.arrayBuffer());
      if (m._gdTitleDataReady(kind) === 1) continue;
      const pointer = m._gdTitleBuffer(bytes.length);
      if (pointer === 0) throw new Error('no memory for it');
      m.HEAPU8.set(bytes, pointer);
      if (m._gdTitleData(kind) !== 1) throw new Error('the module did not take it');
    } catch (error) {
      console.warn(`titles/${file}: ${String(error)}; titles are read without it`);
    }
  }
}

// "Artist / Title" as render makes it of the same tags (gdDisplayString);
// prepareTitles first.
export function displayOf(m: GlimmerdotModule, names: TrackNames): string {
  writeText(m, `${names.artist}\0${names.title}\0${names.fileName}`);
  return readString(m, m._gdDisplayString());
}

export function readString(m: GlimmerdotModule, pointer: number): string {
  let end = pointer;
  while (m.HEAPU8[end] !== 0) end++;
  return new TextDecoder().decode(m.HEAPU8.subarray(pointer, end));
}

export function writeText(m: GlimmerdotModule, text: string): number {
  const bytes = new TextEncoder().encode(text);
  const pointer = m._gdText(bytes.length);
  m.HEAPU8.set(bytes, pointer);
  return pointer;
}
