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
// its sound is 44.1 kHz in a container and codec this browser reads;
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
    const streamable = track.sampleRate === trackRate && (await track.canDecode());
    const seconds = await track.computeDuration();
    if (!streamable && seconds > wholeDecodeLimitSeconds) {
      const minutes = Math.round(seconds / 60);
      throw new TooLongError(`it lasts ${minutes} minutes at ${track.sampleRate / 1000} kHz: the page streams long files at 44.1 kHz only and cannot hold one this long whole (at most ${wholeDecodeLimitSeconds / 60} minutes); glimmerdot play and render take it`);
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
  const sink = new AudioSampleSink(streamed.track);
  let at = from;
  let left = new Float32Array(pieceFrames);
  let right = new Float32Array(pieceFrames);
  let filled = 0;
  let first = true;
  for await (const sample of sink.samples(from / trackRate)) {
    try {
      let offset = 0;
      if (first) {
        first = false;
        offset = Math.min(Math.max(from - Math.round(sample.timestamp * trackRate), 0), sample.numberOfFrames);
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
