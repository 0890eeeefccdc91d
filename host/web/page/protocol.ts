// The messages between the page and its frame worker.
import type { TrackNames } from './module';

export type ToWorker =
  | { kind: 'start'; canvas: OffscreenCanvas; settings: number; width: number; height: number }
  // A file's decoded sound: every channel at the file's own rate.
  | { kind: 'track'; channels: Float32Array[]; rate: number; names: TrackNames; positiveScale: number }
  | { kind: 'stream'; frames: number; channels: number; rate: number; names: TrackNames }
  | { kind: 'piece'; start: number; channels: Float32Array[]; last: boolean; positiveScale: number }
  | { kind: 'demo' }
  | { kind: 'live'; display: string; clockMs: number }
  | { kind: 'samples'; left: Float32Array; right: Float32Array }
  | { kind: 'frame'; width: number; height: number; seconds: number; clockMs: number; silent: boolean }
  | { kind: 'click'; x: number; y: number };

export type FromWorker =
  | { kind: 'ready' }
  | { kind: 'failed'; reason: string }
  | { kind: 'demo'; samples: Int16Array }
  | { kind: 'track'; display: string }
  | { kind: 'frame'; renderMs: number; width: number; height: number; seconds: number; level: number; panelOpen: boolean }
  // previous: the settings just before the click that led to these (none
  // for the first report).
  | { kind: 'settings'; settings: number; previous?: number };

// The export worker's job and its answers.
export type VideoFormat = 'webm' | 'mp4';
export type ExportSource =
  | { kind: 'demo' }
  | { kind: 'file'; channels: Float32Array[]; rate: number; names: TrackNames; positiveScale: number }
  // A long file: the export worker decodes the range it needs itself.
  | { kind: 'stream'; file: File; names: TrackNames; positiveScale: number };
export interface ExportJob {
  kind: 'export';
  source: ExportSource;
  width: number;
  height: number;
  fps: number;
  start: number; // seconds into the track
  duration: number | null; // seconds; null: to the end
  panel: number; // the options-panel settings word
  format: VideoFormat;
  memoryLimitBytes: number;
  // A file the user chose (File System Access API): the video streams into
  // it; without one it is held in memory up to memoryLimitBytes.
  fileHandle: FileSystemFileHandle | null;
  // Also report a hash of each frame's pixels before encoding (to compare
  // with glimmerdot render's frames).
  frameHashes: boolean;
  // Also report where the time went (for the benchmarks).
  timing: boolean;
}
export type FromExport =
  | { kind: 'progress'; done: number; total: number }
  | { kind: 'hashes'; hashes: string[] }
  | { kind: 'timing'; ms: Record<string, number>; frames: number }
  | { kind: 'done'; blob: Blob | null; name: string; codecs: string; bytes: number }
  | { kind: 'failed'; reason: string };
