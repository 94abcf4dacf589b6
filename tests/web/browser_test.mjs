// The browser build in headless Chromium, as a phone's player meets it: the page loads from
// 127.0.0.1 on a 1080 x 2340 phone screen, Scene_1 is won with touches the browser dispatches
// (its winning replay, moved onto this screen), the level's title is drawn, a reload finds the
// level advanced in the stored profile, a reload with the network gone still starts the game,
// and a second tab is refused with the desktop's sentence. A screenshot of the lever phase goes
// to out/web-test/.
//
//   node tests/web/browser_test.mjs          (after `bash scripts/web --build` and a native build)
//
// Environment: HOIST_WEB_DIR (default out/web), HOIST (a native hoist, default out/test/hoist,
// for moving the replay onto the screen), CHROMIUM (default chromium). Exit 0 when every check
// passed; the last line says "N passed, N failed". Chromium is driven through the DevTools
// protocol on a pipe, so nothing but Node and Chromium is needed.
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const webDir = path.resolve(root, process.env.HOIST_WEB_DIR || 'out/web');
const native = path.resolve(root, process.env.HOIST || 'out/test/hoist');
const outDir = path.join(root, 'out/web-test');
// 1080 x 2340 device pixels (HOIST_WEB_HEIGHT: another phone height in device pixels, 1080 wide).
const SCREEN = { width: 360, height: Number(process.env.HOIST_WEB_HEIGHT || 2340) / 3, scale: 3 };
const IN_USE = 'the profile in /profile/hoist is in use by another running copy of the game; close it first';
const results = [];

