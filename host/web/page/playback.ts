// Playing a decoded track with Web Audio, and which second of it the
// listener hears right now: the audio context's output clock, less the
// latency the browser reports and the user's extra offset. A long file
// plays as it is decoded (stream.ts): its pieces are queued a few seconds
// ahead of the clock, and each goes to the picture as well.
import { pieces, prerolledFrom, type Piece, type StreamedFile } from './stream';

export const trackRate = 44100;
// How far the streamed sound is decoded and queued ahead of the clock.
const streamAheadSeconds = 4;

export class Playback {
  readonly context = new AudioContext({ sampleRate: trackRate, latencyHint: 'interactive' });
  private readonly gain = this.context.createGain();
  private source: AudioBufferSourceNode | null = null;
  private buffer: AudioBuffer | null = null;
  private startedAt = 0; // context time at which the track's second 0 sounds
  private pausedAt = 0; // seconds into the track while paused
  private streamed: { file: StreamedFile; onPiece: (piece: Piece) => void } | null = null;
  private streamRun = 0; // counts the streams' starts: an older decode loop stops
  private streamStarted = false; // the first piece of this start is queued
  private queued: AudioBufferSourceNode[] = [];
  playing = false;
  muted = false;
  onEnded: () => void = () => {};

  constructor() {
    this.gain.connect(this.context.destination);
  }

  get duration(): number {
    return this.buffer?.duration ?? this.streamed?.file.seconds ?? 0;
  }

  // A whole file decoded at `rate` (its own, so that the module resamples
  // it as render does; the browser's own resampling only for playing it),
  // every channel kept; at the context's rate without one.
  async decode(data: ArrayBuffer, rate: number | null = null): Promise<AudioBuffer> {
    if (rate === null || !(rate >= 3000 && rate <= 768000)) return this.context.decodeAudioData(data);
    return new OfflineAudioContext({ numberOfChannels: 1, length: 1, sampleRate: rate }).decodeAudioData(data);
  }

  // How this browser's decoder scales positive 16-bit samples: a tiny PCM
  // file with the largest sample tells (1.0 for v / 32767, less for
  // v / 32768). Found once.
  private scale: Promise<number> | null = null;
  decoderPositiveScale(): Promise<number> {
    this.scale ??= this.decode(pcmProbe()).then(
      (buffer) => (buffer.getChannelData(0)[0] === 1 ? 32767 : 32768),
      () => 32768,
    );
    return this.scale;
  }

  bufferFromSamples(samples: Int16Array): AudioBuffer {
    const frames = samples.length / 2;
    const buffer = this.context.createBuffer(2, frames, trackRate);
    const left = buffer.getChannelData(0);
    const right = buffer.getChannelData(1);
    for (let i = 0; i < frames; i++) {
      left[i] = samples[2 * i] / 32768;
      right[i] = samples[2 * i + 1] / 32768;
    }
    return buffer;
  }

  play(buffer: AudioBuffer, from = 0): void {
    this.stopSource();
    this.buffer = buffer;
    this.pausedAt = Math.min(Math.max(from, 0), buffer.duration);
    this.resume();
  }

  // A long file from second `from`; each decoded piece also goes to onPiece
  // (after it was queued: its arrays may be handed on).
  playStream(file: StreamedFile, onPiece: (piece: Piece) => void, from = 0): void {
    this.stopSource();
    this.buffer = null;
    this.streamed = { file, onPiece };
    this.pausedAt = Math.min(Math.max(from, 0), file.seconds);
    this.resume();
  }

  resume(): void {
    if (this.streamed !== null) {
      this.stopSource();
      this.playing = true;
      this.startStream(this.pausedAt);
      void this.context.resume();
      return;
    }
    if (this.buffer === null) return;
    this.stopSource();
    const source = this.context.createBufferSource();
    source.buffer = this.buffer;
    source.connect(this.gain);
    source.onended = () => {
      if (this.source === source) {
        this.source = null;
        this.playing = false;
        this.pausedAt = this.duration;
        this.onEnded();
      }
    };
    const when = this.context.currentTime;
    source.start(when, this.pausedAt);
    this.startedAt = when - this.pausedAt;
    this.source = source;
    this.playing = true;
    void this.context.resume();
  }

  // Playing, but the browser holds the sound back until the user does
  // something on the page.
  get waitingForGesture(): boolean {
    return this.playing && this.context.state === 'suspended';
  }

  // Paused, the audio context stops too: its thread would go on making
  // silence. (Live input stops the track instead of pausing it.)
  pause(): void {
    if (!this.playing) return;
    this.pausedAt = this.heardSeconds(0);
    this.stopSource();
    this.playing = false;
    void this.context.suspend();
  }

  seek(seconds: number): void {
    const target = Math.min(Math.max(seconds, 0), Math.max(this.duration - 0.01, 0));
    if (this.playing) {
      this.pausedAt = target;
      this.resume();
    } else {
      this.pausedAt = target;
    }
  }

