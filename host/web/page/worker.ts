// The frame worker: the plug-in and the frame audio in WebAssembly, drawing
// into the page's canvas (an OffscreenCanvas handed over at start), so the
// page stays responsive while frames are made.
import { displayOf, loadModule, loadTrack as loadInModule, prepareTitles, putPiece, readString, writeText, type GlimmerdotModule, type TrackNames } from './module';
import type { FromWorker, ToWorker } from './protocol';

interface WorkerScope {
  postMessage(message: FromWorker, transfer?: Transferable[]): void;
  onmessage: ((event: MessageEvent<ToWorker>) => void) | null;
}
const scope = self as unknown as WorkerScope;
// The module's frame grid for the live picture (host/web/WebTrack.h).
const gridFps = 60;

let module: GlimmerdotModule | null = null;
let context: OffscreenCanvasRenderingContext2D | null = null;
let canvas: OffscreenCanvas | null = null;
let lastSettings = -1;
let framesSinceClick = -1;
let settingsBeforeClick = -1;
// What the page sent while the module was still loading (a file opened
// at once, a click), handled in order once it is there.
let waiting: ToWorker[] | null = [];

function send(message: FromWorker, transfer: Transferable[] = []): void {
  scope.postMessage(message, transfer);
}

async function start(message: Extract<ToWorker, { kind: 'start' }>): Promise<void> {
  const m = await loadModule();
  if (m._gdStart() !== 1) throw new Error('the module has no descriptor');
  m._gdApplySettings(message.settings, message.width, message.height, gridFps);
  module = m;
  canvas = message.canvas;
  context = canvas.getContext('2d', { alpha: false });
  lastSettings = m._gdSettings();
  send({ kind: 'ready' });
  send({ kind: 'settings', settings: lastSettings });
  const queued = waiting ?? [];
  waiting = null;
  for (const message of queued) handle(m, message);
}

function loadTrack(m: GlimmerdotModule, message: Extract<ToWorker, { kind: 'track' }>): void {
  if (loadInModule(m, message.channels, message.rate, displayOf(m, message.names), message.positiveScale) < 0) {
    send({ kind: 'failed', reason: `the sound (${message.channels.length} channels at ${message.rate} Hz) cannot be converted` });
    return;
  }
  send({ kind: 'track', display: readString(m, m._gdTrackDisplay()) });
}

function startLive(m: GlimmerdotModule, message: Extract<ToWorker, { kind: 'live' }>): void {
  m._gdLiveStart(writeText(m, message.display), message.clockMs);
  send({ kind: 'track', display: readString(m, m._gdTrackDisplay()) });
}

function pushSamples(m: GlimmerdotModule, message: Extract<ToWorker, { kind: 'samples' }>): void {
  const frames = message.left.length;
  const input = m._gdInput(frames * 2) >> 2;
  m.HEAPF32.set(message.left, input);
  m.HEAPF32.set(message.right.subarray(0, frames), input + frames);
  m._gdLivePush(frames);
}

function loadDemo(m: GlimmerdotModule): void {
  const frames = m._gdLoadDemo();
  const start = m._gdTrackSamples() >> 1;
  const samples = m.HEAP16.slice(start, start + frames * 2);
  send({ kind: 'demo', samples }, [samples.buffer]);
  send({ kind: 'track', display: readString(m, m._gdTrackDisplay()) });
}

function frame(m: GlimmerdotModule, message: Extract<ToWorker, { kind: 'frame' }>): void {
  if (canvas === null || context === null) return;
  const began = performance.now();
  const { width, height } = message;
  if (canvas.width !== width || canvas.height !== height) {
    canvas.width = width;
    canvas.height = height;
  }
  const pixels = m._gdRender(width, height, message.seconds, message.clockMs, message.silent ? 1 : 0);
  if (pixels !== 0) {
    const bytes = new Uint8ClampedArray(m.HEAPU8.buffer as ArrayBuffer, pixels, width * height * 4);
    context.putImageData(new ImageData(bytes, width, height), 0, 0);
  }
  // The panel acts on a click in the next frame; read the settings back a
  // few frames later.
  if (framesSinceClick >= 0 && ++framesSinceClick > 2) {
    framesSinceClick = -1;
    const settings = m._gdSettings();
    if (settings !== settingsBeforeClick) {
      lastSettings = settings;
      send({ kind: 'settings', settings, previous: settingsBeforeClick });
    }
  }
  send({ kind: 'frame', renderMs: performance.now() - began, width, height, seconds: message.seconds, level: m._gdFrameLevel(), panelOpen: m._gdPanelOpen() === 1 });
}

scope.onmessage = (event: MessageEvent<ToWorker>) => {
  const message = event.data;
  if (message.kind === 'start') {
    start(message).catch((error: unknown) => send({ kind: 'failed', reason: String(error) }));
    return;
  }
  if (module === null) {
    // The page asks for frames only once it is told 'ready'.
    if (message.kind !== 'frame') waiting?.push(message);
    return;
  }
  if (message.kind !== 'frame' && hold(message)) return;
  handle(module, message);
};

// While a track's title data is fetched (prepareTitles), what comes after
// the track waits for it; frames of the track before go on.
let held: ToWorker[] | null = null;

function hold(message: ToWorker): boolean {
  if (held === null) return false;
  held.push(message);
  return true;
}

function withTitles(m: GlimmerdotModule, names: TrackNames, then: () => void): void {
  held = [];
  prepareTitles(m, names)
    .then(then)
    .catch((error: unknown) => send({ kind: 'failed', reason: String(error) }))
    .finally(() => {
      const queued = held ?? [];
      held = null;
      for (const next of queued) {
        if (!hold(next)) handle(m, next);
      }
    });
}

function handle(module: GlimmerdotModule, message: ToWorker): void {
  switch (message.kind) {
    case 'track':
      withTitles(module, message.names, () => loadTrack(module, message));
      break;
    case 'stream':
      withTitles(module, message.names, () => {
        if (module._gdStreamTrack(message.frames, message.channels, message.rate, writeText(module, displayOf(module, message.names))) !== 1) {
          send({ kind: 'failed', reason: `the sound (${message.channels} channels at ${message.rate} Hz) cannot be converted` });
          return;
        }
        send({ kind: 'track', display: readString(module, module._gdTrackDisplay()) });
      });
      break;
    case 'piece':
      putPiece(module, message.start, message.channels, message.positiveScale, message.last);
      break;
    case 'demo':
      loadDemo(module);
      break;
    case 'live':
      startLive(module, message);
      break;
    case 'samples':
      pushSamples(module, message);
      break;
    case 'frame':
      frame(module, message);
      break;
    case 'click':
      // Read just before the click: what the plug-in changes by itself
      // (the intro's language) is not the listener's choice.
      settingsBeforeClick = module._gdSettings();
      module._gdClick(message.x, message.y);
      framesSinceClick = 0;
      break;
    case 'start':
      break;
  }
}
