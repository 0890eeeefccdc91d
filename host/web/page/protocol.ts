// The messages between the page and its frame worker.

export type ToWorker =
  | { kind: 'start'; canvas: OffscreenCanvas; settings: number; width: number; height: number }
  | { kind: 'track'; left: Float32Array; right: Float32Array; display: string }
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
  | { kind: 'frame'; renderMs: number; width: number; height: number; seconds: number; level: number }
  | { kind: 'settings'; settings: number };
