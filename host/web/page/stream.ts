// Long files, streamed: demuxed and decoded a piece at a time (mediabunny
// over the file, WebCodecs' AudioDecoder), so neither the page, the frame
// worker nor the export holds a mix of hours whole. The browser decodes
// shorter files whole, as before (decodeAudioData).
import { ALL_FORMATS, AudioSampleSink, BlobSource, Input, type AudioSample, type InputAudioTrack } from 'mediabunny';

export const trackRate = 44100;
// Files at least this long are streamed (a whole decode of ten minutes
// holds about 200 MiB of floats for each copy).
export const streamFromSeconds = 10 * 60;
// About a quarter of a second per piece.
const pieceFrames = 11025;

export interface StreamedFile {
  input: Input;
  track: InputAudioTrack;
  seconds: number;
  frames: number; // at 44.1 kHz
}

export interface Piece {
  start: number; // the track's sample frame of left[0]
  left: Float32Array<ArrayBuffer>;
  right: Float32Array<ArrayBuffer>;
}

// A whole decode holds the track several times over (the browser's
// buffer, the page's and the module's copies): longer files that cannot be
// streamed are refused with the reason instead of taking the tab down.
export const wholeDecodeLimitSeconds = 30 * 60;

// A file too long to decode whole that cannot be streamed either.
export class TooLongError extends Error {}

// The file as a streamed track when it is at least `minSeconds` long and
// its sound is in a container and codec this browser reads (WebCodecs);
// null otherwise (then the browser's whole decode is tried). Throws
// TooLongError for a file past wholeDecodeLimitSeconds that cannot be
// streamed.
export async function openStreamed(file: Blob, minSeconds: number): Promise<StreamedFile | null> {
  let input: Input | null = null;
  try {
    input = new Input({ source: new BlobSource(file), formats: ALL_FORMATS });
    const track = await input.getPrimaryAudioTrack();
    if (track === null) {
      input.dispose();
      return null;
    }
    const streamable = await track.canDecode();
    const seconds = await track.computeDuration();
    if (!streamable && seconds > wholeDecodeLimitSeconds) {
      const minutes = Math.round(seconds / 60);
      throw new TooLongError(`it lasts ${minutes} minutes in a codec this browser decodes only whole, and the page cannot hold one this long whole (at most ${wholeDecodeLimitSeconds / 60} minutes); glimmerdot play and render take it`);
    }
    if (!streamable || !(seconds >= minSeconds)) {
      input.dispose();
      return null;
    }
    return { input, track, seconds, frames: Math.round(seconds * trackRate) };
  } catch (error) {
    input?.dispose();
    if (error instanceof TooLongError) throw error;
    return null;
  }
}

