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

// "Artist / Title" as render makes it of the same tags (gdDisplayString).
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
