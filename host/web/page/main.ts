// Glimmerdot in the browser: the page. Plays files, the demo song or live
// input with Web Audio, and shows the plug-in's picture, made by the frame
// worker, in a canvas that fills the window.
import { Capture, type LiveKind } from './capture';
import { Exporter, exportFromAddress, memoryLimitBytes, parseSize, pickVideoFile, type ExportRequest } from './exporter';
import { Frames, percentile } from './frames';
import type { ExportSource, FromWorker, VideoFormat } from './protocol';
import { Playback } from './playback';
import { namesOf } from './tags';
import { TooLongError, fileRate, openStreamed, streamFromSamples, type StreamedFile } from './stream';
import { pageVersion } from './version';
import {
  largestSize,
  panelFromAddress,
  storePage,
  storePanel,
  storedPage,
  storedPanel,
  checkedPage,
  type PageSettings,
} from './settings';

const doubleClickMs = 300;
const seekStepSeconds = 5;

const $ = <T extends HTMLElement>(id: string) => document.getElementById(id) as T;
const canvas = $<HTMLCanvasElement>('picture');
const messageLine = $<HTMLDivElement>('message');
const fileInput = $<HTMLInputElement>('files');
const titleLine = $<HTMLSpanElement>('title');
const loadingLine = $<HTMLDivElement>('loading');

// A message goes after a while (a problem stays longer).
const messageMs = 8000;
const problemMs = 20000;
let messageTimer = 0;
function say(text: string, isError = false): void {
  messageLine.textContent = text;
  messageLine.classList.toggle('error', isError);
  if (isError) document.body.dataset.lastError = text;
  window.clearTimeout(messageTimer);
  if (text !== '') messageTimer = window.setTimeout(() => say(''), isError ? problemMs : messageMs);
}

// A tiny module with one SIMD instruction: validates only where
// WebAssembly SIMD is there.
const simdProbe = new Uint8Array([
  0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 10, 1, 8, 0, 65, 0, 253, 15, 253, 98, 11,
]);

function missingFeature(): string | null {
  if (location.protocol === 'file:') {
    return 'This page cannot run from a file: start it with scripts/web --serve and open the address it prints.';
  }
  if (typeof WebAssembly !== 'object') return 'This browser has no WebAssembly; Glimmerdot needs it.';
  if (!WebAssembly.validate(simdProbe)) {
    return 'This browser has WebAssembly without SIMD (128-bit vectors); Glimmerdot needs it. Try a current Chrome, Firefox or Safari.';
  }
  if (typeof OffscreenCanvas !== 'function' || !('transferControlToOffscreen' in canvas)) {
    return 'This browser cannot hand a canvas to a worker (OffscreenCanvas); Glimmerdot needs it.';
  }
  return null;
}

const query = new URLSearchParams(location.search);
const problems: string[] = [];
let panel = panelFromAddress(storedPanel(), query, problems);
let page: PageSettings = storedPage();
const playback = new Playback();
const frames = new Frames();
const capture = new Capture(playback.context);
let ready = false;
const clockStart = performance.now();

// The playlist: files in the order given; the demo song is an entry too.
type Entry = { kind: 'file'; file: File } | { kind: 'demo' };
let playlist: Entry[] = [];
let current = -1;
let demoBuffer: AudioBuffer | null = null;
let loading = 0; // counts loads, so a late decode of an old choice is dropped
// The current track for an export: its channels, or the demo song.
let exportSource: ExportSource | null = null;
const exporter = new Exporter();
const addressExport = exportFromAddress(query, problems);

function drawableSize(): { width: number; height: number } {
  const ratio = window.devicePixelRatio || 1;
  let width = Math.max(1, Math.round(window.innerWidth * ratio));
  let height = Math.max(1, Math.round(window.innerHeight * ratio));
  const scale = Math.min(1, page.maxWidth / width, page.maxHeight / height);
  width = Math.max(1, Math.floor(width * scale));
  height = Math.max(1, Math.floor(height * scale));
  return { width, height };
}