  toggleMute(): void {
    this.muted = !this.muted;
    this.gain.gain.value = this.muted ? 0 : 1;
  }

  stop(): void {
    this.stopSource();
    this.buffer = null;
    this.streamed?.file.input.dispose();
    this.streamed = null;
    this.playing = false;
    this.pausedAt = 0;
  }

  // The track second sounding at the speaker now.
  heardSeconds(latencyOffsetMs: number): number {
    if (this.buffer === null && this.streamed === null) return 0;
    if (!this.playing || (this.streamed !== null && !this.streamStarted)) return this.pausedAt;
    const stamp = this.context.getOutputTimestamp();
    let outputTime: number;
    if (stamp.contextTime !== undefined && stamp.performanceTime !== undefined && stamp.performanceTime > 0) {
      // The context time leaving the output device at performanceTime.
      outputTime = stamp.contextTime + (performance.now() - stamp.performanceTime) / 1000;
    } else {
      outputTime = this.context.currentTime - (this.context.outputLatency || this.context.baseLatency || 0);
    }
    const heard = outputTime - this.startedAt - latencyOffsetMs / 1000;
    return Math.min(Math.max(heard, 0), this.duration);
  }

  // Decodes from `from` seconds on and queues each piece at its time,
  // never more than streamAheadSeconds ahead of the clock.
  private startStream(from: number): void {
    const streamed = this.streamed!;
    const run = ++this.streamRun;
    this.streamStarted = false;
    const rate = streamed.file.rate;
    const fromFrame = Math.round(from * rate);
    void (async () => {
      let at = 0; // the context time of frame fromFrame
      let last: AudioBufferSourceNode | null = null;
      // From a second before (the module's resampler and the decoder get
      // their history, as render's after a seek); that second is not played.
      for await (const piece of pieces(streamed.file, prerolledFrom(streamed.file, from))) {
        if (run !== this.streamRun) return;
        if (!this.streamStarted) {
          at = this.context.currentTime + 0.05;
          this.startedAt = at - from;
          this.streamStarted = true;
        }
        const frames = piece.channels[0]?.length ?? 0;
        const when = at + (piece.start - fromFrame) / rate;
        const now = this.context.currentTime;
        const begin = Math.max(when, now, at);
        let buffer: AudioBuffer | null = null;
        if (frames > 0 && when + frames / rate > begin) {
          buffer = this.context.createBuffer(piece.channels.length, frames, rate);
          piece.channels.forEach((channel, c) => buffer!.copyToChannel(channel, c));
        }
        streamed.onPiece(piece);
        if (buffer !== null) {
          const node = this.context.createBufferSource();
          node.buffer = buffer;
          node.connect(this.gain);
          node.onended = () => {
            this.queued = this.queued.filter((n) => n !== node);
            node.disconnect();
          };
          node.start(begin, begin - when);
          this.queued.push(node);
          last = node;
        }
        while (run === this.streamRun && when - this.context.currentTime > streamAheadSeconds) {
          await new Promise((resolve) => setTimeout(resolve, 250));
        }
      }
      if (run !== this.streamRun) return;
      const finished = () => {
        if (run !== this.streamRun) return;
        this.streamRun++;
        this.playing = false;
        this.pausedAt = this.duration;
        this.onEnded();
      };
      if (last === null) finished();
      else last.addEventListener('ended', finished);
    })().catch(() => {
      if (run === this.streamRun) {
        this.streamRun++;
        this.playing = false;
        this.onEnded();
      }
    });
  }

  private stopSource(): void {
    this.streamRun++;
    for (const node of this.queued) {
      node.onended = null;
      try {
        node.stop();
      } catch {
        // Never started.
      }
      node.disconnect();
    }
    this.queued = [];
    if (this.source !== null) {
      const s = this.source;
      this.source = null;
      s.onended = null;
      try {
        s.stop();
      } catch {
        // Never started: nothing to stop.
      }
      s.disconnect();
    }
  }
}

// A mono 16-bit WAV of two samples, 32767 and -32768.
function pcmProbe(): ArrayBuffer {
  const data = new DataView(new ArrayBuffer(48));
  const text = (at: number, s: string) => [...s].forEach((c, i) => data.setUint8(at + i, c.charCodeAt(0)));
  text(0, 'RIFF');
  data.setUint32(4, 40, true);
  text(8, 'WAVEfmt ');
  data.setUint32(16, 16, true);
  data.setUint16(20, 1, true); // PCM
  data.setUint16(22, 1, true); // mono
  data.setUint32(24, trackRate, true);
  data.setUint32(28, trackRate * 2, true);
  data.setUint16(32, 2, true);
  data.setUint16(34, 16, true);
  text(36, 'data');
  data.setUint32(40, 4, true);
  data.setInt16(44, 32767, true);
  data.setInt16(46, -32768, true);
  return data.buffer;
}