// The track's sound in pieces from sample frame `from` on, numbered on
// from there (the decoder's first sample lies at or before `from`).
export async function* pieces(streamed: StreamedFile, from: number): AsyncGenerator<Piece> {
  const rate = streamed.track.sampleRate;
  if (rate === trackRate) {
    yield* sourcePieces(streamed, from, trackRate);
    return;
  }
  // Another rate: each piece through the browser's resampler (an offline
  // audio context, which the workers do not have). The pieces are cut where
  // both rates' sample grids meet (every 160 samples of 48 kHz are 147 of
  // 44.1 kHz), and each one's input starts a whole number of such steps
  // before its first output, with the samples before it as the filter's
  // history: then every piece starts on a whole source sample and the
  // pieces join without a seam.
  if (typeof OfflineAudioContext !== 'function') throw new Error(`the sound is at ${rate / 1000} kHz and cannot be resampled here`);
  const common = gcd(rate, trackRate);
  const sourceStep = rate / common;
  const outStep = trackRate / common;
  const history = sourceStep * Math.ceil(resampleHistoryFrames / sourceStep);
  const lookahead = sourceStep * Math.ceil(resampleLookaheadFrames / sourceStep);
  let outAt = Math.floor(from / outStep) * outStep;
  let tail: Piece | null = null; // the source samples before the piece, as far as kept
  for await (const piece of sourcePieces(streamed, (outAt / outStep) * sourceStep, rate)) {
    const end = piece.start + piece.left.length;
    const outEnd = Math.floor((end - lookahead) / sourceStep) * outStep;
    const count = outEnd - outAt;
    const input: Piece = tail === null ? piece : joined(tail, piece);
    if (count > 0) {
      const sourceAt = (outAt / outStep) * sourceStep;
      const begin = Math.max(sourceAt - history, input.start);
      const skipped = ((sourceAt - begin) / sourceStep) * outStep;
      const buffer = new AudioBuffer({ numberOfChannels: 2, length: end - begin, sampleRate: rate });
      buffer.copyToChannel(input.left.subarray(begin - input.start), 0);
      buffer.copyToChannel(input.right.subarray(begin - input.start), 1);
      const context = new OfflineAudioContext(2, skipped + count, trackRate);
      const source = context.createBufferSource();
      source.buffer = buffer;
      source.connect(context.destination);
      source.start(0);
      const output = await context.startRendering();
      yield { start: outAt, left: output.getChannelData(0).slice(skipped), right: output.getChannelData(1).slice(skipped) };
      outAt = outEnd;
    }
    const keep = Math.min(history + lookahead + 2 * sourceStep, input.left.length);
    tail = { start: end - keep, left: input.left.slice(-keep), right: input.right.slice(-keep) };
  }
}

function gcd(a: number, b: number): number {
  return b === 0 ? a : gcd(b, a % b);
}

function joined(a: Piece, b: Piece): Piece {
  const left = new Float32Array(a.left.length + b.left.length);
  const right = new Float32Array(left.length);
  left.set(a.left);
  left.set(b.left, a.left.length);
  right.set(a.right);
  right.set(b.right, a.right.length);
  return { start: a.start, left, right };
}

// The source samples kept before each piece for the resampler's filter,
// and those it needs after the last output sample of a piece.
const resampleHistoryFrames = 256;
const resampleLookaheadFrames = 32;

// The sound at the source's own rate, in pieces numbered in its samples.
async function* sourcePieces(streamed: StreamedFile, from: number, rate: number): AsyncGenerator<Piece> {
  const sink = new AudioSampleSink(streamed.track);
  let at = from;
  let left = new Float32Array(pieceFrames);
  let right = new Float32Array(pieceFrames);
  let filled = 0;
  let first = true;
  for await (const sample of sink.samples(from / rate)) {
    try {
      let offset = 0;
      if (first) {
        first = false;
        offset = Math.min(Math.max(from - Math.round(sample.timestamp * rate), 0), sample.numberOfFrames);
      }
      while (offset < sample.numberOfFrames) {
        const count = Math.min(sample.numberOfFrames - offset, pieceFrames - filled);
        copyChannels(sample, offset, count, left.subarray(filled, filled + count), right.subarray(filled, filled + count));
        offset += count;
        filled += count;
        if (filled === pieceFrames) {
          yield { start: at, left, right };
          at += filled;
          left = new Float32Array(pieceFrames);
          right = new Float32Array(pieceFrames);
          filled = 0;
        }
      }
    } finally {
      sample.close();
    }
  }
  if (filled > 0) yield { start: at, left: left.slice(0, filled), right: right.slice(0, filled) };
}

// Front left and right; a mono file's one channel on both.
function copyChannels(sample: AudioSample, frameOffset: number, frameCount: number, left: Float32Array, right: Float32Array): void {
  sample.copyTo(left, { planeIndex: 0, format: 'f32-planar', frameOffset, frameCount });
  sample.copyTo(right, { planeIndex: sample.numberOfChannels > 1 ? 1 : 0, format: 'f32-planar', frameOffset, frameCount });
}
