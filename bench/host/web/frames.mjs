// Benchmark (not a test): the WebAssembly module's time per frame in
// headless Chromium over the frame script at 1280x720, 1920x1080 and
// 3840x2160, next to the native build's time for the same frames, run
// alternately in one session; with a build without SIMD when given; then
// the page's frame time at 1920x1080 (render and present; median and 99th
// percentile) playing the demo song.
//   node bench/host/web/frames.mjs NATIVE_FRAMESCRIPT SITE WASM_DIR [NOSIMD_WASM_DIR]
// Environment: BENCH_FRAMES (frames of the script per run, default 1200).
import { execFileSync, spawn } from 'node:child_process';
import path from 'node:path';
import { createRequire } from 'node:module';

const [nativeTool, site, wasmDir, noSimdDir] = process.argv.slice(2);
const frames = process.env.BENCH_FRAMES ?? '1200';
const here = path.dirname(new URL(import.meta.url).pathname);
const root = path.resolve(here, '../../..');
const require = createRequire(path.join(root, 'host/web/node_modules/x.js'));
const { chromium } = require('playwright-core');

const mounts = ['--also', `wasm=${wasmDir}`, '--also', `test=${path.join(root, 'tests/host/web/pages')}`];
if (noSimdDir) mounts.push('--also', `nosimd=${noSimdDir}`);
const server = spawn('node', [path.join(root, 'host/web/serve.mjs'), site, '0', ...mounts], { stdio: ['ignore', 'pipe', 'inherit'] });
const base = await new Promise((resolve) => server.stdout.once('data', (d) => resolve(/serving (\S+)/.exec(String(d))[1])));
const args = ['--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--no-first-run', '--autoplay-policy=no-user-gesture-required'];
if (process.getuid?.() === 0) args.push('--no-sandbox');
const browser = await chromium.launch({ executablePath: execFileSync('sh', ['-c', 'command -v chromium']).toString().trim(), headless: true, args });

function parse(line) {
  const m = /mean_ms ([\d.]+) median_ms ([\d.]+)/.exec(line);
  return m ? { mean: Number(m[1]), median: Number(m[2]) } : null;
}

async function wasmRun(prefix, w, h) {
  const page = await browser.newPage();
  const page2 = prefix === 'wasm' ? '/test/framescript.html' : '/test/framescript.html?dir=nosimd';
  await page.goto(new URL(`${page2}${page2.includes('?') ? '&' : '?'}args=${encodeURIComponent(`--size ${w} ${h} --frames ${frames}`)}`, base).href);
  await page.waitForFunction(() => window.frameScript !== undefined, null, { timeout: 0, polling: 1000 });
  const result = await page.evaluate(() => window.frameScript);
  await page.close();
  return parse(result.lines.join('\n'));
}

const sizes = [[1280, 720], [1920, 1080], [3840, 2160]];
for (const [w, h] of sizes) {
  const native = parse(execFileSync(nativeTool, ['--size', String(w), String(h), '--frames', frames]).toString());
  const simd = await wasmRun('wasm', w, h);
  const plain = noSimdDir ? await wasmRun('nosimd', w, h) : null;
  const native2 = parse(execFileSync(nativeTool, ['--size', String(w), String(h), '--frames', frames]).toString());
  const nativeMean = (native.mean + native2.mean) / 2;
  console.log(`${w}x${h} ${frames} frames: native ${nativeMean.toFixed(2)} ms, wasm SIMD ${simd.mean.toFixed(2)} ms` +
    ` (${(simd.mean / nativeMean).toFixed(2)}x)` +
    (plain ? `, wasm without SIMD ${plain.mean.toFixed(2)} ms (${(plain.mean / nativeMean).toFixed(2)}x)` : ''));
}

const context = await browser.newContext({ viewport: { width: 1920, height: 1080 }, deviceScaleFactor: 1 });
const page = await context.newPage();
await page.goto(new URL('/?demo', base).href);
await page.waitForFunction(() => Number(document.body.dataset.frames ?? 0) > 10, null, { timeout: 30000 });
await page.waitForTimeout(15000);
const stats = await page.evaluate(() => window.glimmerdotStats());
console.log(`page at 1920x1080: ${JSON.stringify(stats)}`);
await browser.close();
server.kill();
