// Benchmark (not a test): Chromium's process memory while "Make a video"
// makes a 1920x1080, 30 fps WebM of a long file, polled twice a second: the
// sum over the browser and all its processes of the proportional set size
// (PSS: memory shared between processes, such as the Blob data on its way
// from the page to the browser, counted once) and of the resident size
// (RSS, shared pages counted in every process that maps them); the peak,
// what each kind of process held at that moment, the peak while only
// playing before it, and the video's size.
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

// Chromium's processes: everything under this script but the server.
function chromiumProcesses() {
  const rows = execFileSync('ps', ['-eo', 'pid=,ppid=']).toString().trim().split('\n').map((l) => l.trim().split(/\s+/).map(Number));
  const children = new Map();
  for (const [pid, ppid] of rows) children.set(ppid, [...(children.get(ppid) ?? []), pid]);
  const found = [];
  const stack = (children.get(process.pid) ?? []).filter((pid) => pid !== server.pid);
  while (stack.length > 0) {
    const pid = stack.pop();
    found.push(pid);
    stack.push(...(children.get(pid) ?? []));
  }
  return found;
}

// { pss, rss, byType: { browser: pss, renderer: pss, ... } } in bytes.
function memory() {
  const total = { pss: 0, rss: 0, byType: {} };
  for (const pid of chromiumProcesses()) {
    try {
      const rollup = fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
      const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm').exec(rollup)?.[1] ?? 0) * 1024;
      const type = /--type=([\w-]+)/.exec(fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8'))?.[1] ?? 'browser';
      total.pss += field('Pss');
      total.rss += field('Rss');
      total.byType[type] = (total.byType[type] ?? 0) + field('Pss');
    } catch {
      // The process ended between the listing and the reading.
    }
  }
  return total;
}

const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 1280, height: 720 } });
const page = await context.newPage();
let saving = null;
page.on('download', (d) => { saving = d.saveAs(path.join(work, 'video.webm')); });
await page.goto(new URL('/?export=webm&size=1920x1080&fps=30', base).href);
await page.waitForFunction(() => document.body.dataset.state === 'ready');
await page.locator('#files').setInputFiles([song]);
let peak = { pss: 0, rss: 0, byType: {} };
let peakRss = 0;
let playingPeak = 0;
const t0 = Date.now();
for (;;) {
  const state = await page.evaluate(() => document.body.dataset.exportState ?? '');
  const now = memory();
  if (state === 'running') {
    if (now.pss > peak.pss) peak = now;
    peakRss = Math.max(peakRss, now.rss);
  } else if (state === '') playingPeak = Math.max(playingPeak, now.pss);
  if (state === 'saved' || state === 'failed') break;
  await new Promise((r) => setTimeout(r, 500));
}
const message = await page.evaluate(() => document.body.dataset.exportMessage);
const seconds = (Date.now() - t0) / 1000;
// The download is written out before the browser closes.
for (let i = 0; i < 100 && saving === null; i++) await page.waitForTimeout(100);
await saving;
const videoBytes = saving === null ? 0 : fs.statSync(path.join(work, 'video.webm')).size;
const mib = (bytes) => (bytes / 2 ** 20).toFixed(0);
console.log(`${minutes} min at 1920x1080: ${message}; ${seconds.toFixed(0)} s; ` +
  `peak ${mib(peak.pss)} MiB PSS while exporting (${Object.entries(peak.byType).map(([t, b]) => `${t} ${mib(b)}`).join(', ')}; ` +
  `RSS peak ${mib(peakRss)} MiB); before it, only playing: ${mib(playingPeak)} MiB PSS; video ${mib(videoBytes)} MiB`);
await browser.close();
server.kill();
fs.rmSync(work, { recursive: true, force: true });
