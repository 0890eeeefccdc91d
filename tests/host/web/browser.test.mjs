// The web host in real headless Chromium (Debian's, found on PATH), run by
// scripts/test.d/70-web with Node's test runner:
//   - the frame script in WebAssembly gives the native build's hash for
//     every frame (GLIMMERDOT_NATIVE_HASHES names the native run's output);
//   - the page: ?demo plays and moves, a click opens the options panel, a
//     resize keeps it running at the new size, a tagged OGG plays with its
//     title handed to the plug-in, an undecodable file is skipped with a
//     message, the settings survive a reload, the sound is in sync, live
//     input from (Chromium's fake) microphone reaches the plug-in, the page
//     opens offline once loaded and says what to do when opened from a
//     file, and nothing is logged as an error on the console;
//   - "Make a video": the demo's WebM (VP9 frames and Opus length checked
//     with ffprobe), both formats' SSIM against render's frames, H.264
//     where offered or refused, cancel half way, the frames before encoding
//     against glimmerdot render's (stereo at 44.1 and 48 kHz, 5.1 with the
//     music in the centre, a streamed 5.1 FLAC from its middle), render's
//     message for a start at the end, and the address form with a good and
//     an undecodable file.
// Environment: GLIMMERDOT_WEB_DIR (the built page), GLIMMERDOT_WASM_DIR
// (build-wasm/host/web), GLIMMERDOT_NATIVE_HASHES, GLIMMERDOT_WEB_NODE_MODULES,
// GLIMMERDOT_PROGRAM (glimmerdot render, default build/glimmerdot).
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';

const here = path.dirname(new URL(import.meta.url).pathname);
const root = path.resolve(here, '../../..');
const site = process.env.GLIMMERDOT_WEB_DIR ?? path.join(root, 'build-web');
const wasmDir = process.env.GLIMMERDOT_WASM_DIR ?? path.join(root, 'build-wasm/host/web');
const nodeModules = process.env.GLIMMERDOT_WEB_NODE_MODULES ?? path.join(root, 'host/web/node_modules');
const require = createRequire(path.join(nodeModules, 'x.js'));
const { chromium } = require('playwright-core');

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'glimmerdot-web-'));
let server;
let base;
let browser;

function findChromium() {
  for (const dir of (process.env.PATH ?? '').split(':')) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(dir, name);
      if (fs.existsSync(candidate)) return candidate;
    }
  }
  throw new Error('chromium is not on PATH; scripts/setup installs it');
}

// Sound files for the tests, made with ffmpeg.
function makeSound(name, filter, seconds, extra = []) {
  const file = path.join(work, name);
  execFileSync('ffmpeg', ['-loglevel', 'error', '-y', '-f', 'lavfi', '-i', filter, '-t', String(seconds),
    '-ac', '2', '-ar', '44100', ...extra, file]);
  return file;
}

before(async () => {
  server = spawn('node', [path.join(root, 'host/web/serve.mjs'), site, '0', '--also', `wasm=${wasmDir}`,
    '--also', `test=${path.join(here, 'pages')}`], { stdio: ['ignore', 'pipe', 'inherit'] });
  base = await new Promise((resolve, reject) => {
    server.stdout.once('data', (data) => {
      const match = /serving (\S+)/.exec(String(data));
      if (match) resolve(match[1]);
      else reject(new Error(`server said: ${data}`));
    });
    server.once('exit', (code) => reject(new Error(`server exited with ${code}`)));
  });
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--autoplay-policy=no-user-gesture-required',
    '--use-fake-ui-for-media-stream', '--use-fake-device-for-media-stream'];
  // Chromium refuses to start as root with its sandbox.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  browser = await chromium.launch({ executablePath: findChromium(), headless: true, args });
});

after(async () => {
  await browser?.close();
  server?.kill();
  fs.rmSync(work, { recursive: true, force: true });
});

// A fresh context (its own storage) and page, with the console watched.
// `prepare` runs on the page before it loads (routes, init scripts).
async function openPage(address, size = { width: 640, height: 400 }, { serviceWorkers = 'allow', prepare = null, hasTouch = false } = {}) {
  const context = await browser.newContext({ viewport: size, deviceScaleFactor: 1, acceptDownloads: true, serviceWorkers, hasTouch });
  const page = await context.newPage();
  if (prepare !== null) await prepare(page);
  const errors = [];
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(new URL(address, base).href);
  return { context, page, errors };
}

// The canvas alone, without the page's lines and bar over it.
const overPicture = '#bar, #hint, #message, #loading, #update { visibility: hidden !important; }';

// Mean brightness (0 .. 255) and share of lit pixels of the canvas now.
async function picture(page) {
  const png = await page.locator('#picture').screenshot({ style: overPicture });
  const file = path.join(work, `shot-${Date.now()}-${Math.random()}.png`);
  fs.writeFileSync(file, png);
  const mean = Number(execFileSync('convert', [file, '-colorspace', 'Gray', '-format', '%[fx:255*mean]', 'info:']));
  return { png, mean };
}

async function waitForData(page, key, predicate, timeout = 20000) {
  await page.waitForFunction(([k, p]) => {
    const v = document.body.dataset[k];
    return v !== undefined && new Function('v', `return ${p}`)(v);
  }, [key, predicate], { timeout });
}

// The panel's text colour (160, 255, 160) somewhere on the canvas.
async function panelShown(page) {
  const png = await page.locator('#picture').screenshot({ style: overPicture });
  const file = path.join(work, `panel-${Date.now()}.png`);
  fs.writeFileSync(file, png);
  const count = execFileSync('convert', [file, '-fill', 'black', '+opaque', 'rgb(160,255,160)', '-fill', 'white',
    '-opaque', 'rgb(160,255,160)', '-format', '%[fx:w*h*mean]', 'info:']);
  return Number(count) > 50;
}

describe('the module in Chromium', () => {
  test('every frame of the frame script hashes as in the native build', { timeout: 300000 }, async () => {
    const expectedFile = process.env.GLIMMERDOT_NATIVE_HASHES;
    assert.ok(expectedFile && fs.existsSync(expectedFile), 'GLIMMERDOT_NATIVE_HASHES must name the native hashes');
    const expected = fs.readFileSync(expectedFile, 'utf8').trimEnd().split('\n');
    const { context, page } = await openPage('/test/framescript.html');
    await page.waitForFunction(() => window.frameScript !== undefined, null, { timeout: 280000, polling: 500 });
    const result = await page.evaluate(() => window.frameScript);
    await context.close();
    assert.equal(result.status, 0, `status ${result.status}: ${result.lines.slice(-3).join(' | ')}`);
    assert.equal(result.lines.length, expected.length, 'frames printed');
    const first = result.lines.findIndex((line, i) => line !== expected[i]);
    assert.equal(first, -1, first >= 0 ? `first difference at ${expected[first]} / ${result.lines[first]}` : '');
  });
});

