// The browser benchmark, in headless Chromium on a phone viewport with touch: the page's size
// gzipped, its first frame, and frames of the heaviest level as a player reaches it (a save that
// has got that far, the home screen, a tap on play), timed in the page. Prints the figures, saves
// a picture of the timed level and exits 1 only when something could not be measured.
//   node perf.mjs --dir BUILD_DIR --save-tool PLIMZO_HEAVIEST_SAVE [--frames N] [--shot FILE]
//                 [--flags "CHROMIUM FLAGS" (default --use-angle=swiftshader)] [--profile FILE.cpuprofile]
//                 [--scale DEVICE_PIXEL_RATIO (default the phone's, 3)]
// --profile samples the timed frames with Chrome's profiler and prints where the time went (build the
// page with --profiling-funcs for function names).
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { homeTimeout, launch, opt, phone, startServer, startLevel, waitEvent } from './page.mjs';

const dir = opt('--dir');
const saveTool = opt('--save-tool');
const frames = Number(opt('--frames', '600'));
const shot = opt('--shot');
const profile = opt('--profile');
const scale = Number(opt('--scale', String(phone.deviceScaleFactor)));
// GPU compositing on SwiftShader: without it headless Chromium composites in software and reads
// the WebGL frame back every frame.
const flags = (opt('--flags', '--use-angle=swiftshader') || '').split(/\s+/).filter(Boolean);
if (!dir || !saveTool || !(frames > 0)) {
  console.error('usage: node perf.mjs --dir BUILD_DIR --save-tool PLIMZO_HEAVIEST_SAVE [--frames N] [--shot FILE] [--flags "..."]');
  process.exit(2);
}

// Nearest rank: the value at or below which `q` of the samples lie.
function quantile(samples, q) {
  const sorted = [...samples].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.max(0, Math.ceil(q * sorted.length) - 1))];
}
const ms = v => `${v.toFixed(1)} ms`;
const kb = bytes => `${(bytes / 1024).toFixed(0)} KB`;

async function withPage(browser, body) {
  const context = await browser.newContext({ ...phone, deviceScaleFactor: scale });
  const page = await context.newPage();
  const messages = [];
  page.on('console', m => messages.push(m.text()));
  try {
    return await body(page, messages);
  } finally {
    await context.close();
  }
}

// A cold load: every file the page fetched, gzipped as a server would send it, and its first frame.
async function coldLoad(browser, url) {
  return withPage(browser, async page => {
    const fetched = new Set();
    page.on('response', r => { if (r.ok() && r.url().startsWith(new URL(url).origin)) fetched.add(new URL(r.url()).pathname); });
    await page.goto(url);
    await waitEvent(page, 0, { event: 'screen', screen: 'home' }, homeTimeout);
    const firstFrame = await page.evaluate(() => window.plimzoFirstFrameMs);
    if (typeof firstFrame !== 'number') throw new Error('the page never reported its first frame');
    const files = [...fetched].map(p => {
      const data = fs.readFileSync(path.join(dir, decodeURIComponent(p)));
      return { name: p.slice(1), bytes: data.length, gzipped: zlib.gzipSync(data, { level: 9 }).length };
    });
    if (!files.some(f => f.name.endsWith('.data')) || !files.some(f => f.name.endsWith('.wasm')))
      throw new Error(`the page did not fetch its data and code (${files.map(f => f.name).join(', ')})`);
    return { firstFrame, files };
  });
}

// The save the desktop benchmarks would play from, written by the game's own code.
function heaviestSave() {
  const saveDir = fs.mkdtempSync(path.join(os.tmpdir(), 'plimzo-perf-'));
  try {
    const out = execFileSync(saveTool, [saveDir], { stdio: ['ignore', 'pipe', 'inherit'] }).toString().trim();
    const level = JSON.parse(out.split('\n').pop());
    const files = fs.readdirSync(saveDir).map(name => ({ name, bytes: [...fs.readFileSync(path.join(saveDir, name))] }));
    if (!files.length) throw new Error(`${saveTool} wrote no save`);
    return { level, files };
  } finally {
    fs.rmSync(saveDir, { recursive: true, force: true });
  }
}