// Paused (a track there, its sound stopped) or hidden, nothing new can be
// drawn: a picture is made only when the size or the second heard
// changed, and for a second after a click, while the panel answers it.
const clickRedrawFrames = 60;
let lastDrawn = '';
let redrawFrames = 0;
let ticks = 0;
// The page's data for the tests, written only when it changes (each write
// restyles the page).
function setData(key: string, value: string): void {
  if (document.body.dataset[key] !== value) document.body.dataset[key] = value;
}
function tick(): void {
  // For the tests: the ticks so far (not page data, which would restyle).
  (window as unknown as { glimmerdotTicks: number }).glimmerdotTicks = ++ticks;
  if (ready && !document.hidden) {
    const { width, height } = drawableSize();
    const seconds = playback.heardSeconds(page.latencyOffsetMs);
    const paused = current >= 0 && !playback.playing && !capture.active;
    const drawn = `${width}x${height} ${seconds}`;
    if ((!paused || drawn !== lastDrawn || redrawFrames > 0) &&
        frames.frame(width, height, seconds, performance.now() - clockStart, current < 0 && !capture.active)) {
      lastDrawn = drawn;
      redrawFrames = Math.max(redrawFrames - 1, 0);
    }
    setData('size', `${width}x${height}`);
    setData('heard', seconds.toFixed(3));
    setData('paused', String(paused));
    showPosition(seconds);
  }
  showState();
  requestAnimationFrame(tick);
}

// The time and the seek bar, while the bar is not being dragged.
const seekBar = $<HTMLInputElement>('seek');
const timeLine = $<HTMLSpanElement>('time');
let seeking = false;
function clock(seconds: number): string {
  const s = Math.floor(seconds);
  const hms = s >= 3600 ? [Math.floor(s / 3600), Math.floor(s / 60) % 60, s % 60] : [Math.floor(s / 60), s % 60];
  return hms.map((v, i) => (i === 0 ? String(v) : String(v).padStart(2, '0'))).join(':');
}
function showPosition(seconds: number): void {
  const duration = playback.duration;
  const text = `${clock(seconds)} / ${clock(duration)}`;
  if (timeLine.textContent !== text) timeLine.textContent = text;
  // Written only when they change: each write repaints the bar.
  if (!seeking) {
    if (seekBar.max !== String(duration)) seekBar.max = String(duration);
    if (seekBar.value !== String(seconds)) seekBar.value = String(seconds);
  }
}
seekBar.addEventListener('input', () => {
  seeking = true;
});
seekBar.addEventListener('change', () => {
  seeking = false;
  playback.seek(Number(seekBar.value));
});

