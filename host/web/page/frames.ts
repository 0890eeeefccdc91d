// The page's side of the frame worker: hands it the canvas, asks for one
// frame at a time (never more than one in flight, so a slow frame delays
// the next instead of queueing them), and keeps the frame times.
import type { FromWorker, ToWorker } from './protocol';
import { versioned } from './version';

export class Frames {
  private readonly worker = new Worker(versioned('worker.js', import.meta.url), { type: 'module' });
  private inFlight = false;
  readonly renderMs: number[] = [];
  readonly presentMs: number[] = [];
  private askedAt = 0;
  frameCount = 0;
  onMessage: (message: FromWorker) => void = () => {};

  constructor() {
    this.worker.onmessage = (event: MessageEvent<FromWorker>) => {
      const message = event.data;
      if (message.kind === 'frame') {
        this.inFlight = false;
        this.frameCount++;
        this.renderMs.push(message.renderMs);
        this.presentMs.push(performance.now() - this.askedAt);
        if (this.renderMs.length > 2000) {
          this.renderMs.shift();
          this.presentMs.shift();
        }
      }
      this.onMessage(message);
    };
    this.worker.onerror = (event) => {
      this.onMessage({ kind: 'failed', reason: event.message || 'the frame worker stopped' });
    };
  }

  start(canvas: HTMLCanvasElement, settings: number, width: number, height: number): void {
    const offscreen = canvas.transferControlToOffscreen();
    this.post({ kind: 'start', canvas: offscreen, settings, width, height }, [offscreen]);
  }

  post(message: ToWorker, transfer: Transferable[] = []): void {
    this.worker.postMessage(message, transfer);
  }

  // Asks for a frame unless one is being made; false when one is.
  frame(width: number, height: number, seconds: number, clockMs: number, silent: boolean): boolean {
    if (this.inFlight) return false;
    this.inFlight = true;
    this.askedAt = performance.now();
    this.post({ kind: 'frame', width, height, seconds, clockMs, silent });
    return true;
  }
}

export function percentile(values: number[], p: number): number {
  if (values.length === 0) return 0;
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}
