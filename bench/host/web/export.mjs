// Benchmark (not a test): making the 30 s demo video in headless Chromium
// ("Make a video" by the address form: VP9 and Opus in WebM, 30 fps) at
// 1280x720 and 1920x1080, as a multiple of real time, next to ffmpeg's
// libvpx-vp9 encoding the same frames (glimmerdot render's Y4M, prepared
// beforehand) at the browser's bit rate in realtime mode, in the same run.
// With several built pages (SITE, such as a build from before a change and
// one from after it), their runs alternate, so the machine's load falls
// on all alike. Each export also tells where its time went (?export-timing),
// per frame: the plug-in's frame in wasm, the hand-over to the encoder (the
// VideoFrame), the waits for the encoder (its queue full: while the worker
// waits, the encoder is the limit), the sound, and the muxer's output.
//   node bench/host/web/export.mjs GLIMMERDOT_PROGRAM SITE [SITE...] [--rounds N]
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';

const argv = process.argv.slice(2);
const roundsAt = argv.indexOf('--rounds');
const rounds = roundsAt >= 0 ? Number(argv.splice(roundsAt, 2)[1]) : 2;
const [program, ...sites] = argv;
const here = path.dirname(new URL(import.meta.url).pathname);
const root = path.resolve(here, '../../..');
const require = createRequire(path.join(root, 'host/web/node_modules/x.js'));
const { chromium } = require('playwright-core');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'glimmerdot-export-bench-'));

const servers = sites.map((site) => spawn('node', [path.join(root, 'host/web/serve.mjs'), site, '0'], { stdio: ['ignore', 'pipe', 'inherit'] }));
const bases = await Promise.all(servers.map((server) => new Promise((resolve) => server.stdout.once('data', (d) => resolve(/serving (\S+)/.exec(String(d))[1])))));
const args = ['--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'];
if (process.getuid?.() === 0) args.push('--no-sandbox');
const browser = await chromium.launch({ executablePath: execFileSync('sh', ['-c', 'command -v chromium']).toString().trim(), headless: true, args });

async function browserExport(base, w, h) {
  const context = await browser.newContext({ acceptDownloads: true });
  const page = await context.newPage();
  let file = null;
  page.on('download', async (d) => { file = path.join(work, `browser-${w}.webm`); await d.saveAs(file); });
  await page.goto(new URL(`/?demo&export=webm&size=${w}x${h}&fps=30&export-timing`, base).href);
  await page.waitForFunction(() => document.body.dataset.exportState === 'running', null, { timeout: 30000, polling: 10 });
  const t0 = Date.now();
  const finished = page.waitForFunction(() => ['saved', 'failed'].includes(document.body.dataset.exportState), null, { timeout: 0, polling: 50 });
  // The encoder's threads (Chromium names them CodecWorker), for ffmpeg's run with as many.
  let threads = 0;
  for (let done = false; !done;) {
    done = await Promise.race([finished.then(() => true), new Promise((r) => setTimeout(() => r(false), 1000))]);
    threads = Math.max(threads, codecThreads());
  }
  const seconds = (Date.now() - t0) / 1000;
  await page.waitForTimeout(500);
  const timing = JSON.parse((await page.evaluate(() => document.body.dataset.exportTiming)) ?? '{}');
  await context.close();
  return { seconds, bytes: fs.statSync(file).size, timing, threads };
}

function codecThreads() {
  const rows = execFileSync('ps', ['-eo', 'pid=,ppid=']).toString().trim().split('\n').map((l) => l.trim().split(/\s+/).map(Number));
  const children = new Map();
  for (const [pid, ppid] of rows) children.set(ppid, [...(children.get(ppid) ?? []), pid]);
  // Chromium's processes: everything under this script but the servers.
  const stack = (children.get(process.pid) ?? []).filter((pid) => !servers.some((s) => s.pid === pid));
  let count = 0;
  while (stack.length > 0) {
    const pid = stack.pop();
    stack.push(...(children.get(pid) ?? []));
    try {
      for (const task of fs.readdirSync(`/proc/${pid}/task`)) {
        if (fs.readFileSync(`/proc/${pid}/task/${task}/comm`, 'utf8').trim() === 'CodecWorker') count++;
      }
    } catch {
      // The process ended meanwhile.
    }
  }
  return count;
}

