// Playing a decoded track with Web Audio, and which second of it the
// listener hears right now: the audio context's output clock, less the
// latency the browser reports and the user's extra offset.
export const trackRate = 44100;

export class Playback {
  readonly context = new AudioContext({ sampleRate: trackRate, latencyHint: 'interactive' });
  private readonly gain = this.context.createGain();
  private source: AudioBufferSourceNode | null = null;
  private buffer: AudioBuffer | null = null;
  private startedAt = 0; // context time at which the track's second 0 sounds
  private pausedAt = 0; // seconds into the track while paused
  playing = false;
  muted = false;
  onEnded: () => void = () => {};

  constructor() {
    this.gain.connect(this.context.destination);
  }

  get duration(): number {
    return this.buffer?.duration ?? 0;
  }

  async decode(data: ArrayBuffer): Promise<AudioBuffer> {
    return this.context.decodeAudioData(data);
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

  resume(): void {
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

  pause(): void {
    if (!this.playing) return;
    this.pausedAt = this.heardSeconds(0);
    this.stopSource();
    this.playing = false;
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
    this.playing = false;
    this.pausedAt = 0;
  }

  // The track second sounding at the speaker now.
  heardSeconds(latencyOffsetMs: number): number {
    if (this.buffer === null) return 0;
    if (!this.playing) return this.pausedAt;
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

  private stopSource(): void {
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
