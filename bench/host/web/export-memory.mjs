// Benchmark (not a test): Chromium's process memory (the sum of the resident
// sizes of the browser and all its processes) while "Make a video" makes a
// 1920x1080, 30 fps WebM of a long file, polled twice a second; the peak
// beside the peak while only playing, and the video's size.
//   node bench/host/web/export-memory.mjs SITE [MINUTES]
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';

const [site, minutesText] = process.argv.slice(2);
const minutes = Number(minutesText ?? '10');
const here = path.dirname(new URL(import.meta.url).pathname);
const root = path.resolve(here, '../../..');
const require = createRequire(path.join(root, 'host/web/node_modules/x.js'));
const { chromium } = require('playwright-core');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'glimmerdot-memory-bench-'));
const song = path.join(work, 'long.ogg');
execFileSync('ffmpeg', ['-v', 'error', '-y', '-f', 'lavfi', '-i',
  'aevalsrc=0.6*sin(2*PI*55*t)*exp(-6*mod(t\\,0.5))+0.2*sin(2*PI*(220+20*sin(t/7))*t):s=44100', '-t', String(minutes * 60),
  '-ac', '2', '-c:a', 'libvorbis', song]);

const server = spawn('node', [path.join(root, 'host/web/serve.mjs'), site, '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
const base = await new Promise((resolve) => server.stdout.once('data', (d) => resolve(/serving (\S+)/.exec(String(d))[1])));
const args = ['--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'];
if (process.getuid?.() === 0) args.push('--no-sandbox');
const browser = await chromium.launch({ executablePath: execFileSync('sh', ['-c', 'command -v chromium']).toString().trim(), headless: true, args });

function residentBytes() {
  const rows = execFileSync('ps', ['-eo', 'pid=,ppid=,rss=']).toString().trim().split('\n').map((l) => l.trim().split(/\s+/).map(Number));
  const children = new Map();
  for (const [pid, ppid] of rows) children.set(ppid, [...(children.get(ppid) ?? []), pid]);
  const rss = new Map(rows.map(([pid, , kb]) => [pid, kb * 1024]));
  let total = 0;
  // Chromium's processes: everything under this script but the server.
  const stack = (children.get(process.pid) ?? []).filter((pid) => pid !== server.pid);
  while (stack.length > 0) {
    const pid = stack.pop();
    total += rss.get(pid) ?? 0;
    stack.push(...(children.get(pid) ?? []));
  }
  return total;
}

const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 1280, height: 720 } });
const page = await context.newPage();
let videoBytes = 0;
page.on('download', async (d) => { const f = path.join(work, 'video.webm'); await d.saveAs(f); videoBytes = fs.statSync(f).size; });
await page.goto(new URL('/?export=webm&size=1920x1080&fps=30', base).href);
await page.waitForFunction(() => document.body.dataset.state === 'ready');
await page.locator('#files').setInputFiles([song]);
let peak = 0;
let playingPeak = 0;
const t0 = Date.now();
for (;;) {
  const state = await page.evaluate(() => document.body.dataset.exportState ?? '');
  const bytes = residentBytes();
  if (state === 'running') peak = Math.max(peak, bytes);
  else if (state === '') playingPeak = Math.max(playingPeak, bytes);
  if (state === 'saved' || state === 'failed') break;
  await new Promise((r) => setTimeout(r, 500));
}
await page.waitForTimeout(2000);
const message = await page.evaluate(() => document.body.dataset.exportMessage);
console.log(`${minutes} min at 1920x1080: ${message}; ${((Date.now() - t0) / 1000).toFixed(0)} s; ` +
  `peak ${(peak / 2 ** 20).toFixed(0)} MiB while exporting (before it: ${(playingPeak / 2 ** 20).toFixed(0)} MiB); video ${(videoBytes / 2 ** 20).toFixed(0)} MiB`);
await browser.close();
server.kill();
fs.rmSync(work, { recursive: true, force: true });
