// The audio thread's side of live input: collects the input in blocks of
// 1024 frames per channel and posts each block to the page.
declare class AudioWorkletProcessor {
  readonly port: MessagePort;
}
declare function registerProcessor(name: string, processor: new () => AudioWorkletProcessor): void;

const blockFrames = 1024;

class CaptureProcessor extends AudioWorkletProcessor {
  private left = new Float32Array(blockFrames);
  private right = new Float32Array(blockFrames);
  private filled = 0;

  process(inputs: Float32Array[][]): boolean {
    const input = inputs[0];
    if (input === undefined || input.length === 0) return true;
    const l = input[0];
    const r = input.length > 1 ? input[1] : input[0];
    let offset = 0;
    while (offset < l.length) {
      const n = Math.min(l.length - offset, blockFrames - this.filled);
      this.left.set(l.subarray(offset, offset + n), this.filled);
      this.right.set(r.subarray(offset, offset + n), this.filled);
      this.filled += n;
      offset += n;
      if (this.filled === blockFrames) {
        this.port.postMessage({ left: this.left, right: this.right }, [this.left.buffer, this.right.buffer]);
        this.left = new Float32Array(blockFrames);
        this.right = new Float32Array(blockFrames);
        this.filled = 0;
      }
    }
    return true;
  }
}

registerProcessor('glimmerdot-capture', CaptureProcessor);
