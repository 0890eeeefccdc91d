// Live input: the microphone, or the sound of another tab or the whole
// screen where the browser offers it, taken from the audio context through
// an AudioWorklet and handed on in blocks. Nothing is played back.
import { versioned } from './version';

export type LiveKind = 'microphone' | 'screen';

export class Capture {
  private stream: MediaStream | null = null;
  private node: AudioWorkletNode | null = null;
  private source: MediaStreamAudioSourceNode | null = null;
  private workletLoaded = false;

  constructor(private readonly context: AudioContext) {}

  get active(): boolean {
    return this.stream !== null;
  }

  // Starts the input; throws an Error whose message says what went wrong,
  // for the user.
  async start(kind: LiveKind, onBlock: (left: Float32Array, right: Float32Array) => void, onEnded: () => void): Promise<void> {
    this.stop();
    const stream = await this.open(kind);
    const tracks = stream.getAudioTracks();
    if (tracks.length === 0) {
      stream.getTracks().forEach((t) => t.stop());
      throw new Error('The shared tab or screen has no sound: share it again with "Share audio" ticked (Chrome offers it for tabs and, on some systems, the whole screen).');
    }
    // Only the sound is wanted from a screen share.
    stream.getVideoTracks().forEach((t) => t.stop());
    if (!this.workletLoaded) {
      await this.context.audioWorklet.addModule(versioned('capture-worklet.js', import.meta.url));
      this.workletLoaded = true;
    }
    await this.context.resume();
    const node = new AudioWorkletNode(this.context, 'glimmerdot-capture', { numberOfInputs: 1, numberOfOutputs: 0, channelCount: 2, channelCountMode: 'explicit' });
    node.port.onmessage = (event: MessageEvent<{ left: Float32Array; right: Float32Array }>) =>
      onBlock(event.data.left, event.data.right);
    const source = this.context.createMediaStreamSource(stream);
    source.connect(node);
    tracks[0].addEventListener('ended', () => {
      if (this.stream === stream) {
        this.stop();
        onEnded();
      }
    });
    this.stream = stream;
    this.node = node;
    this.source = source;
  }

  stop(): void {
    this.source?.disconnect();
    this.node?.port.close();
    this.stream?.getTracks().forEach((t) => t.stop());
    this.source = null;
    this.node = null;
    this.stream = null;
  }

  private async open(kind: LiveKind): Promise<MediaStream> {
    const media = navigator.mediaDevices;
    if (kind === 'microphone') {
      if (media?.getUserMedia === undefined) throw new Error('This browser offers no microphone input here.');
      try {
        return await media.getUserMedia({ audio: { echoCancellation: false, noiseSuppression: false, autoGainControl: false } });
      } catch (error) {
        throw new Error(`The microphone could not be used: ${describe(error)}.`);
      }
    }
    if (media?.getDisplayMedia === undefined) throw new Error('This browser cannot share the sound of a tab or the screen.');
    try {
      return await media.getDisplayMedia({ audio: true, video: true });
    } catch (error) {
      throw new Error(`The tab or screen could not be shared: ${describe(error)}.`);
    }
  }
}

function describe(error: unknown): string {
  if (error instanceof DOMException) {
    if (error.name === 'NotAllowedError') return 'permission was refused';
    if (error.name === 'NotFoundError') return 'there is none';
    if (error.name === 'NotReadableError') return 'another program holds it';
    return error.message || error.name;
  }
  return String(error);
}
