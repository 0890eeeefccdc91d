// The export worker: makes the music video offline, as fast as the
// machine allows, with a module instance of its own (so the live picture
// is not disturbed). Frames are cut on render's grid, the settings are
// applied by render's pre-roll, and frames and packets stream through
// WebCodecs (by way of mediabunny) into the muxer and out in chunks, so
// memory holds the file being written, not its frames.
import {
  AudioSample,
  AudioSampleSource,
  Mp4OutputFormat,
  Output,
  Quality,
  StreamTarget,
  VideoSample,
  VideoSampleSource,
  WebMOutputFormat,
  canEncodeAudio,
  canEncodeVideo,
  type StreamTargetChunk,
} from 'mediabunny';
import { BlockFile } from './block-file';
import { displayOf, loadModule, loadTrack, prepareTitles, putPiece, readString, writeText, type GlimmerdotModule } from './module';
import { openStreamed, pieces, prerolledFrom, type Piece, type StreamedFile } from './stream';
import type { ExportJob, FromExport } from './protocol';

const trackRate = 44100;
const renderColour: VideoColorSpaceInit = { primaries: 'bt709', transfer: 'bt709', matrix: 'bt709', fullRange: false };
const audioStepSeconds = 1;
// The samples a frame's audio takes from its first one on (the spectrum's window).
const frameWindow = 512;

interface WorkerScope {
  postMessage(message: FromExport): void;
  onmessage: ((event: MessageEvent<ExportJob>) => void) | null;
}
const scope = self as unknown as WorkerScope;