async function playEntry(index: number): Promise<void> {
  capture.stop();
  if (index < 0 || index >= playlist.length) {
    playback.stop();
    current = -1;
    titleLine.textContent = '';
    return;
  }
  const ticket = ++loading;
  current = index;
  // The track before stops now: its end, while this one loads, would
  // otherwise start the entry after this one.
  playback.stop();
  const entry = playlist[index];
  if (entry.kind === 'demo') {
    exportSource = { kind: 'demo' };
    frames.post({ kind: 'demo' });
    startAddressExport();
    return; // plays when the worker sends the samples
  }
  const file = entry.file;
  // Until the sound starts: what is being read (a long file's length is
  // found first, a short one is decoded whole).
  loadingLine.textContent = `Loading ${file.name} ...`;
  document.body.dataset.loading = file.name;
  const loaded = () => {
    delete document.body.dataset.loading;
    loadingLine.textContent = '';
  };
  let streamed: StreamedFile | null = null;
  try {
    streamed = await openStreamed(file, streamFromSamples);
  } catch (error) {
    if (ticket !== loading) return;
    loaded();
    const next = index + 1 < playlist.length ? ' Skipped; playing the next one.' : ' Skipped.';
    const last = index + 1 >= playlist.length;
    const after = addressExport !== null && last ? ' No video was made.' : next;
    say(`${file.name}: ${error instanceof TooLongError ? error.message : String(error)}.${after}`, true);
    document.body.dataset.skipped = file.name;
    if (addressExport !== null && last) document.body.dataset.exportState = 'failed';
    if (index + 1 < playlist.length) void playEntry(index + 1);
    return;
  }
  if (ticket !== loading) {
    streamed?.input.dispose();
    return;
  }
  if (streamed !== null) {
    const [names, positiveScale] = await Promise.all([namesOf(file), playback.decoderPositiveScale()]);
    if (ticket !== loading) {
      streamed.input.dispose();
      return;
    }
    exportSource = { kind: 'stream', file, names, positiveScale };
    frames.post({ kind: 'stream', frames: streamed.frames, channels: streamed.channels, rate: streamed.rate, names });
    document.body.dataset.posted = file.name;
    startAddressExport();
    playback.playStream(streamed, (piece) =>
      frames.post({ kind: 'piece', start: piece.start, channels: piece.channels, last: piece.last, positiveScale }, piece.channels.map((c) => c.buffer)));
    loaded();
    soundHint();
    return;
  }
  try {
    // Decoded at the file's own rate with every channel: the module
    // converts them to 44.1 kHz stereo as render does.
    const [buffer, names, positiveScale] = await Promise.all([
      Promise.all([file.arrayBuffer(), fileRate(file)]).then(([data, rate]) => playback.decode(data, rate)),
      namesOf(file),
      playback.decoderPositiveScale(),
    ]);
    if (ticket !== loading) return;
    const channels = Array.from({ length: buffer.numberOfChannels }, (_, c) => buffer.getChannelData(c).slice());
    exportSource = { kind: 'file', channels, rate: buffer.sampleRate, names, positiveScale };
    frames.post({ kind: 'track', channels, rate: buffer.sampleRate, names, positiveScale });
    document.body.dataset.posted = file.name;
    startAddressExport();
    playback.play(buffer);
    loaded();
    soundHint();
  } catch {
    if (ticket !== loading) return;
    loaded();
    if (addressExport !== null && index + 1 >= playlist.length) {
      say(`${file.name}: the browser cannot decode this file; no video was made.`, true);
      document.body.dataset.exportState = 'failed';
      document.body.dataset.skipped = file.name;
      return;
    }
    const next = index + 1 < playlist.length ? ' Skipped; playing the next one.' : ' Skipped.';
    say(`${file.name}: the browser cannot decode this file.${next}`, true);
    document.body.dataset.skipped = file.name;
    void playEntry(index + 1);
  }
}

// Browsers start sound only after the user has done something on the page.
const soundHintText = 'Click or press a key to start the sound.';
playback.context.addEventListener('statechange', () => {
  if (playback.context.state === 'running' && messageLine.textContent === soundHintText) say('');
});
function soundHint(): void {
  window.setTimeout(() => {
    if (playback.waitingForGesture) say(soundHintText);
  }, 500);
}

function setPlaylist(entries: Entry[]): void {
  playlist = entries;
  void playEntry(0);
}

// The playlist in the bar: one button per entry, the current one marked.
const playlistView = $<HTMLOListElement>('playlist');
let shownPlaylist: Entry[] = [];
let shownCurrent = -2;
function showPlaylist(): void {
  if (shownPlaylist === playlist && shownCurrent === current) return;
  if (shownPlaylist !== playlist) {
    shownPlaylist = playlist;
    playlistView.replaceChildren(...playlist.map((entry, i) => {
      const item = document.createElement('li');
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = entry.kind === 'demo' ? 'Demo song' : entry.file.name;
      button.addEventListener('click', () => void playEntry(i));
      item.append(button);
      return item;
    }));
    playlistView.hidden = playlist.length < 2;
  }
  shownCurrent = current;
  playlistView.querySelectorAll('button').forEach((button, i) => {
    if (i === current) button.setAttribute('aria-current', 'true');
    else button.removeAttribute('aria-current');
  });
}