function withTimeout(ms, what, promise) {
  let timer;
  const late = new Promise((_, reject) => { timer = setTimeout(() => reject(new Error(`${what} took over ${ms / 1000} s`)), ms); });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

// Saves the profile and prints the functions that took the most time, alone and with what they called.
function writeProfile(p) {
  fs.writeFileSync(profile, JSON.stringify(p));
  const byId = new Map(p.nodes.map(n => [n.id, n]));
  const tick = (p.endTime - p.startTime) / 1000 / Math.max(1, p.samples.length);
  const self = new Map(), total = new Map();
  const add = (m, k, v) => m.set(k, (m.get(k) || 0) + v);
  const walk = (n, onPath) => {  // returns the node's samples with its callees'
    const name = n.callFrame.functionName || `(${n.callFrame.url.split('/').pop() || 'native'})`;
    let hits = n.hitCount || 0;
    add(self, name, hits);
    const inner = new Set(onPath).add(name);
    for (const c of n.children || []) hits += walk(byId.get(c), inner);
    if (!onPath.has(name)) add(total, name, hits);
    return hits;
  };
  walk(p.nodes[0], new Set());
  const top = (m, title) => {
    console.log(`${title}:`);
    for (const [name, hits] of [...m].sort((a, b) => b[1] - a[1]).slice(0, 15))
      console.log(`  ${(hits * tick / frames).toFixed(2).padStart(7)} ms/frame  ${name.slice(0, 110)}`);
  };
  top(self, 'profile, time spent in each function itself');
  top(total, 'profile, time spent in each function and what it called');
}

async function timeHeaviest(browser, url, save) {
  return withPage(browser, async (page, messages) => {
    // A player who has got this far: the save is in the page's storage when it boots.
    await page.goto(url);
    await waitEvent(page, 0, { event: 'screen', screen: 'home' }, homeTimeout);
    await page.evaluate(async files => {
      await window.plimzoStorageIdle();
      for (const f of files) FS.writeFile('/data/' + f.name, new Uint8Array(f.bytes));
      await new Promise((resolve, reject) => FS.syncfs(false, err => err ? reject(new Error(String(err))) : resolve()));
    }, save.files);
    await page.reload();
    const started = await startLevel(page, 0);
    if (started.event.level !== save.level.index)
      throw new Error(`level ${started.event.level} started, not the saved ${save.level.index}`);

    const cdp = profile && await page.context().newCDPSession(page);
    if (cdp) {
      await cdp.send('Profiler.enable');
      await cdp.send('Profiler.setSamplingInterval', { interval: 200 });
      await cdp.send('Profiler.start');
    }
    // A page that stops drawing fails the run rather than hanging it.
    const timed = await withTimeout(frames * 1000, `${frames} frames`, page.evaluate(frames => new Promise(resolve => {
      const times = window.plimzoFrameTimes;
      times.length = 0;
      const from = window.plimzoEvents.length;
      const stamps = [];
      const step = t => {
        stamps.push(t);
        if (times.length >= frames && stamps.length > frames)
          resolve({ frame: times.slice(0, frames), interval: stamps.slice(1, frames + 1).map((s, i) => s - stamps[i]),
            events: window.plimzoEvents.slice(from).map(e => e.event) });
        else requestAnimationFrame(step);
      };
      requestAnimationFrame(step);
    }), frames));
    if (cdp) writeProfile((await cdp.send('Profiler.stop')).profile);
    if (shot) {
      fs.mkdirSync(path.dirname(shot), { recursive: true });
      await page.screenshot({ path: shot });
    }
    const ended = timed.events.filter(e => ['victory', 'lose', 'level_start', 'stuck'].includes(e));
    if (ended.length) throw new Error(`the level did not stay in play while timed (${ended.join(', ')})`);
    const gl = await page.evaluate(() => {
      const c = Module.canvas, ctx = Module.ctx;
      const info = ctx && ctx.getExtension('WEBGL_debug_renderer_info');
      return { width: c.width, height: c.height, dpr: window.devicePixelRatio,
        webgl: ctx ? (typeof WebGL2RenderingContext !== 'undefined' && ctx instanceof WebGL2RenderingContext ? 2 : 1) : 0,
        gpu: info ? ctx.getParameter(info.UNMASKED_RENDERER_WEBGL) : '',
        preserveDrawingBuffer: ctx ? ctx.getContextAttributes().preserveDrawingBuffer : null };
    });
    const renderer = (messages.map(t => /\brenderer: (.+)/.exec(t)).find(Boolean) || [])[1];
    // Chromium stops repeating a context's warnings after a few, so count them over the page's life.
    const readPixels = messages.filter(t => /ReadPixels/.test(t)).length;
    return { ...timed, gl, renderer, readPixels };
  });
}

const { server, url } = await startServer(dir);
let browser;
try {
  browser = await launch(flags);
  const gpu = (await (await browser.newBrowserCDPSession()).send('SystemInfo.getInfo')).gpu.featureStatus;
  const load = await coldLoad(browser, url);
  const gzipped = load.files.reduce((s, f) => s + f.gzipped, 0);
  console.log(`page: ${(gzipped / 1e6).toFixed(2)} MB gzipped (${load.files.map(f => `${f.name} ${kb(f.gzipped)}`).join(', ')})`);
  console.log(`first frame: ${load.firstFrame.toFixed(0)} ms after navigation (cold cache, served from this machine)`);

  const save = heaviestSave();
  const l = save.level;
  console.log(`heaviest level: ${l.level} (index ${l.index}, ${l.bodies} bodies + ${l.joints} joints, of ${l.compared} levels)`);
  // Chromium's GPU here is SwiftShader, on the CPU: the machine's load shows in every figure.
  const loadBefore = os.loadavg()[0];
  const t = await timeHeaviest(browser, url, save);
  const loadAfter = os.loadavg()[0];
  console.log(`canvas ${t.gl.width}x${t.gl.height} at device pixel ratio ${t.gl.dpr}; ` +
    (t.gl.webgl ? `WebGL ${t.gl.webgl} on "${t.gl.gpu}", preserveDrawingBuffer ${t.gl.preserveDrawingBuffer}` : 'no WebGL') +
    `; the game's renderer: ${t.renderer || 'not reported'}`);
  console.log(`chromium flags: ${flags.join(' ') || '(none beyond the defaults)'}; GPU compositing ${gpu.gpu_compositing}, WebGL ${gpu.webgl}`);
  const fm = quantile(t.frame, 0.5), fp = quantile(t.frame, 0.99);
  const im = quantile(t.interval, 0.5), ip = quantile(t.interval, 0.99);
  console.log(`frame function, ${frames} frames: median ${ms(fm)}, p99 ${ms(fp)} (60 fps needs p99 <= 16.7 ms)`);
  console.log(`animation frame interval: median ${ms(im)} (${(1000 / im).toFixed(1)} fps), p99 ${ms(ip)}`);
  console.log(`"GPU stall due to ReadPixels" warnings on the page: ${t.readPixels}`);
  console.log(`machine: ${os.cpus().length} cores, load average ${loadBefore.toFixed(1)} before the timed frames, ${loadAfter.toFixed(1)} after`);
  if (shot) console.log(`timed frame: ${shot}`);
  console.log(JSON.stringify({ gzipped_bytes: gzipped, first_frame_ms: load.firstFrame, level: l.level, frames,
    frame_median_ms: fm, frame_p99_ms: fp, interval_median_ms: im, interval_p99_ms: ip, read_pixels: t.readPixels,
    canvas: [t.gl.width, t.gl.height], webgl: t.gl.webgl, gpu: t.gl.gpu, gpu_compositing: gpu.gpu_compositing, flags,
    load: [loadBefore, loadAfter] }));
} catch (e) {
  console.error(`perf: could not measure: ${e.message}`);
  process.exitCode = 1;
} finally {
  if (browser) await browser.close();
  server.kill();
}
