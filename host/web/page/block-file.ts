// A growing file in memory as blocks of 4 MiB, written at any position.
// The muxer goes back only to the file's start (its header, at the end)
// and to the last cluster or fragment, so a block well behind the end is
// sealed into a Blob of its own as soon as it is written: the browser
// holds it from then on, and the finished video is a Blob of those Blobs,
// never copied once more. A write into a sealed block (not seen, but
// allowed) reads it back first.
export class BlockFile {
  static readonly blockBytes = 4 * 2 ** 20;
  private readonly blocks: (Uint8Array<ArrayBuffer> | Blob)[] = [];
  private size = 0;

  constructor(private readonly limitBytes: number) {}

  async write(position: number, data: Uint8Array): Promise<void> {
    const end = position + data.byteLength;
    if (end > this.limitBytes) {
      throw new Error(`the video grew past ${Math.round(this.limitBytes / 2 ** 20)} MiB, the most this page holds; make a shorter or smaller one`);
    }
    let from = 0;
    while (from < data.byteLength) {
      const at = position + from;
      const index = Math.floor(at / BlockFile.blockBytes);
      while (this.blocks.length <= index) this.blocks.push(new Uint8Array(BlockFile.blockBytes));
      let block = this.blocks[index];
      if (block instanceof Blob) {
        block = new Uint8Array(await block.arrayBuffer());
        this.blocks[index] = block;
      }
      const offset = at - index * BlockFile.blockBytes;
      const n = Math.min(data.byteLength - from, BlockFile.blockBytes - offset);
      block.set(data.subarray(from, from + n), offset);
      from += n;
    }
    this.size = Math.max(this.size, end);
    // Blocks two behind the end are done with (the first one is the header's).
    for (let i = Math.floor(this.size / BlockFile.blockBytes) - 2; i > 0; i--) {
      const block = this.blocks[i];
      if (block instanceof Blob) break;
      this.blocks[i] = new Blob([block]);
    }
  }

  // How many blocks the browser holds as Blobs now.
  get sealedBlocks(): number {
    return this.blocks.filter((block) => block instanceof Blob).length;
  }

  blob(type: string): Blob {
    const parts: BlobPart[] = [];
    for (let i = 0; i * BlockFile.blockBytes < this.size; i++) {
      const block = this.blocks[i];
      const n = Math.min(BlockFile.blockBytes, this.size - i * BlockFile.blockBytes);
      parts.push(block instanceof Blob ? (n < block.size ? block.slice(0, n) : block) : block.subarray(0, n));
    }
    this.blocks.length = 0;
    return new Blob(parts, { type });
  }
}