function onWorker(message: FromWorker): void {
  switch (message.kind) {
    case 'ready':
      ready = true;
      document.body.dataset.state = 'ready';
      if (problems.length > 0) say(problems.join('; '), true);
      if (query.has('demo')) setPlaylist([{ kind: 'demo' }]);
      else if (addressExport !== null && playlist.length === 0 && problems.length === 0) {
        say('Open or drop a music file to make the video of it (or add &demo to the address for the demo song).');
      }
      break;
    case 'failed':
      say(`The visualizer stopped: ${message.reason}`, true);
      document.body.dataset.state = 'failed';
      break;
    case 'demo':
      demoBuffer = playback.bufferFromSamples(message.samples);
      if (current >= 0 && playlist[current].kind === 'demo') {
        playback.play(demoBuffer);
        soundHint();
      }
      break;
    case 'track':
      titleLine.textContent = message.display;
      document.body.dataset.track = message.display;
      document.body.dataset.state = 'playing';
      break;
    case 'settings':
      panel = message.settings;
      // Kept for later visits: only what the listener's click changed (not
      // the address's settings, nor what the plug-in changed by itself).
      if (message.previous !== undefined) {
        const changed = (message.previous ^ message.settings) >>> 0;
        storePanel(((storedPanel() & ~changed) | (message.settings & changed)) >>> 0);
      }
      document.body.dataset.panel = String(panel);
      break;
    case 'frame':
      panelOpen = message.panelOpen;
      document.body.dataset.panelOpen = String(panelOpen);
      document.body.dataset.frames = String(frames.frameCount);
      // What the last picture was made from: the second and its loudest sample.
      document.body.dataset.drawn = `${message.seconds.toFixed(3)} ${message.level}`;
      break;
  }
}

playback.onEnded = () => {
  void playEntry(current + 1 < playlist.length ? current + 1 : -1);
};

// --- Clicks: a single click goes to the plug-in once the double-click
// time has passed; a double click toggles fullscreen only.
let heldClick: number | null = null;
canvas.addEventListener('click', (event) => {
  // The click that lets the sound start is for that only.
  if (playback.waitingForGesture) {
    void playback.context.resume();
    return;
  }
  if (heldClick !== null) {
    clearTimeout(heldClick);
    heldClick = null;
    return;
  }
  const { width, height } = drawableSize();
  const rect = canvas.getBoundingClientRect();
  const x = Math.floor(((event.clientX - rect.left) * width) / Math.max(rect.width, 1));
  const y = Math.floor(((event.clientY - rect.top) * height) / Math.max(rect.height, 1));
  heldClick = window.setTimeout(() => {
    heldClick = null;
    frames.post({ kind: 'click', x, y });
    redrawFrames = clickRedrawFrames;
  }, doubleClickMs);
});
canvas.addEventListener('dblclick', () => toggleFullscreen());

// The panel by keys: a click on its top row opens a closed panel and
// closes an open one (a click off its rows).
let panelOpen = false;
function clickTopRow(): void {
  const { width, height } = drawableSize();
  frames.post({ kind: 'click', x: Math.floor(width / 2), y: Math.floor(height / 24) });
  redrawFrames = clickRedrawFrames;
}

function toggleFullscreen(): void {
  if (document.fullscreenElement) void document.exitFullscreen();
  else void document.documentElement.requestFullscreen().catch(() => say('Fullscreen was refused.', true));
}

// --- Keys as in glimmerdot play.
window.addEventListener('keydown', (event) => {
  if (event.target instanceof HTMLInputElement || event.target instanceof HTMLSelectElement) return;
  // The browser's own shortcuts stay the browser's.
  if (event.ctrlKey || event.altKey || event.metaKey) return;
  // Space and Enter on a focused button press it.
  if ((event.key === ' ' || event.key === 'Enter') && event.target instanceof HTMLButtonElement) return;
  // The export dialog has its own keys (Space on a button, Esc to close).
  if (document.querySelector('dialog[open]') !== null) return;
  if (playback.waitingForGesture) void playback.context.resume();
  switch (event.key) {
    case ' ':
      togglePlay();
      break;
    case 'ArrowLeft':
      playback.seek(playback.heardSeconds(0) - seekStepSeconds);
      break;
    case 'ArrowRight':
      playback.seek(playback.heardSeconds(0) + seekStepSeconds);
      break;
    case 'n':
    case 'N':
      if (current + 1 < playlist.length) void playEntry(current + 1);
      break;
    case 'p':
    case 'P':
      if (current > 0) void playEntry(current - 1);
      break;
    case 'm':
    case 'M':
      playback.toggleMute();
      break;
    case 'f':
    case 'F':
      toggleFullscreen();
      break;
    case 'o':
    case 'O':
      clickTopRow();
      break;
    case 'Escape':
      if (panelOpen) clickTopRow();
      else if (document.fullscreenElement) void document.exitFullscreen();
      else return;
      break;
    default:
      return;
  }
  event.preventDefault();
});