export function fileNameFor(title: string, format: string): string {
  const safe = title
    .replace(/[\\/:*?"<>|\x00-\x1f]+/g, ' ')
    .replace(/\s+/g, ' ')
    .trim()
    .replace(/^\.+/, '')
    .slice(0, 120);
  return `${safe === '' ? 'glimmerdot' : safe}.${format}`;
}

// The track in the module, converted there as render converts it: its
// samples as planar floats for the sound, or for a long file its pieces,
// decoded as the frames need them (their converted samples are the sound).
interface Sound {
  planar: [Float32Array, Float32Array] | null;
  streamed: StreamedFile | null;
  frames: number;
  display: string;
  positiveScale: number;
}
async function loadSource(m: GlimmerdotModule, job: ExportJob): Promise<Sound> {
  if (job.source.kind === 'stream') {
    const { file, names, positiveScale } = job.source;
    const streamed = await openStreamed(file, 0);
    if (streamed === null) throw new Error(`${file.name}: this browser cannot read the file again`);
    if (m._gdStreamTrack(streamed.frames, streamed.channels, streamed.rate, writeText(m, displayOf(m, names))) !== 1) {
      throw new Error(`${file.name}: its sound (${streamed.channels} channels at ${streamed.rate} Hz) cannot be converted`);
    }
    return { planar: null, streamed, frames: streamed.frames, display: readString(m, m._gdTrackDisplay()), positiveScale };
  }
  let frames: number;
  if (job.source.kind === 'demo') {
    frames = m._gdLoadDemo();
  } else {
    const { channels, rate, names, positiveScale } = job.source;
    frames = loadTrack(m, channels, rate, displayOf(m, names), positiveScale);
    if (frames < 0) throw new Error(`its sound (${channels.length} channels at ${rate} Hz) cannot be converted`);
  }
  // The sound as the module holds it: 44.1 kHz stereo, as render encodes it.
  const start = m._gdTrackSamples() >> 1;
  const left = new Float32Array(frames);
  const right = new Float32Array(frames);
  for (let i = 0; i < frames; i++) {
    left[i] = m.HEAP16[start + 2 * i] / 32768;
    right[i] = m.HEAP16[start + 2 * i + 1] / 32768;
  }
  return { planar: [left, right], streamed: null, frames, display: readString(m, m._gdTrackDisplay()), positiveScale: 0 };
}

// Where the export's time goes, in ms, for ?export-timing: the plug-in's
// frames, the hand-over to the encoder, the waits for the encoder (its
// queue full) and the writer, the sound, the muxer's output, the end.
const times: Record<string, number> = {};
function timed<T>(key: string, work: () => T): T {
  const t0 = performance.now();
  const result = work();
  times[key] = (times[key] ?? 0) + performance.now() - t0;
  return result;
}
async function timedAsync<T>(key: string, work: () => Promise<T>): Promise<T> {
  const t0 = performance.now();
  const result = await work();
  times[key] = (times[key] ?? 0) + performance.now() - t0;
  return result;
}

// 32-bit FNV-1a over the 0x00RRGGBB words, as hex.
function hashPixels(words: Uint32Array): string {
  let h = 0x811c9dc5;
  for (let i = 0; i < words.length; i++) {
    h ^= words[i] & 0xffffff;
    h = Math.imul(h, 0x01000193) >>> 0;
  }
  return h.toString(16).padStart(8, '0');
}

// VP9 at a constant quantizer and H.264 at a bit rate, each chosen to keep
// its pictures as close to render's frames as render's own videos (the
// demo at 720p, 30 s: SSIM 0.976 for VP9, render's WebM 0.974; 0.981 for
// H.264, render's MP4 0.974): the picture's fine particles and text need
// several times the usual rate. The quantizer is 88 of VP9's 255 (22 of
// the 63 of Chromium before version 145), given as a quality on
// mediabunny's scale so that either scale gets it. (A quality level alone,
// such as QUALITY_HIGH, is a quantizer too, 112 of 255; a bit rate
// instead, in realtime mode, comes out a fifth to a third below what was
// asked.)
const vp9Quality = new Quality({ quality: 0.9375 });
const avcBitsPerPixel = 0.6;
function videoQuality(job: ExportJob, codec: 'vp9' | 'avc'): number | Quality {
  return codec === 'vp9' ? vp9Quality : Math.round(job.width * job.height * job.fps * avcBitsPerPixel);
}

async function chooseCodecs(job: ExportJob): Promise<{ video: 'vp9' | 'avc'; audio: 'opus' | 'aac' }> {
  if (job.format === 'webm') {
    if (!(await canEncodeVideo('vp9', { width: job.width, height: job.height }))) {
      throw new Error(`this browser cannot encode VP9 video at ${job.width}x${job.height}`);
    }
    if (!(await canEncodeAudio('opus'))) throw new Error('this browser cannot encode Opus sound');
    return { video: 'vp9', audio: 'opus' };
  }
  if (!(await canEncodeVideo('avc', { width: job.width, height: job.height }))) {
    throw new Error(`this browser cannot encode H.264 video at ${job.width}x${job.height}; make a WebM video instead`);
  }
  if (await canEncodeAudio('aac')) return { video: 'avc', audio: 'aac' };
  if (await canEncodeAudio('opus')) return { video: 'avc', audio: 'opus' };
  throw new Error('this browser can encode neither AAC nor Opus sound');
}

async function run(job: ExportJob): Promise<void> {
  const began = performance.now();
  for (const key of Object.keys(times)) delete times[key];
  const codecs = await chooseCodecs(job);
  const m = await loadModule();
  if (m._gdStart() !== 1) throw new Error('the module has no descriptor');
  if (job.source.kind === 'file' || job.source.kind === 'stream') await prepareTitles(m, job.source.names);
  const sound = await loadSource(m, job);
  const { planar, display } = sound;
  if (m._gdExportBegin(job.start) !== 1) {
    // As render says it (a start exactly at the end, or past it).
    throw new Error(readString(m, m._gdExportStartProblem(job.start)));
  }
  // The frames render makes of the range (its frame grid, in the module).
  const total = m._gdExportFrames(job.start, job.duration ?? -1, job.fps);
  m._gdApplySettings(job.panel, job.width, job.height, job.fps);

  // The file in memory in blocks (the muxer goes back to fill in the
  // header's duration and sizes); the limit was said before the start.
  const file = job.fileHandle === null ? new BlockFile(job.memoryLimitBytes) : null;
  const writable: WritableStream<StreamTargetChunk> =
    file !== null
      ? new WritableStream<StreamTargetChunk>({ write: (chunk) => timedAsync('write', () => file.write(chunk.position, chunk.data)) })
      : ((await job.fileHandle!.createWritable()) as unknown as WritableStream<StreamTargetChunk>);
  const output = new Output({
    format: job.format === 'webm' ? new WebMOutputFormat() : new Mp4OutputFormat({ fastStart: 'fragmented' }),
    target: new StreamTarget(writable, { chunked: true, chunkSize: 4 * 2 ** 20 }),
  });
  // The encoder's realtime mode: libvpx's faster speed settings, at the same bit rate.
  const video = new VideoSampleSource({ codec: codecs.video, bitrate: videoQuality(job, codecs.video), keyFrameInterval: 2, latencyMode: 'realtime' });
  const audio = new AudioSampleSource({ codec: codecs.audio, bitrate: 160000 });
  output.addVideoTrack(video, { frameRate: job.fps });
  output.addAudioTrack(audio);
  await output.start();

  // The sound of the rendered frames: render's chunks of each frame put end to end.
  const firstSample = Math.round(job.start * trackRate);
  const lastSample = Math.min(firstSample + m._gdFrameStart(total, job.fps), sound.frames);
  let audioAt = firstSample;
  const addPlanar = async (left: Float32Array, right: Float32Array, at: number) => {
    const data = new Float32Array(left.length * 2);
    data.set(left, 0);
    data.set(right, left.length);
    const s = new AudioSample({ data, format: 'f32-planar', numberOfChannels: 2, sampleRate: trackRate, timestamp: (at - firstSample) / trackRate });
    await audio.add(s);
    s.close();
  };
  // A long file: each piece goes into the module's window, decoded from a
  // second before the start (as render seeks); its converted samples, from
  // the first sample to the last, go to the sound.
  const streamPieces = sound.streamed !== null ? pieces(sound.streamed, prerolledFrom(sound.streamed, job.start)) : null;
  let windowEnd = firstSample;
  const decodeUntil = async (sample: number) => {
    while (streamPieces !== null && windowEnd < sample) {
      const next = await streamPieces.next();
      if (next.done) {
        windowEnd = Infinity;
        break;
      }
      const piece: Piece = next.value;
      const converted = putPiece(m, piece.start, piece.channels, sound.positiveScale, piece.last);
      windowEnd = converted.start + converted.count;
      const from = Math.max(converted.start, firstSample);
      const to = Math.min(windowEnd, lastSample);
      if (to > from) {
        const samples = m._gdPieceSamples() >> 1;
        const left = new Float32Array(to - from);
        const right = new Float32Array(to - from);
        for (let i = 0, k = samples + 2 * (from - converted.start); i < to - from; i++, k += 2) {
          left[i] = m.HEAP16[k] / 32768;
          right[i] = m.HEAP16[k + 1] / 32768;
        }
        await addPlanar(left, right, from);
      }
    }
  };
  const addAudioUntil = async (sample: number) => {
    if (planar === null) return;
    while (audioAt < Math.min(sample, lastSample)) {
      const end = Math.min(audioAt + audioStepSeconds * trackRate, lastSample);
      const data = new Float32Array((end - audioAt) * 2);
      data.set(planar[0].subarray(audioAt, end), 0);
      data.set(planar[1].subarray(audioAt, end), end - audioAt);
      const s = new AudioSample({ data, format: 'f32-planar', numberOfChannels: 2, sampleRate: trackRate, timestamp: (audioAt - firstSample) / trackRate });
      await audio.add(s);
      s.close();
      audioAt = end;
    }
  };

  const hashes: string[] = [];
  const frameBytes = (job.width * job.height * 3) / 2;
  for (let n = 0; n < total; n++) {
    await timedAsync('decode', () => decodeUntil(firstSample + m._gdFrameStart(n, job.fps) + frameWindow));
    const pointer = timed('render', () => m._gdExportFrame(n, job.fps, job.width, job.height));
    if (job.frameHashes) hashes.push(hashPixels(new Uint32Array(m.HEAPU8.buffer, pointer, job.width * job.height)));
    // Straight from the module's memory: the VideoFrame takes its own copy,
    // so the next frame can reuse the buffer while this one waits in the encoder.
    // As render's encoders get it: limited-range BT.709 4:2:0, converted
    // in the module by render's own code, and said so.
    const yuv = timed('convert', () => m._gdExportYuv(job.width, job.height));
    const sample = timed('handOver', () => new VideoSample(new VideoFrame(m.HEAPU8.subarray(yuv, yuv + frameBytes), {
      format: 'I420', codedWidth: job.width, codedHeight: job.height, colorSpace: renderColour,
      timestamp: Math.round((n * 1e6) / job.fps), duration: Math.round(1e6 / job.fps),
    })));
    // Returns at once while fewer than four frames wait in the encoder.
    await timedAsync('encoderWait', () => video.add(sample));
    sample.close();
    await timedAsync('audio', () => addAudioUntil(firstSample + m._gdFrameStart(n + 1, job.fps) + trackRate / 2));
    if (n % 10 === 9 || n === total - 1) scope.postMessage({ kind: 'progress', done: n + 1, total });
  }
  await addAudioUntil(lastSample);
  await decodeUntil(lastSample);
  await streamPieces?.return(undefined);
  if (job.frameHashes) scope.postMessage({ kind: 'hashes', hashes });
  await timedAsync('finalize', () => output.finalize());
  const blobStart = performance.now();
  const type = job.format === 'webm' ? 'video/webm' : 'video/mp4';
  const blob = file !== null ? file.blob(type) : null;
  times.blob = performance.now() - blobStart;
  if (job.timing) scope.postMessage({ kind: 'timing', ms: { ...times, total: performance.now() - began }, frames: total });
  scope.postMessage({
    kind: 'done',
    blob,
    name: job.fileHandle?.name ?? fileNameFor(display.replace(' / ', ' - '), job.format),
    codecs: `${codecs.video} and ${codecs.audio}`,
    bytes: blob?.size ?? (await (await job.fileHandle!.getFile()).size),
  });
}

scope.onmessage = (event: MessageEvent<ExportJob>) => {
  run(event.data).catch((error: unknown) => {
    scope.postMessage({ kind: 'failed', reason: error instanceof Error ? error.message : String(error) });
  });
};
