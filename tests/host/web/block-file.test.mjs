// The export's file in memory (host/web/page/block-file.ts) under Node:
// writes in any order give the bytes of a plain array written the same
// way, blocks behind the end become Blobs (the header's block excepted),
// a write into such a block still lands, and the limit is kept.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';

const here = path.dirname(new URL(import.meta.url).pathname);
const root = path.resolve(here, '../../..');
const nodeModules = process.env.GLIMMERDOT_WEB_NODE_MODULES ?? path.join(root, 'host/web/node_modules');
const esbuild = createRequire(path.join(nodeModules, 'x.js'))('esbuild');
const out = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'glimmerdot-block-file-')), 'block-file.mjs');
esbuild.buildSync({ entryPoints: [path.join(root, 'host/web/page/block-file.ts')], bundle: true, format: 'esm', outfile: out, logLevel: 'warning' });
const { BlockFile } = await import(out);
const MiB = 2 ** 20;

// A muxer's pattern: a header, data in pieces of odd sizes, each
// "cluster" size written back after it, and the header again at the end.
function muxerWrites(totalBytes) {
  const writes = [];
  let at = 0;
  let piece = 0;
  writes.push([0, 4096, 1]);
  at = 4096;
  while (at < totalBytes) {
    const clusterStart = at;
    for (let i = 0; i < 20 && at < totalBytes; i++) {
      const n = Math.min(37000 + ((piece * 7919) % 300000), totalBytes - at);
      writes.push([at, n, 2 + (piece++ % 200)]);
      at += n;
    }
    writes.push([clusterStart, 8, 250]);
  }
  writes.push([0, 4096, 251]);
  return writes;
}

test('the file equals the bytes written, in any order, and old blocks are sealed', async () => {
  const cases = [
    { name: 'less than a block', writes: [[0, 1000, 1], [10, 20, 2]] },
    { name: 'a muxer\'s writes over 30 MiB', writes: muxerWrites(30 * MiB) },
    { name: 'a write into a sealed block, across two blocks', writes: [...muxerWrites(20 * MiB), [4 * MiB - 100, 300, 252]] },
  ];
  for (const { name, writes } of cases) {
    const file = new BlockFile(64 * MiB);
    const size = Math.max(...writes.map(([at, n]) => at + n));
    const expected = new Uint8Array(size);
    for (const [at, n, value] of writes) {
      const data = new Uint8Array(n).fill(value);
      expected.set(data, at);
      await file.write(at, data);
    }
    const blocks = Math.ceil(size / BlockFile.blockBytes);
    if (blocks > 3) assert.ok(file.sealedBlocks >= blocks - 4, `${name}: ${file.sealedBlocks} of ${blocks} blocks sealed`);
    const bytes = new Uint8Array(await file.blob('video/webm').arrayBuffer());
    assert.equal(bytes.length, size, name);
    assert.ok(Buffer.from(bytes).equals(Buffer.from(expected)), `${name}: the bytes differ`);
  }
});

test('a write past the limit is refused with the limit named', async () => {
  const file = new BlockFile(8 * MiB);
  await file.write(0, new Uint8Array(8 * MiB - 10));
  await assert.rejects(file.write(8 * MiB - 10, new Uint8Array(11)), /grew past 8 MiB/);
});