// --- The bar: shown on the first visit and on any input (a tap, a mouse
// move, a key), faded after a few seconds without one; the buttons say
// whether the sound plays and is muted.
const controlsShownMs = 4000;
let controlsTimer = 0;
function showControls(): void {
  document.body.classList.add('controls');
  window.clearTimeout(controlsTimer);
  controlsTimer = window.setTimeout(() => document.body.classList.remove('controls'), controlsShownMs);
}
for (const type of ['pointermove', 'pointerdown', 'keydown', 'touchstart']) window.addEventListener(type, showControls, { passive: true });
showControls();
const playButton = $<HTMLButtonElement>('play-pause');
const muteButton = $<HTMLButtonElement>('mute');
function showState(): void {
  const paused = !playback.playing;
  const text = paused ? 'Play' : 'Pause';
  if (playButton.textContent !== text) {
    playButton.textContent = text;
    playButton.setAttribute('aria-pressed', String(paused));
  }
  const muteText = playback.muted ? 'Unmute' : 'Mute';
  if (muteButton.textContent !== muteText) {
    muteButton.textContent = muteText;
    muteButton.setAttribute('aria-pressed', String(playback.muted));
  }
  const hint = $<HTMLParagraphElement>('hint');
  const noHint = current >= 0 || capture.active;
  if (hint.hidden !== noHint) hint.hidden = noHint;
  showPlaylist();
}
function togglePlay(): void {
  if (playback.playing) playback.pause();
  else playback.resume();
}
playButton.addEventListener('click', togglePlay);
muteButton.addEventListener('click', () => playback.toggleMute());
$<HTMLButtonElement>('open').addEventListener('click', () => fileInput.click());

// --- Files: the picker and drag and drop.
fileInput.addEventListener('change', () => {
  const files = Array.from(fileInput.files ?? []);
  if (files.length > 0) setPlaylist(files.map((file) => ({ kind: 'file', file })));
  fileInput.value = '';
});
window.addEventListener('dragover', (event) => event.preventDefault());
window.addEventListener('drop', (event) => {
  event.preventDefault();
  const files = Array.from(event.dataTransfer?.files ?? []);
  if (files.length > 0) setPlaylist(files.map((file) => ({ kind: 'file', file })));
});
$<HTMLButtonElement>('demo').addEventListener('click', () => setPlaylist([{ kind: 'demo' }]));

// --- Live input: the picture follows what comes in; the file stops.
async function startLive(kind: LiveKind): Promise<void> {
  try {
    await capture.start(
      kind,
      (left, right) => frames.post({ kind: 'samples', left, right }, [left.buffer, right.buffer]),
      () => say('The live input ended.'),
    );
  } catch (error) {
    say(error instanceof Error ? error.message : String(error), true);
    return;
  }
  ++loading;
  playback.stop();
  playlist = [];
  current = -1;
  frames.post({ kind: 'live', display: kind === 'microphone' ? 'Microphone' : 'Tab or screen sound', clockMs: performance.now() - clockStart });
  say('');
}
$<HTMLButtonElement>('microphone').addEventListener('click', () => void startLive('microphone'));
$<HTMLButtonElement>('tab-sound').addEventListener('click', () => void startLive('screen'));
$<HTMLButtonElement>('fullscreen').addEventListener('click', () => toggleFullscreen());
$<HTMLButtonElement>('options').addEventListener('click', () => clickTopRow());

// --- The page's settings: the size cap and the latency offset.
const sizeSelect = $<HTMLSelectElement>('max-size');
const latencyInput = $<HTMLInputElement>('latency');
sizeSelect.value = `${page.maxWidth}x${page.maxHeight}`;
if (sizeSelect.value === '') sizeSelect.value = '1920x1080';
latencyInput.value = String(page.latencyOffsetMs);
sizeSelect.addEventListener('change', () => {
  const [w, h] = sizeSelect.value.split('x').map(Number);
  page = { ...page, maxWidth: Math.min(w, largestSize.width), maxHeight: Math.min(h, largestSize.height) };
  storePage(page);
});
latencyInput.addEventListener('change', () => {
  storePage({ ...page, latencyOffsetMs: Number(latencyInput.value) || 0 });
  // The value as kept (within 0 .. 2000 ms) is the one applied and shown.
  page = { ...page, latencyOffsetMs: checkedPage({ ...page, latencyOffsetMs: Number(latencyInput.value) || 0 }).latencyOffsetMs };
  latencyInput.value = String(page.latencyOffsetMs);
});