describe('the page', () => {
  test('?demo plays, moves, opens the panel on a click and follows a resize', { timeout: 60000 }, async () => {
    const { context, page, errors } = await openPage('/?demo');
    await waitForData(page, 'track', 'v === "Glimmerdot / Demo"');
    await waitForData(page, 'frames', 'Number(v) > 30');
    const a = await picture(page);
    await page.waitForTimeout(500);
    const b = await picture(page);
    assert.ok(!a.png.equals(b.png), 'two pictures half a second apart are the same');
    assert.ok(a.mean > 2 && b.mean > 2, `black pictures (${a.mean}, ${b.mean})`);
    assert.equal(await panelShown(page), false);
    await page.locator('#picture').click({ position: { x: 320, y: 100 } });
    await page.waitForTimeout(700);
    assert.equal(await panelShown(page), true, 'no panel text after a click');

    await page.setViewportSize({ width: 800, height: 500 });
    await waitForData(page, 'size', 'v === "800x500"');
    const frames = Number(await page.evaluate(() => document.body.dataset.frames));
    await page.waitForTimeout(500);
    assert.ok(Number(await page.evaluate(() => document.body.dataset.frames)) > frames + 5, 'stopped after resize');
    const size = await page.evaluate(() => [document.getElementById('picture').width, document.getElementById('picture').height]);
    assert.deepEqual(size, [800, 500]);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('files: a tagged OGG plays with its title; an undecodable file is skipped', { timeout: 60000 }, async () => {
    const tagged = makeSound('tagged.ogg', 'sine=frequency=440:sample_rate=44100', 6,
      ['-c:a', 'libvorbis', '-metadata', 'artist=Test Artist', '-metadata', 'title=Tagged Tone']);
    const bad = path.join(work, 'broken.mp3');
    fs.writeFileSync(bad, Buffer.from('this is not a sound file at all'.repeat(50)));
    const { context, page, errors } = await openPage('/');
    await waitForData(page, 'state', 'v === "ready"');
    await page.locator('#files').setInputFiles([bad, tagged]);
    await waitForData(page, 'skipped', 'v === "broken.mp3"');
    assert.match(await page.locator('#message').textContent(), /broken\.mp3: the browser cannot decode/);
    await waitForData(page, 'track', 'v === "Test Artist / Tagged Tone"');
    await waitForData(page, 'heard', 'Number(v) > 0.5');
    // The message names the file; nothing else went to the console.
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('the settings the panel changed survive a reload; those of the address are for the visit', { timeout: 60000 }, async () => {
    const { context, page, errors } = await openPage('/?visual-fx=off');
    await waitForData(page, 'panel', '(Number(v) & 16) === 0');
    // Open the panel, then Language (row 5 of 12) turns Japanese.
    await page.locator('#picture').click({ position: { x: 320, y: 20 } });
    await page.waitForTimeout(600);
    await page.locator('#picture').click({ position: { x: 320, y: Math.floor(400 * 5.5 / 12) } });
    await waitForData(page, 'panel', '(Number(v) & 4) !== 0');
    await page.goto(new URL('/', base).href);
    await waitForData(page, 'panel', '(Number(v) & 4) !== 0 && (Number(v) & 16) !== 0');
    await page.goto(new URL('/?language=english', base).href);
    await waitForData(page, 'panel', '(Number(v) & 4) === 0');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('the microphone drives the picture; the page opens offline once loaded', { timeout: 60000 }, async () => {
    const { context, page, errors } = await openPage('/');
    await waitForData(page, 'state', 'v === "ready"');
    await page.locator('#microphone').click({ force: true });
    await waitForData(page, 'track', 'v === "Microphone"');
    // Chromium's fake microphone beeps: some frame gets sound.
    await waitForData(page, 'drawn', 'Number(v.split(" ")[1]) > 1000');
    assert.equal(await page.locator('#message').textContent(), '');
    await page.evaluate(() => navigator.serviceWorker.ready);
    await context.setOffline(true);
    await page.goto(new URL('/?demo', base).href);
    await waitForData(page, 'track', 'v === "Glimmerdot / Demo"');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('a file opened before the module has loaded is drawn from its sound', { timeout: 60000 }, async () => {
    const file = makeSound('early.ogg', 'sine=frequency=220:sample_rate=44100', 6, ['-c:a', 'libvorbis']);
    // The module's .wasm is held back until the file has gone to the frame
    // worker (no service worker, so every request passes the route).
    let release;
    const held = new Promise((resolve) => { release = resolve; });
    const { context, page, errors } = await openPage('/', undefined, {
      serviceWorkers: 'block',
      prepare: (p) => p.route('**/glimmerdot-web.wasm', async (route) => { await held; await route.continue(); }),
    });
    await page.locator('#files').setInputFiles([file]);
    await waitForData(page, 'posted', 'v === "early.ogg"');
    assert.equal(await page.evaluate(() => document.body.dataset.state), undefined, 'the module was there before the file');
    release();
    await waitForData(page, 'track', 'v === "early"');
    await waitForData(page, 'drawn', 'Number(v.split(" ")[1]) > 1000');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('the playlist: one button per file, the current one marked; a press plays that one', { timeout: 60000 }, async () => {
    const files = ['one', 'two', 'three'].map((name, i) =>
      makeSound(`${name}.ogg`, `sine=frequency=${220 * (i + 1)}:sample_rate=44100`, 20, ['-c:a', 'libvorbis']));
    const { context, page, errors } = await openPage('/');
    await waitForData(page, 'state', 'v === "ready"');
    await page.locator('#files').setInputFiles(files);
    await waitForData(page, 'track', 'v === "one"');
    const buttons = page.locator('#playlist button');
    assert.deepEqual(await buttons.allTextContents(), ['one.ogg', 'two.ogg', 'three.ogg']);
    await page.waitForFunction(() => document.querySelector('#playlist button[aria-current]')?.textContent === 'one.ogg');
    await buttons.nth(2).click();
    await waitForData(page, 'track', 'v === "three"');
    await page.waitForFunction(() => document.querySelector('#playlist button[aria-current]')?.textContent === 'three.ogg');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('files opened in the last moment of a track: the first of them plays, none is skipped', { timeout: 60000 }, async () => {
    const short = makeSound('ending.ogg', 'sine=frequency=440:sample_rate=44100', 2, ['-c:a', 'libvorbis']);
    // Long enough that its decode outlasts the end of the track before.
    const first = makeSound('first-of-two.ogg', 'sine=frequency=220:sample_rate=44100', 300, ['-c:a', 'libvorbis']);
    const second = makeSound('second-of-two.ogg', 'sine=frequency=330:sample_rate=44100', 3, ['-c:a', 'libvorbis']);
    const { context, page, errors } = await openPage('/');
    await waitForData(page, 'state', 'v === "ready"');
    await page.locator('#files').setInputFiles([short]);
    await waitForData(page, 'heard', 'Number(v) > 0.5');
    await page.locator('#seek').evaluate((bar) => { bar.value = String(Number(bar.max) - 0.05); bar.dispatchEvent(new Event('change')); });
    await page.locator('#files').setInputFiles([first, second]);
    await waitForData(page, 'track', 'v === "first-of-two" || v === "second-of-two"');
    await waitForData(page, 'heard', 'Number(v) > 0.5');
    assert.equal(await page.evaluate(() => document.body.dataset.track), 'first-of-two');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('paused or hidden, nothing is drawn; playing again, the pictures go on', { timeout: 60000 }, async () => {
    const file = makeSound('pause.ogg', 'sine=frequency=330:sample_rate=44100', 20, ['-c:a', 'libvorbis']);
    const { context, page, errors } = await openPage('/');
    await waitForData(page, 'state', 'v === "ready"');
    await page.locator('#files').setInputFiles([file]);
    await waitForData(page, 'heard', 'Number(v) > 0.5');
    const framesAfter = async (ticks) => {
      const [f0, t0] = await page.evaluate(() => [Number(document.body.dataset.frames), window.glimmerdotTicks]);
      await page.waitForFunction((t) => window.glimmerdotTicks >= t, t0 + ticks, { timeout: 20000 });
      return Number(await page.evaluate(() => document.body.dataset.frames)) - f0;
    };
    await page.keyboard.press('Space');
    await waitForData(page, 'paused', 'v === "true"');
    await framesAfter(5); // the picture of the paused second is drawn once
    assert.equal(await framesAfter(60), 0, 'frames were drawn while paused');
    await page.keyboard.press('Space');
    await waitForData(page, 'paused', 'v === "false"');
    assert.ok(await framesAfter(60) > 20, 'too few frames while playing');
    // Hidden (as a tab in the background): no frames although it plays.
    await page.evaluate(() => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
      document.dispatchEvent(new Event('visibilitychange'));
    });
    await framesAfter(5);
    assert.equal(await framesAfter(60), 0, 'frames were drawn while hidden');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('opening and closing the panel after the intro turned the title to kana keeps Language as it was', { timeout: 60000 }, async () => {
    const { context, page, errors } = await openPage('/');
    await waitForData(page, 'panel', '(Number(v) & 4) === 0');
    // The intro shows kana after its first frames, by itself.
    await waitForData(page, 'frames', 'Number(v) > 200');
    await page.keyboard.press('o');
    await waitForData(page, 'panelOpen', 'v === "true"');
    await page.keyboard.press('Escape');
    await waitForData(page, 'panelOpen', 'v === "false"');
    await page.waitForFunction(() => window.glimmerdotTicks > 0);
    await page.reload();
    await waitForData(page, 'panel', 'v !== ""');
    assert.equal(Number(await page.evaluate(() => document.body.dataset.panel)) & 4, 0, 'Language = Japanese was kept');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('controls: shown at first, real buttons, Space presses a focused one, modified keys stay the browser\'s', { timeout: 60000 }, async () => {
    const { context, page, errors } = await openPage('/');
    await waitForData(page, 'state', 'v === "ready"');
    await page.waitForFunction(() => getComputedStyle(document.getElementById('bar')).opacity === '1', null, { timeout: 5000 });
    assert.match(await page.locator('#hint').textContent(), /Open or drop music/);
    assert.equal(await page.locator('#open').evaluate((b) => b.tagName), 'BUTTON');
    // Keyboard only: Tab reaches the buttons; Space on "Demo song" plays it.
    const reached = [];
    for (let i = 0; i < 4; i++) {
      await page.keyboard.press('Tab');
      reached.push(await page.evaluate(() => document.activeElement?.id));
    }
    assert.deepEqual(reached, ['open', 'play-pause', 'mute', 'demo']);
    await page.keyboard.press('Space');
    await waitForData(page, 'track', 'v === "Glimmerdot / Demo"');
    await waitForData(page, 'heard', 'Number(v) > 0.3');
    assert.equal(await page.evaluate(() => document.body.dataset.paused), 'false', 'Space paused instead of pressing');
    assert.equal(await page.locator('#hint').isHidden(), true);
    // Ctrl+M is the browser's; M alone mutes, and the button says so.
    const ctrl = await page.evaluate(() => {
      const e = new KeyboardEvent('keydown', { key: 'm', ctrlKey: true, cancelable: true, bubbles: true });
      document.body.dispatchEvent(e);
      return e.defaultPrevented;
    });
    assert.equal(ctrl, false, 'Ctrl+M was taken from the browser');
    assert.equal(await page.locator('#mute').textContent(), 'Mute');
    await page.locator('#picture').focus();
    await page.keyboard.press('m');
    await page.waitForFunction(() => document.getElementById('mute').textContent === 'Unmute');
    // Paused by its button, it says Play.
    await page.locator('#play-pause').click();
    await page.waitForFunction(() => document.getElementById('play-pause').textContent === 'Play');
    // The latency field shows the offset applied.
    await page.locator('#latency').fill('99999');
    await page.locator('#latency').dispatchEvent('change');
    assert.equal(await page.locator('#latency').inputValue(), '2000');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('touch: the bar fades after a few seconds and a tap brings it back; reduced motion, no fade', { timeout: 60000 }, async () => {
    const { context, page, errors } = await openPage('/?demo', undefined, { hasTouch: true });
    await waitForData(page, 'track', 'v === "Glimmerdot / Demo"');
    await page.waitForFunction(() => !document.body.classList.contains('controls'), null, { timeout: 30000 });
    await page.touchscreen.tap(320, 200);
    await page.waitForFunction(() => document.body.classList.contains('controls'), null, { timeout: 5000 });
    await page.emulateMedia({ reducedMotion: 'reduce' });
    assert.equal(await page.locator('#bar').evaluate((bar) => getComputedStyle(bar).transitionDuration), '0s');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('the address: sizes must be even; ?export without a file asks for one; the message then goes', { timeout: 60000 }, async () => {
    const odd = await openPage('/?export=webm&size=641x360');
    await waitForData(odd.page, 'state', 'v === "ready"');
    assert.match(await odd.page.locator('#message').textContent(), /size=641x360: .*even numbers, at least 16x16/);
    await odd.context.close();
    const { context, page, errors } = await openPage('/?export=webm');
    await waitForData(page, 'state', 'v === "ready"');
    assert.match(await page.locator('#message').textContent(), /Open or drop a music file to make the video/);
    await page.waitForFunction(() => document.getElementById('message').textContent === '', null, { timeout: 30000 });
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('opened from file://, the page says to serve it', { timeout: 30000 }, async () => {
    const { context, page } = await openPage(`file://${path.join(site, 'index.html')}`);
    assert.match(await page.locator('#message').textContent(), /scripts\/web --serve/);
    await context.close();
  });

  test('sync: three seconds of silence, then a tone: the picture at 1.5 s is of silence, at 4 s of the tone', { timeout: 60000 }, async () => {
    const file = makeSound('late-tone.ogg',
      // From 3 s on: a kick twice a second over a loud chord.
      'aevalsrc=if(gte(t\\,3)\\,0.7*sin(2*PI*55*t)*exp(-6*mod(t\\,0.5))+0.25*sin(2*PI*220*t)+0.2*sin(2*PI*331*t)+0.15*sin(2*PI*1763*t)\\,0):s=44100', 6, ['-c:a', 'libvorbis']);
    const { context, page, errors } = await openPage('/?track-info=off');
    await waitForData(page, 'state', 'v === "ready"');
    await page.locator('#files').setInputFiles([file]);
    // The picture drawn once 1.5 s are heard was made from silence, the
    // one at 4 s from the sound. Its brightness says little here: the
    // plug-in's particles and text fly on silence too, and loud passages
    // fade harder, so what each picture was made from is checked.
    await waitForData(page, 'drawn', 'Number(v.split(" ")[0]) >= 1.5');
    const quiet = (await page.evaluate(() => document.body.dataset.drawn)).split(' ').map(Number);
    const heardQuiet = Number(await page.evaluate(() => document.body.dataset.heard));
    await waitForData(page, 'drawn', 'Number(v.split(" ")[0]) >= 4');
    const loud = (await page.evaluate(() => document.body.dataset.drawn)).split(' ').map(Number);
    const picture4 = await picture(page);
    assert.ok(quiet[0] < 1.6 && quiet[1] === 0, `the picture at 1.5 s was made from ${quiet[0]} s, level ${quiet[1]}`);
    assert.ok(loud[0] < 4.1 && loud[1] > 10000, `the picture at 4 s was made from ${loud[0]} s, level ${loud[1]}`);
    // The picture is of the second heard then, not of a second decoded ahead.
    assert.ok(Math.abs(heardQuiet - quiet[0]) < 0.1, `heard ${heardQuiet} s, drawn ${quiet[0]} s`);
    assert.ok(picture4.mean > 1, 'a black picture at 4 s');
    assert.deepEqual(errors, []);
    await context.close();
  });
});

// --- Updates through the service worker, from a host that lets browsers
// keep files for an hour.
describe('a new build', () => {
  test('is cached past the HTTP cache; an open tab keeps its own files and is told; a reload takes the new one', { timeout: 90000 }, async () => {
    const dir = fs.mkdtempSync(path.join(work, 'builds-'));
    const first = path.join(dir, 'first');
    const second = path.join(dir, 'second');
    fs.cpSync(site, first, { recursive: true });
    fs.cpSync(site, second, { recursive: true });
    // The second build differs in the export worker and in the module's
    // script, each by a line at its end, and is stamped anew.
    for (const name of ['export-worker.js', 'glimmerdot-web.mjs']) fs.appendFileSync(path.join(second, name), '\n// second build\n');
    execFileSync('node', [path.join(root, 'host/web/version-site.mjs'), second]);
    const current = path.join(dir, 'current');
    fs.symlinkSync(first, current);
    const port = 18150;
    const host = spawn('node', [path.join(root, 'host/web/serve.mjs'), current, String(port), '--max-age', '3600'],
      { stdio: ['ignore', 'pipe', 'inherit'] });
    try {
      const address = await new Promise((resolve, reject) => {
        host.stdout.once('data', (data) => resolve(/serving (\S+)/.exec(String(data))?.[1]));
        host.once('exit', (code) => reject(new Error(`the server exited with ${code}`)));
      });
      const { context, page, errors } = await openPage(address);
      await waitForData(page, 'state', 'v === "ready"');
      await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 30000 });
      // Reloaded once under the worker: the page as it serves it, with its version.
      await page.reload();
      await waitForData(page, 'version', 'v !== ""');
      const firstVersion = await page.evaluate(() => document.body.dataset.version);
      const fetchText = (name) => page.evaluate(async (n) => (await fetch(n)).text(), name);
      const versionedText = (name) => page.evaluate(async (n) => (await fetch(`${n}?v=${document.body.dataset.version}`)).text(), name);
      assert.doesNotMatch(await fetchText('export-worker.js'), /second build/);

      fs.unlinkSync(current);
      fs.symlinkSync(second, current);
      await page.evaluate(async () => (await navigator.serviceWorker.getRegistration()).update());
      await page.waitForFunction(() => !document.getElementById('update').hidden, null, { timeout: 30000 });
      assert.match(await page.locator('#update').textContent(), /A new version is ready/);
      assert.notEqual(await page.evaluate(() => document.body.dataset.latestVersion), firstVersion);
      // The open tab's workers still get the first build's files.
      assert.doesNotMatch(await versionedText('export-worker.js'), /second build/);
      assert.doesNotMatch(await versionedText('glimmerdot-web.mjs'), /second build/);

      await page.locator('#reload').click();
      await waitForData(page, 'version', `v !== "${firstVersion}" && v !== ""`);
      await waitForData(page, 'state', 'v === "ready"');
      // The new cache has the second build's files, though the HTTP cache
      // would still have handed out the first one's.
      assert.match(await versionedText('export-worker.js'), /second build/);
      assert.match(await versionedText('glimmerdot-web.mjs'), /second build/);
      assert.equal(await page.locator('#update').isHidden(), true);
      assert.deepEqual(errors, []);
      await context.close();
    } finally {
      host.kill();
    }
  });
});

// --- A mix of three hours: streamed, never held whole.

// The browser's memory now: the PSS of its processes (shared pages
// counted once), in bytes.
function browserPss() {
  const parents = new Map();
  for (const pid of fs.readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      parents.set(Number(pid), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {
      // Gone meanwhile.
    }
  }
  // Playwright starts Chromium as a child of this process.
  const rootPid = [...parents].find(([pid, parent]) => parent === process.pid &&
    /chrom/.test(fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8')))?.[0] ?? -1;
  const inTree = (pid) => {
    for (let p = pid, hops = 0; p > 1 && hops < 20; p = parents.get(p) ?? 0, hops++) if (p === rootPid) return true;
    return false;
  };
  let total = 0;
  for (const pid of parents.keys()) {
    if (!inTree(pid)) continue;
    try {
      const match = /^Pss:\s+(\d+) kB/m.exec(fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'));
      if (match) total += Number(match[1]) * 1024;
    } catch {
      // Gone meanwhile.
    }
  }
  return total;
}

// The peak of browserPss() while `work` runs, sampled every 200 ms.
async function peakPss(work) {
  let peak = browserPss();
  const timer = setInterval(() => { peak = Math.max(peak, browserPss()); }, 200);
  try {
    await work();
  } finally {
    clearInterval(timer);
  }
  return Math.max(peak, browserPss());
}

// A long MP3 from a short one looped: MPEG audio frames put end to end
// are a valid stream, so ten seconds written `times` times over.
function loopedMp3(name, times) {
  const piece = makeSound(`${name}-piece.mp3`, 'sine=frequency=110:beep_factor=6:sample_rate=44100', 10,
    ['-c:a', 'libmp3lame', '-b:a', '128k', '-write_xing', '0', '-id3v2_version', '0']);
  const bytes = fs.readFileSync(piece);
  const file = path.join(work, name);
  const fd = fs.openSync(file, 'w');
  for (let i = 0; i < times; i++) fs.writeSync(fd, bytes);
  fs.closeSync(fd);
  return file;
}

describe('a three-hour file', () => {
  let long;
  before(() => { long = loopedMp3('three-hours.mp3', 1080); });

  test('plays with a loading line, seeks to its middle and is drawn from its sound there', { timeout: 240000 }, async () => {
    const { context, page, errors } = await openPage('/');
    await waitForData(page, 'state', 'v === "ready"');
    const peak = await peakPss(async () => {
      await page.locator('#files').setInputFiles([long]);
      await waitForData(page, 'loading', 'v === "three-hours.mp3"', 5000).catch(() => {});
      await waitForData(page, 'heard', 'Number(v) > 1', 120000);
      await waitForData(page, 'drawn', 'Number(v.split(" ")[1]) > 1000', 20000);
      assert.equal(await page.locator('#loading').textContent(), '');
      const max = Number(await page.locator('#seek').getAttribute('max'));
      // Each looped piece carries the encoder's padding: a little over 3 hours.
      assert.ok(max >= 10800 && max < 10900, `the track is ${max} s long`);
      await page.locator('#seek').evaluate((bar) => { bar.value = '5400'; bar.dispatchEvent(new Event('change')); });
      await waitForData(page, 'heard', 'Number(v) > 5401', 60000);
      await waitForData(page, 'drawn', 'Number(v.split(" ")[0]) > 5401 && Number(v.split(" ")[1]) > 1000', 20000);
      await waitForData(page, 'heard', 'Number(v) > 5406', 60000);
    });
    console.log(`three-hour file played and seeked: peak browser PSS ${(peak / 2 ** 20).toFixed(0)} MiB`);
    assert.ok(peak < 1.5 * 2 ** 30, `peak PSS ${(peak / 2 ** 20).toFixed(0)} MiB`);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('a 40-minute file at 48 kHz streams, resampled in the module: it plays, seeks and is drawn from its sound; a video from its middle has 30 frames and a second of sound', { timeout: 120000 }, async () => {
    const piece = makeSound('opus-piece.ogg', 'sine=frequency=330:sample_rate=48000', 10, ['-ar', '48000', '-c:a', 'libopus']);
    const file = path.join(work, 'forty-minutes.ogg');
    execFileSync('ffmpeg', ['-loglevel', 'error', '-y', '-stream_loop', '239', '-i', piece, '-c', 'copy', file]);
    const { context, page, errors } = await openPage('/');
    const saved = watchDownloads(page);
    await waitForData(page, 'state', 'v === "ready"');
    await page.locator('#files').setInputFiles([file]);
    await waitForData(page, 'heard', 'Number(v) > 1', 60000);
    await waitForData(page, 'drawn', 'Number(v.split(" ")[1]) > 1000', 20000);
    const max = Number(await page.locator('#seek').getAttribute('max'));
    assert.ok(max >= 2400 && max < 2410, `the track is ${max} s long`);
    await page.locator('#seek').evaluate((bar) => { bar.value = '1200'; bar.dispatchEvent(new Event('change')); });
    await waitForData(page, 'drawn', 'Number(v.split(" ")[0]) > 1201 && Number(v.split(" ")[1]) > 1000', 60000);
    await page.locator('#make-video').click({ force: true });
    await page.locator('#export-duration').fill('1');
    if (await page.locator('#export-to-file').isVisible()) await page.locator('#export-to-file').uncheck();
    await page.locator('#export-start-button').click();
    await waitForData(page, 'exportState', 'v === "saved" || v === "failed"', 60000);
    assert.equal(await page.evaluate(() => document.body.dataset.exportState), 'saved',
      await page.evaluate(() => document.body.dataset.exportMessage));
    while (saved.length === 0) await new Promise((resolve) => setTimeout(resolve, 100));
    await saved[0].done;
    const video = JSON.parse(probe(saved[0].file, ['-count_frames', '-select_streams', 'v', '-show_entries', 'stream=nb_read_frames'])).streams[0];
    assert.equal(Number(video.nb_read_frames), 30);
    const packets = JSON.parse(probe(saved[0].file, ['-select_streams', 'a', '-show_entries', 'packet=pts_time,duration_time']));
    const last = packets.packets[packets.packets.length - 1];
    assert.ok(Math.abs(Number(last.pts_time) + Number(last.duration_time) - 1) <= 0.1, 'the sound is not 1 s long');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('10 s from its middle to WebM: 300 frames, 10 s of sound, memory within bounds', { timeout: 240000 }, async () => {
    const { context, page, errors } = await openPage('/?export=webm&size=640x360&fps=30&start=5400&duration=10');
    const saved = watchDownloads(page);
    await waitForData(page, 'state', 'v === "ready"');
    const peak = await peakPss(async () => {
      await page.locator('#files').setInputFiles([long]);
      await waitForData(page, 'exportState', 'v === "saved" || v === "failed"', 200000);
    });
    console.log(`10 s export from the middle of the three-hour file: peak browser PSS ${(peak / 2 ** 20).toFixed(0)} MiB`);
    assert.equal(await page.evaluate(() => document.body.dataset.exportState), 'saved',
      await page.evaluate(() => document.body.dataset.exportMessage));
    await waitForData(page, 'exportState', 'v === "saved"');
    await page.waitForFunction(() => true);
    while (saved.length === 0) await new Promise((resolve) => setTimeout(resolve, 100));
    await saved[0].done;
    const video = JSON.parse(probe(saved[0].file, ['-count_frames', '-select_streams', 'v', '-show_entries', 'stream=nb_read_frames'])).streams[0];
    assert.equal(Number(video.nb_read_frames), 300);
    const packets = JSON.parse(probe(saved[0].file, ['-select_streams', 'a', '-show_entries', 'packet=pts_time,duration_time']));
    const last = packets.packets[packets.packets.length - 1];
    assert.ok(Math.abs(Number(last.pts_time) + Number(last.duration_time) - 10) <= 0.1, 'the sound is not 10 s long');
    // The frames are of the sound (a beep six times a second), not black.
    const out = path.join(work, 'long-150.png');
    execFileSync('ffmpeg', ['-v', 'error', '-y', '-i', saved[0].file, '-vf', 'select=eq(n\\,150)', '-frames:v', '1', out]);
    assert.ok(Number(execFileSync('convert', [out, '-colorspace', 'Gray', '-format', '%[fx:255*mean]', 'info:'])) > 2);
    assert.ok(peak < 1.5 * 2 ** 30, `peak PSS ${(peak / 2 ** 20).toFixed(0)} MiB`);
    assert.deepEqual(errors, []);
    await context.close();
  });
});

// --- Making a video (the export worker, WebCodecs and the muxer).

function probe(file, args) {
  return execFileSync('ffprobe', ['-v', 'error', ...args, '-of', 'json', file]).toString();
}

// Downloads while `action` runs and for `waitMs` after; the saved paths.
function watchDownloads(page) {
  const saved = [];
  page.on('download', async (download) => {
    const file = path.join(work, `${saved.length}-${download.suggestedFilename()}`);
    saved.push({ name: download.suggestedFilename(), file, done: download.saveAs(file) });
  });
  return saved;
}

describe('making a video', () => {
  test('the demo at 640x360, 30 fps, 10 s to WebM: VP9 with 300 frames, Opus of 10 s, moving pictures', { timeout: 120000 }, async () => {
    const { context, page, errors } = await openPage('/?demo&export=webm&size=640x360&fps=30&duration=10');
    const saved = watchDownloads(page);
    await waitForData(page, 'exportState', 'v === "saved" || v === "failed"', 100000);
    assert.equal(await page.evaluate(() => document.body.dataset.exportState), 'saved',
      await page.evaluate(() => document.body.dataset.exportMessage));
    await page.waitForTimeout(300);
    assert.equal(saved.length, 1);
    await saved[0].done;
    assert.equal(saved[0].name, 'Glimmerdot - Demo.webm');
    const video = JSON.parse(probe(saved[0].file, ['-count_frames', '-select_streams', 'v', '-show_entries',
      'stream=codec_name,width,height,nb_read_frames,color_range,color_space,color_transfer,color_primaries'])).streams[0];
    assert.deepEqual([video.codec_name, video.width, video.height, Number(video.nb_read_frames)], ['vp9', 640, 360, 300]);
    // The colours as render writes them.
    assert.deepEqual([video.color_range, video.color_space, video.color_transfer, video.color_primaries], ['tv', 'bt709', 'bt709', 'bt709']);
    const packets = JSON.parse(probe(saved[0].file, ['-select_streams', 'a', '-show_entries', 'stream=codec_name:packet=pts_time,duration_time']));
    assert.equal(packets.streams[0].codec_name, 'opus');
    const last = packets.packets[packets.packets.length - 1];
    const seconds = Number(last.pts_time) + Number(last.duration_time);
    assert.ok(Math.abs(seconds - 10) <= 0.1, `Opus stream of ${seconds} s`);
    // Two decoded frames a third of a second apart differ, and are not black.
    const shots = [100, 110].map((n) => {
      const out = path.join(work, `decoded-${n}.png`);
      execFileSync('ffmpeg', ['-v', 'error', '-y', '-i', saved[0].file, '-vf', `select=eq(n\\,${n})`, '-frames:v', '1', out]);
      return { bytes: fs.readFileSync(out), mean: Number(execFileSync('convert', [out, '-colorspace', 'Gray', '-format', '%[fx:255*mean]', 'info:'])) };
    });
    assert.ok(!shots[0].bytes.equals(shots[1].bytes), 'decoded frames 100 and 110 are the same');
    assert.ok(shots[0].mean > 2 && shots[1].mean > 2, `black frames (${shots[0].mean}, ${shots[1].mean})`);
    assert.deepEqual(errors, []);
    await context.close();
  });

  // The encoded pictures against render's frames of the same range (its
  // Y4M, the pictures its encoders get), by ffmpeg's SSIM filter, as
  // tests/host/render/measure-codecs.sh measures render's own videos. The
  // demo's seconds 10 to 15 at 720p are among its hardest (fine particles
  // and text); render's own WebM and MP4 reach 0.974 over the whole demo.
  for (const format of ['webm', 'mp4']) {
    test(`the ${format === 'webm' ? 'WebM' : 'MP4'} export's pictures are as close to render's frames as render's own videos (SSIM at least 0.97)`, { timeout: 120000 }, async (t) => {
      const { context, page, errors } = await openPage(`/?demo&export=${format}&size=1280x720&fps=30&start=10&duration=5`);
      const saved = watchDownloads(page);
      await waitForData(page, 'exportState', 'v === "saved" || v === "failed"', 100000);
      const state = await page.evaluate(() => document.body.dataset.exportState);
      const message = await page.evaluate(() => document.body.dataset.exportMessage);
      if (format === 'mp4' && state === 'failed' && /cannot encode H\.264/.test(message)) {
        t.skip('this Chromium has no H.264 encoder');
        await context.close();
        return;
      }
      assert.equal(state, 'saved', message);
      while (saved.length === 0) await new Promise((resolve) => setTimeout(resolve, 100));
      await saved[0].done;
      assert.deepEqual(errors, []);
      await context.close();
      const program = process.env.GLIMMERDOT_PROGRAM ?? path.join(root, 'build/glimmerdot');
      const frames = path.join(work, `demo-10-15-${format}.y4m`);
      execFileSync(program, ['render', '--demo', '-o', frames, '--size', '1280x720', '--fps', '30', '--start', '10', '--duration', '5', '--quiet']);
      const measured = spawnSync('ffmpeg', ['-nostdin', '-v', 'info', '-i', saved[0].file, '-i', frames, '-lavfi',
        '[0:v]settb=1/30,setpts=N[a];[1:v]settb=1/30,setpts=N[b];[a][b]ssim', '-f', 'null', '-'], { encoding: 'utf8' });
      const ssim = Number(/SSIM .* All:([0-9.]+)/.exec(measured.stderr)?.[1]);
      console.log(`${format} export of the demo's seconds 10 to 15 at 720p: SSIM ${ssim} against render's frames`);
      assert.ok(ssim >= 0.97, `SSIM ${ssim}`);
    });
  }

  test('H.264 in MP4 where Chromium encodes it, else refused with the reason', { timeout: 60000 }, async () => {
    const { context, page } = await openPage('/?demo&export=mp4&size=640x360&fps=30&duration=2');
    const saved = watchDownloads(page);
    await waitForData(page, 'exportState', 'v === "saved" || v === "failed"', 50000);
    const state = await page.evaluate(() => document.body.dataset.exportState);
    const message = await page.evaluate(() => document.body.dataset.exportMessage);
    const offered = await page.evaluate(async () =>
      (await VideoEncoder.isConfigSupported({ codec: 'avc1.42001f', width: 640, height: 360 })).supported === true);
    if (offered) {
      assert.equal(state, 'saved', message);
      await page.waitForTimeout(300);
      await saved[0].done;
      const video = JSON.parse(probe(saved[0].file, ['-select_streams', 'v', '-show_entries', 'stream=codec_name'])).streams[0];
      assert.equal(video.codec_name, 'h264');
    } else {
      assert.equal(state, 'failed');
      assert.match(message, /cannot encode H\.264/);
      await page.waitForTimeout(300);
      assert.equal(saved.length, 0);
    }
    await context.close();
  });

  test('cancel half way: no download, the page plays on, and a second export succeeds', { timeout: 120000 }, async () => {
    const { context, page, errors } = await openPage('/?demo&export=webm&size=640x360&fps=30&duration=30');
    const saved = watchDownloads(page);
    await waitForData(page, 'exportDone', 'Number(v) >= 200', 60000);
    await page.evaluate(() => window.glimmerdotCancelExport());
    const frames = Number(await page.evaluate(() => document.body.dataset.frames));
    await page.waitForTimeout(1500);
    assert.equal(await page.evaluate(() => document.body.dataset.exportState), 'cancelled');
    assert.equal(saved.length, 0, 'a download after cancel');
    assert.ok(Number(await page.evaluate(() => document.body.dataset.frames)) > frames + 20, 'the live page stopped');
    // A second one through the dialog: 2 s at 1280x720.
    await page.locator('#make-video').click({ force: true });
    // A duration of 0 is refused with the reason, not made 0.1 s long.
    await page.locator('#export-duration').fill('0');
    await page.locator('#export-start-button').click();
    assert.match(await page.locator('#export-status').textContent(), /must be above 0/);
    await page.locator('#export-duration').fill('2');
    // Into memory and a download (a file picker would wait for a person).
    if (await page.locator('#export-to-file').isVisible()) await page.locator('#export-to-file').uncheck();
    await page.locator('#export-start-button').click();
    await waitForData(page, 'exportState', 'v === "saved" || v === "failed"', 60000);
    assert.equal(await page.evaluate(() => document.body.dataset.exportState), 'saved');
    await page.waitForTimeout(300);
    assert.equal(saved.length, 1);
    await saved[0].done;
    const video = JSON.parse(probe(saved[0].file, ['-count_frames', '-select_streams', 'v', '-show_entries', 'stream=width,height,nb_read_frames'])).streams[0];
    assert.deepEqual([video.width, video.height, Number(video.nb_read_frames)], [1280, 720, 60]);
    assert.deepEqual(errors, []);
    await context.close();
  });

  // The export's frame hashes for `file` from the address's range, and
  // render's for the same range (32-bit FNV-1a over each frame's RGB).
  async function pageHashes(file, range) {
    const { context, page, errors } = await openPage(`/?export=webm&size=320x240&fps=30&${range}&frame-hashes`);
    await waitForData(page, 'state', 'v === "ready"');
    await page.locator('#files').setInputFiles([file]);
    await waitForData(page, 'exportState', 'v === "saved" || v === "failed"', 50000);
    const state = await page.evaluate(() => document.body.dataset.exportState);
    assert.equal(state, 'saved', await page.evaluate(() => document.body.dataset.exportMessage));
    const hashes = (await page.evaluate(() => document.body.dataset.exportHashes ?? '')).split(' ');
    assert.deepEqual(errors, []);
    await context.close();
    return hashes;
  }
  function renderHashes(file, args) {
    const program = process.env.GLIMMERDOT_PROGRAM ?? path.join(root, 'build/glimmerdot');
    assert.ok(fs.existsSync(program), `${program} (glimmerdot render) is not built`);
    const frames = fs.mkdtempSync(path.join(work, 'render-frames-'));
    execFileSync(program, ['render', file, '-o', path.join(frames, '%05d.png'), '--size', '320x240', '--fps', '30',
      ...args, '--quiet']);
    return fs.readdirSync(frames).sort().map((name) => {
      const rgb = execFileSync('convert', [path.join(frames, name), '-depth', '8', 'rgb:-']);
      let h = 0x811c9dc5;
      for (let i = 0; i + 2 < rgb.length; i += 3) {
        h ^= (rgb[i] << 16) | (rgb[i + 1] << 8) | rgb[i + 2];
        h = Math.imul(h, 0x01000193) >>> 0;
      }
      return h.toString(16).padStart(8, '0');
    });
  }

  // Sound files as render and the page both take them: 16-bit PCM, made
  // here with ffmpeg from a pulsing sine.
  function pcmFile(name, rate, layoutFilter) {
    const file = path.join(work, name);
    execFileSync('ffmpeg', ['-loglevel', 'error', '-y', '-f', 'lavfi', '-i', `sine=frequency=110:beep_factor=6:sample_rate=${rate}`,
      '-t', '4', '-af', layoutFilter, '-ar', String(rate), '-c:a', 'pcm_s16le', file]);
    return file;
  }
  const hashCases = [
    { name: 'a stereo WAV at 44.1 kHz', file: () => pcmFile('pulses.wav', 44100, 'pan=stereo|c0=c0|c1=c0') },
    // Only render's downmix puts the centre into the picture: front left
    // and right alone are silence.
    { name: 'a 5.1 WAV with its music in the centre channel alone', file: () => pcmFile('centre.wav', 44100, 'pan=5.1|FC=c0') },
    // The rate conversion is render's resampler's, sample for sample.
    { name: 'a stereo WAV at 48 kHz', file: () => pcmFile('pulses-48k.wav', 48000, 'pan=stereo|c0=c0|c1=0.5*c0') },
  ];
  for (const c of hashCases) {
    test(`the frames before encoding are those glimmerdot render makes, for ${c.name}`, { timeout: 60000 }, async () => {
      const file = c.file();
      const hashes = await pageHashes(file, 'start=0.5&duration=2');
      const expected = renderHashes(file, ['--start', '0.5', '--duration', '2']);
      assert.equal(expected.length, 60);
      assert.equal(hashes.length, expected.length);
      const first = hashes.findIndex((h, i) => h !== expected[i]);
      assert.equal(first, -1, `frame ${first} differs`);
    });
  }

  test('the frames before encoding are render\'s for a streamed 5.1 FLAC at 48 kHz, from its middle', { timeout: 90000 }, async () => {
    // Five minutes of six channels at 48 kHz are more than the page decodes
    // whole: it streams them, from a second before the start, converting
    // each piece as it comes; render seeks there.
    const file = path.join(work, 'centre-48k.flac');
    execFileSync('ffmpeg', ['-loglevel', 'error', '-y', '-f', 'lavfi', '-i', 'sine=frequency=110:beep_factor=6:sample_rate=48000',
      '-t', '300', '-af', 'pan=5.1|FC=c0|FL=0.25*c0', '-c:a', 'flac', file]);
    const hashes = await pageHashes(file, 'start=150.3&duration=2');
    const expected = renderHashes(file, ['--start', '150.3', '--duration', '2']);
    assert.equal(expected.length, 60);
    assert.equal(hashes.length, expected.length);
    const first = hashes.findIndex((h, i) => h !== expected[i]);
    assert.equal(first, -1, `frame ${first} differs`);
  });

  test('a start exactly at the end of the track: render\'s message, no video', { timeout: 60000 }, async () => {
    // 2 s exactly: render says the start "is the end of the track".
    const wav = path.join(work, 'two-seconds.wav');
    execFileSync('ffmpeg', ['-loglevel', 'error', '-y', '-f', 'lavfi', '-i', 'sine=frequency=220:sample_rate=44100',
      '-t', '2', '-ac', '2', '-c:a', 'pcm_s16le', wav]);
    const program = process.env.GLIMMERDOT_PROGRAM ?? path.join(root, 'build/glimmerdot');
    const rendered = spawnSync(program, ['render', wav, '-o', path.join(work, 'at-end.mp4'), '--start', '2'], { encoding: 'utf8' });
    assert.notEqual(rendered.status, 0);
    const said = /the start, .*$/m.exec(rendered.stderr)?.[0];
    assert.equal(said, 'the start, 2.00 s, is the end of the track; nothing is left to render');
    const { context, page, errors } = await openPage('/?export=webm&size=160x120&fps=30&start=2');
    const saved = watchDownloads(page);
    await waitForData(page, 'state', 'v === "ready"');
    await page.locator('#files').setInputFiles([wav]);
    await waitForData(page, 'exportState', 'v === "saved" || v === "failed"', 50000);
    assert.equal(await page.evaluate(() => document.body.dataset.exportState), 'failed');
    assert.match(await page.evaluate(() => document.body.dataset.exportMessage), new RegExp(said.replace(/[.;]/g, '\\$&')));
    await page.waitForTimeout(300);
    assert.equal(saved.length, 0);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('a whole track of 1.01 s at 30 fps: 31 frames, as render makes them (every frame that starts inside)', { timeout: 60000 }, async () => {
    const program = process.env.GLIMMERDOT_PROGRAM ?? path.join(root, 'build/glimmerdot');
    const wav = path.join(work, 'odd-length.wav');
    execFileSync('ffmpeg', ['-loglevel', 'error', '-y', '-f', 'lavfi', '-i', 'sine=frequency=220:sample_rate=44100',
      '-af', 'atrim=end_sample=44541', '-ac', '2', '-c:a', 'pcm_s16le', wav]);
    const { context, page, errors } = await openPage('/?export=webm&size=160x120&fps=30&frame-hashes');
    await waitForData(page, 'state', 'v === "ready"');
    await page.locator('#files').setInputFiles([wav]);
    await waitForData(page, 'exportState', 'v === "saved" || v === "failed"', 50000);
    const hashes = (await page.evaluate(() => document.body.dataset.exportHashes ?? '')).split(' ');
    assert.deepEqual(errors, []);
    await context.close();
    const frames = path.join(work, 'odd-length-frames');
    fs.mkdirSync(frames);
    execFileSync(program, ['render', wav, '-o', path.join(frames, '%05d.png'), '--size', '160x120', '--fps', '30', '--quiet']);
    assert.equal(fs.readdirSync(frames).length, 31, 'render');
    assert.equal(hashes.length, 31, 'the page');
  });

  test('keyboard only: open a file, pause and play, open and close the panel, make a video', { timeout: 90000 }, async () => {
    const file = makeSound('keys.ogg', 'sine=frequency=220:beep_factor=4:sample_rate=44100', 8, ['-c:a', 'libvorbis']);
    const { context, page, errors } = await openPage('/');
    const saved = watchDownloads(page);
    await waitForData(page, 'state', 'v === "ready"');
    // Tab until `id` has the focus.
    const tabTo = async (id) => {
      for (let i = 0; i < 40; i++) {
        if (await page.evaluate(() => document.activeElement?.id) === id) return;
        await page.keyboard.press('Tab');
      }
      assert.fail(`Tab never reached #${id}`);
    };
    // Asked for before the key: Playwright takes over the file chooser only
    // once someone waits for it, and the calls below come after that.
    const choosing = page.waitForEvent('filechooser', { timeout: 30000 });
    await tabTo('open');
    await page.keyboard.press('Enter');
    const chooser = await choosing;
    await chooser.setFiles([file]);
    await waitForData(page, 'track', 'v === "keys"');
    await waitForData(page, 'heard', 'Number(v) > 0.3');
    await tabTo('play-pause');
    await page.keyboard.press('Space');
    await waitForData(page, 'paused', 'v === "true"');
    await page.keyboard.press('Space');
    await waitForData(page, 'paused', 'v === "false"');
    await page.keyboard.press('o');
    await waitForData(page, 'panelOpen', 'v === "true"');
    assert.equal(await panelShown(page), true, 'no panel after O');
    await page.keyboard.press('Escape');
    await waitForData(page, 'panelOpen', 'v === "false"');
    await tabTo('make-video');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.getElementById('export-dialog').open);
    await tabTo('export-duration');
    await page.keyboard.type('1');
    if (await page.locator('#export-to-file').isVisible()) {
      await tabTo('export-to-file');
      await page.keyboard.press('Space');
      assert.equal(await page.locator('#export-to-file').isChecked(), false);
    }
    await tabTo('export-start-button');
    await page.keyboard.press('Enter');
    await waitForData(page, 'exportState', 'v === "saved" || v === "failed"', 60000);
    assert.equal(await page.evaluate(() => document.body.dataset.exportState), 'saved',
      await page.evaluate(() => document.body.dataset.exportMessage));
    await page.waitForFunction(() => true);
    while (saved.length === 0) await new Promise((resolve) => setTimeout(resolve, 100));
    await saved[0].done;
    const video = JSON.parse(probe(saved[0].file, ['-count_frames', '-select_streams', 'v', '-show_entries', 'stream=nb_read_frames'])).streams[0];
    assert.equal(Number(video.nb_read_frames), 30);
    // The dialog says plainly what an MP4's sound is.
    await page.locator('#export-format').selectOption('mp4');
    const aac = await page.evaluate(async () =>
      (await AudioEncoder.isConfigSupported({ codec: 'mp4a.40.2', sampleRate: 44100, numberOfChannels: 2, bitrate: 160000 })).supported === true);
    const h264 = await page.locator('#export-format option[value="mp4"]').isEnabled();
    if (h264 && !aac) assert.match(await page.locator('#export-format-note').textContent(), /MP4 has Opus sound/);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('titles as render gives them: the frames of tagged files in five tag formats and many scripts equal render\'s', { timeout: 300000 }, async () => {
    const program = process.env.GLIMMERDOT_PROGRAM ?? path.join(root, 'build/glimmerdot');
    // Silence, so that only the title (Track Info) and the times are drawn.
    // The browser's MP3 decoder keeps the encoder's delay that render's
    // drops, so the MP3 tracks are a little longer and their frames are
    // compared by the title alone.
    const cases = [
      { name: 'info.wav', codec: ['-c:a', 'pcm_s16le'], artist: 'Mötley Crüe', title: 'Dr. Feelgood', display: 'Motley Crue / Dr. Feelgood' },
      { name: 'v23.mp3', codec: ['-c:a', 'libmp3lame', '-id3v2_version', '3'], artist: 'AC/DC', title: 'Back in Black', display: 'AC/DC / Back in Black', titleOnly: true },
      { name: 'v24.mp3', codec: ['-c:a', 'libmp3lame', '-id3v2_version', '4'], artist: '', title: 'A title much longer than the thirty-two characters of a line', display: 'A title much longer than the...', titleOnly: true },
      { name: 'comments.ogg', codec: ['-c:a', 'libvorbis'], artist: 'Sigur Rós', title: '   ', display: 'Sigur Ros / comments' },
      { name: 'atoms.m4a', codec: ['-c:a', 'aac'], artist: 'Björk', title: 'Jóga', display: 'Bjork / Joga' },
      // Render's transliteration in the module, with its data fetched for
      // titles that are not plain ASCII: Japanese through kakasi (Hepburn
      // romaji), other scripts through ICU, an emoji grapheme as one '?'.
      // Half a second of frames is enough to compare the title by.
      { name: 'kanji.ogg', codec: ['-c:a', 'libvorbis'], artist: '東京事変', title: '群青日和', display: 'toukyou jihen / gunjou hiyori', seconds: 0.5 },
      { name: 'kana.ogg', codec: ['-c:a', 'libvorbis'], artist: 'スピッツ', title: 'ひまわり', display: 'supittsu / himawari', seconds: 0.5 },
      { name: 'mixed.m4a', codec: ['-c:a', 'aac'], artist: 'L\'Arc~en~Ciel', title: '虹 Niji', display: 'L\'Arc~en~Ciel / niji Niji', seconds: 0.5 },
      { name: 'emoji.ogg', codec: ['-c:a', 'libvorbis'], artist: 'Sparkles ✨', title: '✨', display: 'Sparkles ? / ?', seconds: 0.5 },
      { name: 'joined.ogg', codec: ['-c:a', 'libvorbis'], artist: 'Family 👨‍👩‍👧‍👦', title: '👍🏽 OK', display: 'Family ? / ? OK', seconds: 0.5 },
      { name: 'flag.ogg', codec: ['-c:a', 'libvorbis'], artist: '🇯🇵 🇫🇷', title: 'Flags', display: '? ? / Flags', seconds: 0.5 },
      { name: 'accents.wav', codec: ['-c:a', 'pcm_s16le'], artist: 'Beyoncé', title: 'Déjà Vu Ærøskøbing', display: 'Beyonce / Deja Vu AEroskobing', seconds: 0.5 },
      { name: 'cyrillic.ogg', codec: ['-c:a', 'libvorbis'], artist: 'Кино', title: 'Группа крови', display: 'Kino / Gruppa krovi', seconds: 0.5 },
      { name: 'greek.ogg', codec: ['-c:a', 'libvorbis'], artist: 'Βαγγέλης', title: 'Ώρα Ελλάδος', display: 'Bangeles / Ora Ellados', seconds: 0.5 },
    ];
    for (const c of cases) {
      const file = path.join(work, c.name);
      execFileSync('ffmpeg', ['-loglevel', 'error', '-y', '-f', 'lavfi', '-i', 'anullsrc=r=44100:cl=stereo', '-t', '3', ...c.codec,
        '-metadata', `artist=${c.artist}`, '-metadata', `title=${c.title}`, file]);
      const seconds = String(c.seconds ?? 1);
      // The titles' data is fetched only for names that are not printable
      // ASCII, kakasi's dictionaries only for kana or kanji.
      const fetched = new Set();
      const watchTitles = async (p) => p.context().on('request', (r) => {
        const at = new URL(r.url()).pathname;
        if (at.includes('/titles/')) fetched.add(at.slice(at.lastIndexOf('/') + 1));
      });
      const { context, page, errors } = await openPage(`/?export=webm&size=320x240&fps=30&duration=${seconds}&frame-hashes`,
        undefined, { prepare: watchTitles });
      await waitForData(page, 'state', 'v === "ready"');
      await page.locator('#files').setInputFiles([file]);
      await waitForData(page, 'exportState', 'v === "saved" || v === "failed"', 50000);
      const track = await page.evaluate(() => document.body.dataset.track);
      const hashes = (await page.evaluate(() => document.body.dataset.exportHashes ?? '')).split(' ');
      assert.deepEqual(errors, [], c.name);
      await context.close();
      assert.equal(track, c.display, c.name);
      const names = c.artist + c.title + c.name;
      const wanted = /[^\x20-\x7e]/.test(names) ? ['icu.dat'] : [];
      if (/[\p{Script=Han}\p{Script=Hiragana}\p{Script=Katakana}]/u.test(names)) wanted.push('itaijidict', 'kanwadict');
      assert.deepEqual([...fetched].sort(), wanted.sort(), `${c.name}: the titles' data fetched`);
      if (c.titleOnly) continue;

      const frames = path.join(work, `title-frames-${c.name}`);
      fs.mkdirSync(frames);
      execFileSync(program, ['render', file, '-o', path.join(frames, '%05d.png'), '--size', '320x240', '--fps', '30', '--duration', seconds, '--quiet']);
      const expected = fs.readdirSync(frames).sort().map((name) => {
        const rgb = execFileSync('convert', [path.join(frames, name), '-depth', '8', 'rgb:-']);
        let h = 0x811c9dc5;
        for (let i = 0; i + 2 < rgb.length; i += 3) {
          h ^= (rgb[i] << 16) | (rgb[i + 1] << 8) | rgb[i + 2];
          h = Math.imul(h, 0x01000193) >>> 0;
        }
        return h.toString(16).padStart(8, '0');
      });
      assert.equal(hashes.length, expected.length, c.name);
      const first = hashes.findIndex((h, i) => h !== expected[i]);
      assert.equal(first, -1, `${c.name}: frame ${first} differs from render's`);
    }
  });

  test('the address form with a file from the file input; an undecodable one gives a message and no download', { timeout: 60000 }, async () => {
    const tagged = makeSound('export-tagged.ogg', 'sine=frequency=330:sample_rate=44100', 4,
      ['-c:a', 'libvorbis', '-metadata', 'artist=Export/Artist', '-metadata', 'title=Tone: One']);
    const { context, page, errors } = await openPage('/?export=webm&size=320x240&fps=30&duration=2&start=1');
    const saved = watchDownloads(page);
    await waitForData(page, 'state', 'v === "ready"');
    await page.locator('#files').setInputFiles([tagged]);
    await waitForData(page, 'exportState', 'v === "saved" || v === "failed"', 50000);
    await page.waitForTimeout(300);
    assert.equal(saved.length, 1);
    assert.equal(saved[0].name, 'Export Artist - Tone One.webm');
    await saved[0].done;
    const video = JSON.parse(probe(saved[0].file, ['-count_frames', '-select_streams', 'v', '-show_entries', 'stream=width,height,nb_read_frames'])).streams[0];
    assert.deepEqual([video.width, video.height, Number(video.nb_read_frames)], [320, 240, 60]);
    assert.deepEqual(errors, []);
    await context.close();

    const bad = path.join(work, 'not-audio.ogg');
    fs.writeFileSync(bad, Buffer.from('no sound in here '.repeat(100)));
    const second = await openPage('/?export=webm&size=320x240&fps=30&duration=2');
    const none = watchDownloads(second.page);
    await waitForData(second.page, 'state', 'v === "ready"');
    await second.page.locator('#files').setInputFiles([bad]);
    await waitForData(second.page, 'exportState', 'v === "failed"');
    assert.match(await second.page.locator('#message').textContent(), /not-audio\.ogg: the browser cannot decode this file; no video was made/);
    await second.page.waitForTimeout(500);
    assert.equal(none.length, 0);
    await second.context.close();
  });
});
