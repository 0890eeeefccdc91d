// Benchmark (not a test): making the 30 s demo video in headless Chromium
// ("Make a video" by the address form: VP9 and Opus in WebM, 30 fps) at
// 1280x720 and 1920x1080, as a multiple of real time, next to ffmpeg's
// libvpx-vp9 encoding the same frames (glimmerdot render's Y4M, prepared
// beforehand) at the browser's bit rate in realtime mode, in the same run.
//   node bench/host/web/export.mjs GLIMMERDOT_PROGRAM SITE
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';

const [program, site] = process.argv.slice(2);
const here = path.dirname(new URL(import.meta.url).pathname);
const root = path.resolve(here, '../../..');
const require = createRequire(path.join(root, 'host/web/node_modules/x.js'));
const { chromium } = require('playwright-core');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'glimmerdot-export-bench-'));

const server = spawn('node', [path.join(root, 'host/web/serve.mjs'), site, '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
const base = await new Promise((resolve) => server.stdout.once('data', (d) => resolve(/serving (\S+)/.exec(String(d))[1])));
const args = ['--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'];
if (process.getuid?.() === 0) args.push('--no-sandbox');
const browser = await chromium.launch({ executablePath: execFileSync('sh', ['-c', 'command -v chromium']).toString().trim(), headless: true, args });

async function browserExport(w, h) {
  const context = await browser.newContext({ acceptDownloads: true });
  const page = await context.newPage();
  let file = null;
  page.on('download', async (d) => { file = path.join(work, `browser-${w}.webm`); await d.saveAs(file); });
  await page.goto(new URL(`/?demo&export=webm&size=${w}x${h}&fps=30`, base).href);
  await page.waitForFunction(() => document.body.dataset.exportState === 'running', null, { timeout: 30000, polling: 10 });
  const t0 = Date.now();
  await page.waitForFunction(() => ['saved', 'failed'].includes(document.body.dataset.exportState), null, { timeout: 0, polling: 50 });
  const seconds = (Date.now() - t0) / 1000;
  await page.waitForTimeout(500);
  await context.close();
  return { seconds, bytes: fs.statSync(file).size };
}

function ffmpegEncode(w, h, bitrate) {
  const y4m = path.join(work, `demo-${w}.y4m`);
  if (!fs.existsSync(y4m)) execFileSync(program, ['render', '--demo', '-o', '-', '--size', `${w}x${h}`, '--fps', '30', '--quiet'], { stdio: ['ignore', fs.openSync(y4m, 'w'), 'inherit'] });
  const t0 = Date.now();
  execFileSync('ffmpeg', ['-v', 'error', '-y', '-i', y4m, '-an', '-c:v', 'libvpx-vp9', '-deadline', 'realtime', '-cpu-used', '8',
    '-row-mt', '1', '-b:v', String(bitrate), path.join(work, `ffmpeg-${w}.webm`)]);
  return (Date.now() - t0) / 1000;
}

for (const [w, h] of [[1280, 720], [1920, 1080]]) {
  const first = await browserExport(w, h);
  const bitrate = Math.round((first.bytes * 8) / 30);
  const ff = ffmpegEncode(w, h, bitrate);
  const second = await browserExport(w, h);
  const ff2 = ffmpegEncode(w, h, bitrate);
  const browserSeconds = (first.seconds + second.seconds) / 2;
  const ffSeconds = (ff + ff2) / 2;
  console.log(`${w}x${h}: browser ${browserSeconds.toFixed(1)} s for 30 s (${(30 / browserSeconds).toFixed(2)}x real time, ` +
    `${(bitrate / 1e6).toFixed(1)} Mbit/s); ffmpeg libvpx-vp9 realtime ${ffSeconds.toFixed(1)} s ` +
    `(${(30 / ffSeconds).toFixed(2)}x real time); browser throughput ${(100 * ffSeconds / browserSeconds).toFixed(0)} % of ffmpeg's`);
}
await browser.close();
server.kill();
fs.rmSync(work, { recursive: true, force: true });