// --- Making a video.
const dialog = $<HTMLDialogElement>('export-dialog');
const progressBar = $<HTMLProgressElement>('export-progress');
const exportStatus = $<HTMLParagraphElement>('export-status');
const cancelButton = $<HTMLButtonElement>('export-cancel');
const startButton = $<HTMLButtonElement>('export-start-button');
const formatSelect = $<HTMLSelectElement>('export-format');
const exportView = {
  progress(done: number, total: number, secondsLeft: number | null) {
    progressBar.hidden = false;
    progressBar.max = total;
    progressBar.value = done;
    const left = secondsLeft === null ? '' : `, about ${Math.ceil(secondsLeft)} s left`;
    exportStatus.textContent = `${done} of ${total} frames${left}`;
    document.body.dataset.exportDone = String(done);
  },
  finished(text: string, isError: boolean) {
    exportStatus.textContent = text;
    progressBar.hidden = true;
    cancelButton.disabled = true;
    startButton.disabled = false;
    document.body.dataset.exportState = isError ? 'failed' : 'saved';
    document.body.dataset.exportMessage = text;
    if (!dialog.open) say(text, isError);
  },
};

function runExport(request: ExportRequest): void {
  startButton.disabled = true;
  cancelButton.disabled = false;
  exportStatus.textContent = 'Starting ...';
  document.body.dataset.exportState = 'running';
  exporter.start(request, exportView, () => {});
}

let addressExportStarted = false;
function startAddressExport(): void {
  if (addressExport === null || addressExportStarted || exportSource === null) return;
  addressExportStarted = true;
  // frame-hashes: the frames' hashes before encoding go to the page's data
  // (for the tests); export-timing: where the time went (the benchmarks).
  runExport({ ...addressExport, source: exportSource, panel, fileHandle: null, frameHashes: query.has('frame-hashes'), timing: query.has('export-timing') });
}