function check(name, ok, detail = '') {
  results.push(ok);
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${name}${detail ? ': ' + detail : ''}`);
  return ok;
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// [SECTION] A static server for out/web

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.png': 'image/png', '.webmanifest': 'application/manifest+json', '.data': 'application/octet-stream' };

function serve() {
  const server = http.createServer((req, res) => {
    let file = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    if (file.endsWith('/')) file += 'index.html';
    const full = path.join(webDir, path.normalize(file));
    if (!full.startsWith(webDir) || !fs.existsSync(full)) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { 'Content-Type': types[path.extname(full)] || 'application/octet-stream', 'Cache-Control': 'no-cache' });
    fs.createReadStream(full).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// [SECTION] The DevTools protocol on a pipe (fd 3 to Chromium, fd 4 from it)

class Browser {
  constructor() {
    this.profile = fs.mkdtempSync(path.join(os.tmpdir(), 'hoist-chromium-'));
    const args = ['--headless=new', '--remote-debugging-pipe', `--user-data-dir=${this.profile}`,
      '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-first-run', '--no-default-browser-check',
      '--disable-background-timer-throttling', '--disable-renderer-backgrounding', '--mute-audio', 'about:blank'];
    if (process.getuid && process.getuid() === 0) args.unshift('--no-sandbox');
    // In a process group of its own, so that closing it ends its helpers too (one still writing
    // into the profile folder made removing it fail now and then).
    this.proc = spawn(process.env.CHROMIUM || 'chromium', args, { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'], detached: true });
    this.proc.stderr.on('data', () => {});
    this.next = 1;
    this.waiting = new Map();
    this.listeners = [];
    let buffer = '';
    this.proc.stdio[4].on('data', (chunk) => {
      buffer += chunk.toString('utf8');
      let end;
      while ((end = buffer.indexOf('\0')) >= 0) {
        const message = JSON.parse(buffer.slice(0, end));
        buffer = buffer.slice(end + 1);
        if (message.id && this.waiting.has(message.id)) {
          const { resolve, reject } = this.waiting.get(message.id);
          this.waiting.delete(message.id);
          if (message.error) reject(new Error(message.error.message));
          else resolve(message.result);
        } else {
          for (const l of this.listeners) l(message);
        }
      }
    });
  }

  send(method, params = {}, sessionId = undefined) {
    const id = this.next++;
    const message = { id, method, params };
    if (sessionId) message.sessionId = sessionId;
    this.proc.stdio[3].write(JSON.stringify(message) + '\0');
    return new Promise((resolve, reject) => this.waiting.set(id, { resolve, reject }));
  }

  async page(width, height, scale) {
    const { targetId } = await this.send('Target.createTarget', { url: 'about:blank' });
    const { sessionId } = await this.send('Target.attachToTarget', { targetId, flatten: true });
    const page = new Page(this, sessionId, targetId);
    // What the page says goes to out/web-test/console-N.log.
    const log = fs.createWriteStream(path.join(outDir, `console-${this.next}.log`));
    this.listeners.push((m) => {
      if (m.sessionId !== sessionId) return;
      if (m.method === 'Runtime.consoleAPICalled') log.write(m.params.args.map((a) => a.value ?? a.description).join(' ') + '\n');
      if (m.method === 'Runtime.exceptionThrown') log.write('exception: ' + JSON.stringify(m.params.exceptionDetails) + '\n');
    });
    await page.send('Page.enable');
    await page.send('Runtime.enable');
    await page.send('Network.enable');
    await page.send('Page.bringToFront');  // a tab in the background gets no animation frames
    await page.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: scale, mobile: true });
    await page.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
    return page;
  }

  async close() {
    const gone = new Promise((r) => this.proc.once('exit', r));
    try {
      process.kill(-this.proc.pid, 'SIGKILL');
    } catch (e) {
      this.proc.kill('SIGKILL');
    }
    await gone;
    fs.rmSync(this.profile, { recursive: true, force: true, maxRetries: 10 });
  }
}

class Page {
  constructor(browser, sessionId, targetId) {
    Object.assign(this, { browser, sessionId, targetId });
  }

  send(method, params = {}) { return this.browser.send(method, params, this.sessionId); }

  async eval(expression) {
    const r = await this.send('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true });
    if (r.exceptionDetails) throw new Error(`${expression}: ${r.exceptionDetails.exception?.description || r.exceptionDetails.text}`);
    return r.result.value;
  }

  async until(expression, seconds, what) {
    const end = Date.now() + seconds * 1000;
    while (Date.now() < end) {
      try {
        if (await this.eval(expression)) return true;
      } catch (e) { /* the page is between documents */ }
      await sleep(100);
    }
    throw new Error(`${what}: not within ${seconds} s`);
  }

  async open(url) {
    await this.send('Page.navigate', { url });
    await this.until('window.hoist && hoist.ready === true', 120, `${url} starts`);
  }

  // A finger at screen pixel p (y up, as the game counts) of a `height`-pixel screen.
  touch(type, p, height, scale) {
    const touchPoints = type === 'touchEnd' ? [] : [{ x: p[0] / scale, y: (height - p[1]) / scale, id: 1 }];
    return this.send('Input.dispatchTouchEvent', { type, touchPoints });
  }

  async screenshot(file) {
    const { data } = await this.send('Page.captureScreenshot', { format: 'png' });
    fs.writeFileSync(file, Buffer.from(data, 'base64'));
  }
}

// [SECTION] A replay played with the browser's touches

// Plays frames `from` to `to` of a replay's events (screen pixels, y up), each touch dispatched
// by the browser before the frame it belongs to. Frames without touches between them run in one
// step, of which the page draws only the last: every frame drawn by the software rasteriser
// would take tens of milliseconds, and frames drawn faster than the compositor shows them pile
// up until the tab gets no animation frame for half a minute.
async function play(page, events, from, to, H) {
  const byFrame = new Map();
  for (const e of events) byFrame.set(e.frame, [...(byFrame.get(e.frame) || []), e]);
  let release = null;  // a pressed button is let go at the next frame
  for (let frame = from; frame <= to;) {
    if (release) {
      await page.touch('touchEnd', release, H, SCREEN.scale);
      release = null;
    }
    for (const e of byFrame.get(frame) || []) {
      if (e.click) {
        const at = await page.eval(`hoist.centre(${JSON.stringify(e.click)})`);
        if (!at) throw new Error(`no button ${e.click} to press`);
        await page.touch('touchStart', at, H, SCREEN.scale);
        release = at;
      } else if (e.down) await page.touch('touchStart', e.down, H, SCREEN.scale);
      else if (e.move) await page.touch('touchMove', e.move, H, SCREEN.scale);
      else if (e.up) await page.touch('touchEnd', e.up, H, SCREEN.scale);
    }
    let next = frame + 1;
    while (next <= to && !release && !byFrame.has(next)) next++;
    await page.eval(`hoist.step(${next - frame})`);
    frame = next;
  }
}

// [SECTION] Pixels: a PNG's brightness spread inside a rectangle (the title's glyphs)

function decodePng(file) {
  // Chromium writes 8-bit RGBA or RGB, non-interlaced: enough to read here.
  const buf = fs.readFileSync(file);
  let pos = 8, width = 0, height = 0, channels = 4;
  const idat = [];
  while (pos < buf.length) {
    const len = buf.readUInt32BE(pos);
    const type = buf.toString('ascii', pos + 4, pos + 8);
    const body = buf.subarray(pos + 8, pos + 8 + len);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      channels = body[9] === 6 ? 4 : 3;
    } else if (type === 'IDAT') idat.push(body);
    pos += 12 + len;
  }
  return import('node:zlib').then(({ inflateSync }) => {
    const raw = inflateSync(Buffer.concat(idat));
    const stride = width * channels;
    const px = Buffer.alloc(height * stride);
    for (let y = 0; y < height; y++) {
      const f = raw[y * (stride + 1)];
      for (let x = 0; x < stride; x++) {
        const v = raw[y * (stride + 1) + 1 + x];
        const a = x >= channels ? px[y * stride + x - channels] : 0;
        const b = y > 0 ? px[(y - 1) * stride + x] : 0;
        const c = x >= channels && y > 0 ? px[(y - 1) * stride + x - channels] : 0;
        let p = 0;
        if (f === 1) p = a;
        else if (f === 2) p = b;
        else if (f === 3) p = (a + b) >> 1;
        else if (f === 4) {
          const pa = Math.abs(b - c), pb = Math.abs(a - c), pc = Math.abs(a + b - 2 * c);
          p = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
        }
        px[y * stride + x] = (v + p) & 255;
      }
    }
    return { width, height, channels, px };
  });
}

// Share of the rectangle's pixels (screen pixels, y down) that are near white: glyphs of the title.
async function whiteShare(file, x0, y0, x1, y1) {
  const img = await decodePng(file);
  let white = 0, all = 0;
  for (let y = Math.max(0, y0); y < Math.min(img.height, y1); y++)
    for (let x = Math.max(0, x0); x < Math.min(img.width, x1); x++) {
      const i = (y * img.width + x) * img.channels;
      all++;
      if (img.px[i] > 225 && img.px[i + 1] > 225 && img.px[i + 2] > 225) white++;
    }
  return all ? white / all : 0;
}

// [SECTION] Figures for docs/benchmarks.md (HOIST_WEB_BENCH=1): the lever phase of Scene_4 in
// frames per second, played by the browser's own animation frames.

async function bench(browser, base, H) {
  const moved = path.join(outDir, 'Scene_4_win_2340.jsonl');
  const frames = JSON.parse(execFileSync('python3', [path.join(root, 'scripts/screens'), '--moved-replay', 'Scene_4', String(H), moved],
    { env: { ...process.env, HOIST: native, ASAN_OPTIONS: 'detect_leaks=0' } }).toString());
  const events = fs.readFileSync(moved, 'utf8').split('\n').filter((l) => l.trim() && !l.startsWith('#')).map((l) => JSON.parse(l));
  const page = await browser.page(SCREEN.width, SCREEN.height, SCREEN.scale);
  await page.open(base + '/');
  await page.until('Module.firstFrameMs > 0', 60, 'the first frame');
  console.log(`bench: the boot screen's first frame ${Math.round(await page.eval('Module.firstFrameMs'))} ms after navigation ` +
    `(runtime ready at ${Math.round(await page.eval('hoist.runtimeMs'))} ms; page, module and data from the offline copy)`);
  await page.open(base + '/?scene=Scene_4&hold');
  await play(page, events, 1, frames.lever + frames.settle, H);
  const before = await page.eval('hoist.state()');
  await page.eval('hoist.hold(false)');
  const t0 = Date.now();
  await sleep(5000);
  const after = await page.eval('hoist.state()');
  const seconds = (Date.now() - t0) / 1000;
  console.log(`bench: Scene_4 in its lever phase (${before.state}): ${((after.frames - before.frames) / seconds).toFixed(1)} frames per second`);
}