// threads: 0 for ffmpeg's own choice (every core).
function ffmpegEncode(w, h, bitrate, threads = 0) {
  const y4m = path.join(work, `demo-${w}.y4m`);
  if (!fs.existsSync(y4m)) execFileSync(program, ['render', '--demo', '-o', '-', '--size', `${w}x${h}`, '--fps', '30', '--quiet'], { stdio: ['ignore', fs.openSync(y4m, 'w'), 'inherit'] });
  const t0 = Date.now();
  execFileSync('ffmpeg', ['-v', 'error', '-y', '-i', y4m, '-an', '-c:v', 'libvpx-vp9', '-deadline', 'realtime', '-cpu-used', '8',
    '-row-mt', '1', '-threads', String(threads), '-b:v', String(bitrate), path.join(work, `ffmpeg-${w}.webm`)]);
  return (Date.now() - t0) / 1000;
}

const mean = (values) => values.reduce((a, b) => a + b, 0) / values.length;
for (const [w, h] of [[1280, 720], [1920, 1080]]) {
  const runs = sites.map(() => []);
  const ff = [];
  const ffThreads = [];
  let bitrate = null;
  for (let round = 0; round < rounds; round++) {
    for (let i = 0; i < sites.length; i++) {
      runs[i].push(await browserExport(bases[i], w, h));
      bitrate ??= Math.round((runs[i][0].bytes * 8) / 30);
      ff.push(ffmpegEncode(w, h, bitrate));
      ffThreads.push(ffmpegEncode(w, h, bitrate, runs[i].at(-1).threads));
    }
  }
  const ffSeconds = mean(ff);
  console.log(`${w}x${h}: ffmpeg libvpx-vp9 realtime at ${(bitrate / 1e6).toFixed(1)} Mbit/s ${ffSeconds.toFixed(1)} s ` +
    `(${(30 / ffSeconds).toFixed(2)}x real time; runs ${ff.map((x) => x.toFixed(1)).join(', ')} s); with as many threads as ` +
    `the browser's encoder (${runs[0][0].threads}) ${mean(ffThreads).toFixed(1)} s (${(30 / mean(ffThreads)).toFixed(2)}x real time)`);
  sites.forEach((site, i) => {
    const seconds = mean(runs[i].map((r) => r.seconds));
    console.log(`  ${site}: ${seconds.toFixed(1)} s for 30 s (${(30 / seconds).toFixed(2)}x real time; runs ` +
      `${runs[i].map((r) => r.seconds.toFixed(1)).join(', ')} s), ${(100 * ffSeconds / seconds).toFixed(0)} % of ffmpeg's throughput ` +
      `(${(100 * mean(ffThreads) / seconds).toFixed(0)} % with as many threads), ` +
      `${(runs[i][0].bytes / 2 ** 20).toFixed(1)} MiB`);
    const timed = runs[i].filter((r) => r.timing.frames > 0);
    if (timed.length > 0) {
      const per = (key) => mean(timed.map((r) => (r.timing[key] ?? 0) / r.timing.frames)).toFixed(2);
      console.log(`    per frame (ms): ${per('total')} in all; plug-in ${per('render')}, hand-over ${per('handOver')}, ` +
        `waiting for the encoder ${per('encoderWait')}, sound ${per('audio')}, muxer output ${per('write')}; ` +
        `at the end: finalize ${mean(timed.map((r) => r.timing.finalize)).toFixed(0)} ms, Blob ${mean(timed.map((r) => r.timing.blob)).toFixed(0)} ms`);
    }
  });
}
await browser.close();
for (const server of servers) server.kill();
fs.rmSync(work, { recursive: true, force: true });