$<HTMLButtonElement>('make-video').addEventListener('click', () => {
  $<HTMLParagraphElement>('export-what').textContent =
    exportSource === null ? 'Play a file or the demo song first.' : `Of ${titleLine.textContent || 'the current track'}, with the panel's settings.`;
  const canPick = 'showSaveFilePicker' in window;
  $<HTMLLabelElement>('export-to-file-row').hidden = !canPick;
  $<HTMLParagraphElement>('export-note').textContent =
    `The video is made in this browser, faster than real time where the machine allows. ${canPick ? 'Unless it goes into a file you choose, it' : 'It'} is kept in memory until it is downloaded (at most ${memoryLimitBytes / 2 ** 20} MiB).`;
  startButton.disabled = exportSource === null || exporter.running;
  void checkMp4();
  dialog.showModal();
});
startButton.addEventListener('click', () => void startFromDialog());
async function startFromDialog(): Promise<void> {
  if (exportSource === null) return;
  const sizeText = $<HTMLSelectElement>('export-size').value;
  const windowSize = drawableSize();
  const size = sizeText === 'window' ? parseSize(`${windowSize.width & ~1}x${windowSize.height & ~1}`) : parseSize(sizeText);
  if (size === null) {
    exportStatus.textContent = 'The window is too small or too large for a video (16x16 to 3840x2160).';
    return;
  }
  const start = Number($<HTMLInputElement>('export-start').value) || 0;
  const durationText = $<HTMLInputElement>('export-duration').value;
  if (durationText !== '' && !(Number(durationText) > 0)) {
    exportStatus.textContent = 'The duration must be above 0 s (or empty: to the end).';
    return;
  }
  const format = formatSelect.value as VideoFormat;
  let fileHandle: FileSystemFileHandle | null = null;
  try {
    const title = (titleLine.textContent || 'glimmerdot').replace(' / ', ' - ').replace(/[\\/:*?"<>|]+/g, ' ');
    if ($<HTMLInputElement>('export-to-file').checked) fileHandle = await pickVideoFile(`${title}.${format}`, format);
  } catch {
    exportStatus.textContent = 'No file was chosen; nothing was made.';
    return;
  }
  runExport({
    source: exportSource,
    ...size,
    fps: Number($<HTMLSelectElement>('export-fps').value),
    start: Math.max(start, 0),
    duration: durationText === '' ? null : Number(durationText),
    panel,
    format,
    fileHandle,
    frameHashes: false,
    timing: false,
  });
}
cancelButton.addEventListener('click', () => {
  if (exporter.cancel()) exportView.finished('Cancelled; nothing was saved.', false);
  document.body.dataset.exportState = 'cancelled';
});

// H.264 is offered only where the browser can encode it.
async function checkMp4(): Promise<void> {
  const option = formatSelect.querySelector<HTMLOptionElement>('option[value="mp4"]');
  if (option === null) return;
  let supported = false;
  try {
    supported = typeof VideoEncoder === 'function' &&
      (await VideoEncoder.isConfigSupported({ codec: 'avc1.640028', width: 1920, height: 1080 })).supported === true;
  } catch {
    supported = false;
  }
  let aac = false;
  try {
    aac = typeof AudioEncoder === 'function' &&
      (await AudioEncoder.isConfigSupported({ codec: 'mp4a.40.2', sampleRate: 44100, numberOfChannels: 2, bitrate: 160000 })).supported === true;
  } catch {
    aac = false;
  }
  option.disabled = !supported;
  option.textContent = !supported ? 'MP4 (H.264): this browser cannot encode it' : aac ? 'MP4 (H.264 and AAC)' : 'MP4 (H.264 and Opus)';
  if (!supported && formatSelect.value === 'mp4') formatSelect.value = 'webm';
  mp4HasOpus = supported && !aac;
  showFormatNote();
}
// Without AAC the MP4's sound is Opus, which not every player takes.
let mp4HasOpus = false;
function showFormatNote(): void {
  $<HTMLParagraphElement>('export-format-note').textContent = formatSelect.value === 'mp4' && mp4HasOpus
    ? 'This browser cannot encode AAC, so the MP4 has Opus sound: VLC, mpv, Chrome, Firefox and Android play it; Apple\'s players (QuickTime, iOS) and many video editors do not. glimmerdot render makes MP4s with AAC.'
    : '';
}
formatSelect.addEventListener('change', showFormatNote);
(window as unknown as { glimmerdotCancelExport: () => void }).glimmerdotCancelExport = () => cancelButton.click();

// For the benchmark and the tests: the frame times so far.
(window as unknown as { glimmerdotStats: () => object }).glimmerdotStats = () => ({
  frames: frames.frameCount,
  renderMedianMs: percentile(frames.renderMs, 50),
  renderP99Ms: percentile(frames.renderMs, 99),
  presentMedianMs: percentile(frames.presentMs, 50),
  presentP99Ms: percentile(frames.presentMs, 99),
});

// --- Updates: the service worker says which build is the newest; when it
// is not this page's, a quiet line offers the reload. A tab kept open
// asks for a new build every hour.
const updateCheckMs = 3600 * 1000;
function watchForUpdates(): void {
  const workers = navigator.serviceWorker;
  let own = pageVersion;
  workers.addEventListener('message', (event: MessageEvent<{ kind?: string; latest?: string }>) => {
    if (event.data?.kind !== 'version' || typeof event.data.latest !== 'string') return;
    // A page from the network takes the first build it is told of as its own.
    if (own === '') own = event.data.latest;
    document.body.dataset.latestVersion = event.data.latest;
    $<HTMLDivElement>('update').hidden = event.data.latest === own;
  });
  const ask = () => workers.controller?.postMessage({ kind: 'version' });
  workers.addEventListener('controllerchange', ask);
  workers
    .register('sw.js')
    .then((registration) => {
      ask();
      window.setInterval(() => void registration.update().catch(() => {}), updateCheckMs);
    })
    .catch(() => {
      // Without it the page still works, only not offline.
    });
}
$<HTMLButtonElement>('reload').addEventListener('click', () => location.reload());
document.body.dataset.version = pageVersion;

const missing = missingFeature();
if (missing !== null) {
  say(missing, true);
  document.body.dataset.state = 'unsupported';
} else {
  frames.onMessage = onWorker;
  const { width, height } = drawableSize();
  frames.start(canvas, panel, width, height);
  requestAnimationFrame(tick);
  if ('serviceWorker' in navigator) watchForUpdates();
}
