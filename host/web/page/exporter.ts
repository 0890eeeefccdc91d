// "Make a video": the page's side of the export. Starts the export worker
// with the current track (or the demo song), shows its progress and the
// time left, cancels it (the worker is ended, so everything it holds goes
// at once and nothing is downloaded), and saves the result.
import type { ExportJob, ExportSource, FromExport, VideoFormat } from './protocol';
import { versioned } from './version';

// What the page keeps in memory for one video at most: said in the dialog.
export const memoryLimitBytes = 1536 * 2 ** 20;

export interface ExportRequest {
  source: ExportSource;
  width: number;
  height: number;
  fps: number;
  start: number;
  duration: number | null;
  panel: number;
  format: VideoFormat;
  fileHandle: FileSystemFileHandle | null;
  frameHashes: boolean;
  timing: boolean;
}

export interface ExportView {
  progress(done: number, total: number, secondsLeft: number | null): void;
  finished(text: string, isError: boolean): void;
}

export class Exporter {
  private worker: Worker | null = null;
  private fileHandle: FileSystemFileHandle | null = null;

  get running(): boolean {
    return this.worker !== null;
  }

  start(request: ExportRequest, view: ExportView, onSaved: (name: string) => void): void {
    this.cancel();
    const worker = new Worker(versioned('export-worker.js', import.meta.url), { type: 'module' });
    this.worker = worker;
    this.fileHandle = request.fileHandle;
    const began = performance.now();
    worker.onmessage = (event: MessageEvent<FromExport>) => {
      if (this.worker !== worker) return;
      const message = event.data;
      if (message.kind === 'hashes') {
        document.body.dataset.exportHashes = message.hashes.join(' ');
      } else if (message.kind === 'timing') {
        document.body.dataset.exportTiming = JSON.stringify({ ...message.ms, frames: message.frames });
      } else if (message.kind === 'progress') {
        const elapsed = (performance.now() - began) / 1000;
        const left = message.done > 0 ? (elapsed * (message.total - message.done)) / message.done : null;
        view.progress(message.done, message.total, left);
      } else if (message.kind === 'done') {
        this.fileHandle = null;
        this.stopWorker();
        if (message.blob !== null) save(message.blob, message.name);
        view.finished(`Saved ${message.name} (${message.codecs}, ${(message.bytes / 2 ** 20).toFixed(1)} MiB).`, false);
        onSaved(message.name);
      } else {
        this.stopWorker();
        view.finished(`No video was made: ${message.reason}.`, true);
      }
    };
    worker.onerror = (event) => {
      if (this.worker !== worker) return;
      this.stopWorker();
      view.finished(`No video was made: ${event.message || 'the export stopped'}.`, true);
    };
    const job: ExportJob = { kind: 'export', ...request, memoryLimitBytes };
    // Copied, not transferred: the page keeps the track for the next export.
    worker.postMessage(job);
  }

  cancel(): boolean {
    if (this.worker === null) return false;
    this.stopWorker();
    // A chosen file is written to a swap file until it is finished; the
    // empty one the picker made goes too.
    const handle = this.fileHandle as (FileSystemFileHandle & { remove?: () => Promise<void> }) | null;
    void handle?.remove?.().catch(() => {});
    this.fileHandle = null;
    return true;
  }

  private stopWorker(): void {
    this.worker?.terminate();
    this.worker = null;
  }
}

// Where the browser lets the page write a file the user picks, the video
// streams into it; null: held in memory and downloaded at the end.
export async function pickVideoFile(name: string, format: VideoFormat): Promise<FileSystemFileHandle | null> {
  const picker = (window as unknown as {
    showSaveFilePicker?: (options: object) => Promise<FileSystemFileHandle>;
  }).showSaveFilePicker;
  if (picker === undefined) return null;
  const type = format === 'webm' ? 'video/webm' : 'video/mp4';
  return picker({ suggestedName: name, types: [{ description: 'Video', accept: { [type]: [`.${format}`] } }] });
}

function save(blob: Blob, name: string): void {
  const url = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  window.setTimeout(() => URL.revokeObjectURL(url), 60000);
}

// The export settings of the address: export=webm|mp4, size=WxH, fps=30|60,
// start and duration in seconds. Problems are pushed as lines.
export function exportFromAddress(query: URLSearchParams, problems: string[]): Omit<ExportRequest, 'source' | 'panel' | 'fileHandle' | 'frameHashes' | 'timing'> | null {
  const format = query.get('export');
  if (format === null) return null;
  if (format !== 'webm' && format !== 'mp4') {
    problems.push(`export=${format}: must be webm or mp4`);
    return null;
  }
  const size = parseSize(query.get('size') ?? '1280x720');
  const fps = Number(query.get('fps') ?? '30');
  const start = Number(query.get('start') ?? '0');
  const durationText = query.get('duration');
  const duration = durationText === null ? null : Number(durationText);
  if (size === null) problems.push(`size=${query.get('size')}: must be WIDTHxHEIGHT, such as 1280x720: even numbers, at least 16x16, at most 3840x2160`);
  if (fps !== 30 && fps !== 60) problems.push(`fps=${query.get('fps')}: must be 30 or 60`);
  if (!Number.isFinite(start) || start < 0) problems.push(`start=${query.get('start')}: must be a number of seconds, 0 or more`);
  if (duration !== null && (!Number.isFinite(duration) || duration <= 0)) problems.push(`duration=${durationText}: must be a number of seconds above 0`);
  if (size === null || (fps !== 30 && fps !== 60) || !(start >= 0) || (duration !== null && !(duration > 0))) return null;
  return { format, width: size.width, height: size.height, fps, start, duration };
}

export function parseSize(text: string): { width: number; height: number } | null {
  const match = /^(\d{1,4})x(\d{1,4})$/.exec(text);
  if (match === null) return null;
  const width = Number(match[1]);
  const height = Number(match[2]);
  // Even sizes: the encoders' 4:2:0 pictures need them.
  if (width < 16 || height < 16 || width > 3840 || height > 2160 || width % 2 !== 0 || height % 2 !== 0) return null;
  return { width, height };
}
