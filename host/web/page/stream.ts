// Long files, streamed: demuxed and decoded a piece at a time (mediabunny
// over the file, WebCodecs' AudioDecoder), so neither the page, the frame
// worker nor the export holds a mix of hours whole. The browser decodes
// shorter files whole (decodeAudioData, at the file's own rate). Either
// way the module gets every channel at the file's rate and converts them
// to 44.1 kHz stereo as render does.
import { ALL_FORMATS, AudioSampleSink, BlobSource, Input, type AudioSample, type InputAudioTrack } from 'mediabunny';

export const trackRate = 44100;
// Files that would hold at least this many decoded samples (of all their
// channels) are streamed: a whole decode of ten minutes of stereo holds
// about 200 MiB of floats for each copy.
export const streamFromSamples = 10 * 60 * trackRate * 2;
// About a quarter of a second per piece (at 44.1 kHz).
const pieceSeconds = 0.25;
// How far before the second wanted decoding starts after a seek, as render
// does it: the decoder's state and the resampler's history are then those
// of a decode from the start (WebConvert.h).
export const seekPrerollSeconds = 1;

export interface StreamedFile {
  input: Input;
  track: InputAudioTrack;
  seconds: number;
  frames: number; // at 44.1 kHz
  rate: number; // the file's own
  channels: number;
}

// The decoder's samples as it gives them: every channel, at the file's rate.
export interface Piece {
  start: number; // the file's sample frame of channels[c][0]
  channels: Float32Array<ArrayBuffer>[];
  last: boolean; // the track ends with it
}

// A whole decode holds the track several times over (the browser's
// buffer, the page's and the module's copies): longer files that cannot be
// streamed are refused with the reason instead of taking the tab down.
export const wholeDecodeLimitSeconds = 30 * 60;

// A file too long to decode whole that cannot be streamed either.
export class TooLongError extends Error {}

// The file as a streamed track when its decoded samples would be at least
// `minSamples` (seconds times rate times channels) and its sound is in a
// container and codec this browser reads (WebCodecs); null otherwise (then
// the browser's whole decode is tried). Throws TooLongError for a file past
// wholeDecodeLimitSeconds that cannot be streamed.
export async function openStreamed(file: Blob, minSamples: number): Promise<StreamedFile | null> {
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
    const { sampleRate: rate, numberOfChannels: channels } = track;
    if (!streamable || !(seconds * rate * channels >= minSamples)) {
      input.dispose();
      return null;
    }
    return { input, track, seconds, frames: Math.round(seconds * trackRate), rate, channels };
  } catch (error) {
    input?.dispose();
    if (error instanceof TooLongError) throw error;
    return null;
  }
}

// The file's own sample rate, as its container says it; null when the
// page cannot read the container (then the browser decodes at 44.1 kHz).
export async function fileRate(file: Blob): Promise<number | null> {
  const input = new Input({ source: new BlobSource(file), formats: ALL_FORMATS });
  try {
    const track = await input.getPrimaryAudioTrack();
    return track === null ? null : track.sampleRate;
  } catch {
    return null;
  } finally {
    input.dispose();
  }
}

// The first sample frame to decode for sound from `seconds` on: a second
// before it (seekPrerollSeconds), or the start.
export function prerolledFrom(streamed: StreamedFile, seconds: number): number {
  return Math.max(Math.round((seconds - seekPrerollSeconds) * streamed.rate), 0);
}

// The track's sound in pieces from the file's sample frame `from` on (the
// decoder's first sample lies at or before `from`), every channel at the
// file's rate; the module converts them as render does.
export async function* pieces(streamed: StreamedFile, from: number): AsyncGenerator<Piece> {
  const rate = streamed.rate;
  const pieceFrames = Math.max(Math.round(pieceSeconds * rate), 1);
  const sink = new AudioSampleSink(streamed.track);
  const fresh = () => Array.from({ length: streamed.channels }, () => new Float32Array(pieceFrames));
  let at = from;
  let channels = fresh();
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
        copyChannels(sample, offset, count, channels.map((c) => c.subarray(filled, filled + count)));
        offset += count;
        filled += count;
        if (filled === pieceFrames) {
          yield { start: at, channels, last: false };
          at += filled;
          channels = fresh();
          filled = 0;
        }
      }
    } finally {
      sample.close();
    }
  }
  yield { start: at, channels: channels.map((c) => c.slice(0, filled)), last: true };
}

// Every channel of the file (a decoder that gives fewer than the track
// said repeats its last one).
function copyChannels(sample: AudioSample, frameOffset: number, frameCount: number, into: Float32Array[]): void {
  into.forEach((channel, c) => {
    const planeIndex = Math.min(c, sample.numberOfChannels - 1);
    sample.copyTo(channel, { planeIndex, format: 'f32-planar', frameOffset, frameCount });
  });
}