// [SECTION] The checks

async function main() {
  for (const f of ['index.html', 'hoist.js', 'hoist.wasm', 'hoist.data', 'sw.js'])
    if (!fs.existsSync(path.join(webDir, f))) {
      console.log(`no browser build in ${webDir} (bash scripts/web --build makes it)`);
      process.exit(2);
    }
  fs.mkdirSync(outDir, { recursive: true });
  const H = SCREEN.height * SCREEN.scale;
  const moved = path.join(outDir, `Scene_1_win_${H}.jsonl`);
  const frames = JSON.parse(execFileSync('python3', [path.join(root, 'scripts/screens'), '--moved-replay', 'Scene_1', String(H), moved],
    { env: { ...process.env, HOIST: native, ASAN_OPTIONS: 'detect_leaks=0' } }).toString());
  const events = fs.readFileSync(moved, 'utf8').split('\n').filter((l) => l.trim() && !l.startsWith('#')).map((l) => JSON.parse(l));

  const server = await serve();
  const base = `http://127.0.0.1:${server.address().port}/`;
  const browser = new Browser();
  try {
    const page = await browser.page(SCREEN.width, SCREEN.height, SCREEN.scale);
    const started = Date.now();
    // Frame by frame from the first: the touches land between frames as the replay has them.
    await page.open(base + '?scene=Scene_1&hold');
    const timing = await page.eval('({runtime: hoist.runtimeMs, profile: Module.profileLoadMs})');
    check('the page loads and the game starts', true, `runtime ready ${Math.round(timing.runtime)} ms after navigation, ` +
      `profile read in ${Math.round(timing.profile)} ms (${Date.now() - started} ms in all)`);
    await page.eval('hoist.step(40)');  // the menu is in, its title too
    const state0 = await page.eval('hoist.state()');
    check('a fresh profile starts at level 1 in Scene_1', state0.scene === 'Scene_1' && state0.levelId === 1, JSON.stringify(state0));

    const menu = path.join(outDir, `menu_${H}.png`);
    await page.screenshot(menu);
    const title = await page.eval('hoist.centre("/UIRoot/MainPanel/TitleBg/Title")');
    let share = 0;
    if (title) {
      const cx = Math.round(title[0]), cy = Math.round(H - title[1]);
      share = await whiteShare(menu, cx - 300, cy - 45, cx + 300, cy + 45);
    }
    check("the level's title is drawn", title && share > 0.005 && share < 0.6,
      title ? `${(100 * share).toFixed(1)} % white pixels around its centre` : 'no title on the menu');

    const lever = frames.lever + frames.settle;
    const from = (await page.eval('hoist.state().frames')) + 1;
    await play(page, events, from, lever, H);
    await page.screenshot(path.join(outDir, `Scene_1_lever_${H}.png`));
    await play(page, events, lever + 1, frames.last + 300, H);
    const won = await page.eval('hoist.state()');
    check('Scene_1 is won with the browser\'s touches', won.state === 'Success' && won.levelId === 2, JSON.stringify(won));
    check('a screenshot of the lever phase is written', fs.existsSync(path.join(outDir, `Scene_1_lever_${H}.png`)));
    await page.eval('hoist.hold(false)');
    await sleep(1500);  // the page saves the profile within a second of a change

    await page.open(base);
    await page.until('Module.firstFrameMs > 0', 60, 'the first frame');
    const boot = await page.eval('Module.firstFrameMs');
    await page.until('hoist.state().scene === "Scene_2"', 120, 'the stored level');
    const resumed = await page.eval('hoist.state()');
    check('a reload finds the stored level advanced', resumed.levelId === 2,
      `${JSON.stringify(resumed)}; the boot screen's first frame ${Math.round(boot)} ms after navigation`);

    await page.until('navigator.serviceWorker.controller !== null', 60, 'the offline copy');
    server.close();
    await page.send('Network.emulateNetworkConditions', { offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
    await page.open(base);
    await page.until('hoist.state().frames > 30', 60, 'frames offline');
    check('a reload with no network still starts the game', true, JSON.stringify(await page.eval('hoist.state().scene')));

    const second = await browser.page(SCREEN.width, SCREEN.height, SCREEN.scale);
    await second.send('Page.navigate', { url: base });
    await second.until('window.hoist && hoist.refused === true && document.getElementById("message").style.display === "block"',
      60, 'the second tab refused');
    const said = await second.eval('document.getElementById("message").textContent');
    check('a second tab is refused with the sentence of a second copy', said === IN_USE, said);
    if (process.env.HOIST_WEB_BENCH) {
      for (const p of [page, second]) await browser.send('Target.closeTarget', { targetId: p.targetId });
      await bench(browser, base.replace(/\/$/, ''), H);
    }
  } catch (e) {
    check('the browser test ran to its end', false, e.message);
  } finally {
    await browser.close();
    server.close();
  }
  const failed = results.filter((r) => !r).length;
  console.log(`${results.length - failed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}

main();
