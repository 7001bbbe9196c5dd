// Plays the browser build in headless Chromium on a phone viewport with touch: home screen, play,
// a touch stroke across the first level's rope, victory, reload, and the next level starts.
// Waits on the game's events, never on the clock.
//   node play.mjs --dir BUILD_DIR [--runs N] [--shots DIR] [--only REGEX] [--jobs N]
import fs from 'node:fs';
import path from 'node:path';
import { homeTimeout, launch as launchChromium, opt, phone, startServer, startLevel, tap, waitEvent, where } from './page.mjs';

const dir = opt('--dir');
const runs = Number(opt('--runs', '1'));
const shots = opt('--shots');
// Only the fault cases whose names match (a closer look at one); the plays still run unless --runs 0.
const only = opt('--only');
// Fault cases at once (default 3).
const jobs = Number(opt('--jobs', '3'));
if (!dir || !(jobs >= 1)) {
  console.error('usage: node play.mjs --dir BUILD_DIR [--runs N] [--shots DIR] [--only REGEX] [--jobs N]');
  process.exit(2);
}
// As on a phone, sound waits for a touch.
const launch = extra => launchChromium(['--autoplay-policy=document-user-activation-required', ...extra]);

// Every write so far kept, or given up on: a sync that never ends is a failure, not a wait.
const storageIdle = page => Promise.race([page.evaluate(() => window.plimzoStorageIdle()),
  new Promise((_, reject) => setTimeout(() => reject(new Error('the storage sync never ended')), 20000))]);

const nextFrame = page => page.evaluate(() => new Promise(r => requestAnimationFrame(() => r())));

// Playwright's evaluations count as user gestures, which would let sound start without a touch.
// These go through the DevTools protocol as plain script: the first value `expression` gives
// that is not false, undefined or null, polled every animation frame.
async function quietWait(cdp, expression, timeout = 20000) {
  const r = await cdp.send('Runtime.evaluate', {
    returnByValue: true, awaitPromise: true, userGesture: false,
    expression: `new Promise((resolve, reject) => {
      const end = performance.now() + ${timeout};
      const poll = () => {
        let v;
        try { v = (${expression}); } catch { v = undefined; }
        if (v !== false && v !== undefined && v !== null) resolve(v);
        else if (performance.now() > end) reject(new Error('timed out'));
        else requestAnimationFrame(poll);
      };
      poll();
    })`,
  });
  if (r.exceptionDetails) throw new Error(`waiting for ${expression}: ${r.exceptionDetails.exception?.description ?? r.exceptionDetails.text}`);
  return r.result.value;
}

// A real touch stroke: touchstart, moves a frame apart, touchend.
async function touchStroke(cdp, page, from, to, steps, midway) {
  const at = t => [{ x: from[0] + (to[0] - from[0]) * t, y: from[1] + (to[1] - from[1]) * t }];
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: at(0) });
  for (let i = 1; i <= steps; ++i) {
    await nextFrame(page);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: at(i / steps) });
    if (i === Math.floor(steps / 2) && midway) await midway();
  }
  await nextFrame(page);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

// Plays the first level with a touch stroke across its rope, up to the victory panel.
// `atStart` runs once the rope can be cut.
async function winFirstLevel(page, cdp, shotDir, atStart) {
  const started = await startLevel(page, 0);
  const [a, b] = await where(page, 'rope', 'Rope r1');
  if (atStart) await atStart();
  await touchStroke(cdp, page, a, b, 8, shotDir && (() => page.screenshot({ path: path.join(shotDir, 'web_mid_cut.png') })));
  const cut = await waitEvent(page, started.index, { event: 'cut' });
  const won = await waitEvent(page, cut.index, { event: 'victory' });
  await waitEvent(page, won.index, { event: 'victory_options' });
  return { started, cut };
}

// The renderer the game logged it got ("opengles2", "software"), from the page's console.
const rendererIn = log => (log.map(line => /renderer: (\S+)/.exec(line)).find(Boolean) || [])[1];

async function withPage(browser, prepare, body) {
  const context = await browser.newContext(phone);
  const page = await context.newPage();
  const log = [];
  page.on('console', m => log.push(m.text()));
  try {
    if (prepare) await prepare(page);
    return await body(page, await context.newCDPSession(page), log);
  } finally {
    await context.close();
  }
}

// Strips of the screen that the victory panel leaves to the level (the sky, the ground on either
// side): the median colour of each, so the odd confetti piece does not count.
const levelStrips = { sky: [0.05, 0.95, 0.02, 0.09], groundLeft: [0.03, 0.2, 0.8, 0.86], groundRight: [0.8, 0.97, 0.8, 0.86] };
async function levelLook(page, file) {
  const png = await page.screenshot(file ? { path: file } : {});
  return page.evaluate(async ([png, strips]) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + png;
    await img.decode();
    const g = new OffscreenCanvas(img.width, img.height).getContext('2d');
    g.drawImage(img, 0, 0);
    const look = {};
    for (const [name, [x0, x1, y0, y1]] of Object.entries(strips)) {
      const d = g.getImageData(Math.round(x0 * img.width), Math.round(y0 * img.height),
        Math.round((x1 - x0) * img.width), Math.round((y1 - y0) * img.height)).data;
      const channels = [[], [], []];
      for (let i = 0; i < d.length; i += 4) for (let k = 0; k < 3; ++k) channels[k].push(d[i + k]);
      look[name] = channels.map(v => v.sort((a, b) => a - b)[v.length >> 1]);
    }
    return look;
  }, [png.toString('base64'), levelStrips]);
}
// Where two looks differ by more than the renderers' rounding, e.g. "sky 50,83,114 vs 43,34,41"; "" when alike.
function lookDifference(a, b) {
  for (const name of Object.keys(levelStrips))
    if (a[name].some((v, k) => Math.abs(v - b[name][k]) > 12)) return `${name} ${a[name]} vs ${b[name]}`;
  return '';
}
// The software renderer's victory frame, which the WebGL one must match behind the panel.
let softwareVictory = null;

async function onePlay(browser, url, shotDir) {
  await withPage(browser, null, async (page, cdp, log) => {
    await page.goto(url);
    const { started, cut } = await winFirstLevel(page, cdp, shotDir);
    const look = await levelLook(page, shotDir && path.join(shotDir, 'web_victory.png'));
    if (rendererIn(log) !== 'opengles2') throw new Error(`the game drew with "${rendererIn(log)}", not WebGL`);
    if (!softwareVictory) throw new Error('no software victory frame to compare with');
    const differs = lookDifference(look, softwareVictory);
    if (differs) throw new Error(`the WebGL victory frame is not the software one behind the panel: ${differs}`);
    await waitEvent(page, cut.index, { event: 'save' });
    await storageIdle(page);
    await page.reload();
    const again = await startLevel(page, 0);
    if (again.event.level !== started.event.level + 1)
      throw new Error(`after a reload level ${again.event.level} started, not ${started.event.level + 1}`);
    if (await page.evaluate(() => window.plimzoStorageLost === true)) throw new Error('storage was reported lost');
  });
}

async function homeShot(browser, url, shotDir) {
  return withPage(browser, null, async page => {
    await page.goto(url);
    await waitEvent(page, 0, { event: 'screen', screen: 'home' }, homeTimeout);
    await where(page, 'object', 'PlayButton');
    await page.screenshot({ path: path.join(shotDir, 'web_home.png') });
    return page.evaluate(() => window.plimzoFirstFrameMs);
  });
}

const slug = text => text.toLowerCase().replace(/[^a-z0-9]+/g, '_');

// Counts the times the storage notice comes up, watching the page itself.
const countNotices = () => {
  window.noticesShown = 0;
  let shown = false;
  new MutationObserver(() => {
    const n = document.getElementById('notice');
    const now = !!n && n.style.display === 'block';
    if (now && !shown) ++window.noticesShown;
    shown = now;
  }).observe(document, { subtree: true, attributes: true, attributeFilter: ['style'] });
};

// Ways a browser keeps its storage from the page (private modes, blocked sites, a full disk).
const storageFaults = [
  ['there is no IndexedDB', () => Object.defineProperty(window, 'indexedDB', { get: () => undefined })],
  ['opening IndexedDB throws', () => {
    IDBFactory.prototype.open = () => { throw new DOMException('storage is blocked', 'SecurityError'); };
  }],
  // A database of a later version than the game's: the game's open fails, later, with a real error event.
  ['opening IndexedDB fails', () => indexedDB.open('/data', 1000)],
  // As a full quota does: the write's transaction is aborted once its requests are queued.
  ['the quota is full', () => {
    const transaction = IDBDatabase.prototype.transaction;
    IDBDatabase.prototype.transaction = function (names, mode) {
      const t = transaction.apply(this, arguments);
      if (mode === 'readwrite') queueMicrotask(() => t.abort());
      return t;
    };
  }],
  ['a write is refused', () => {
    IDBObjectStore.prototype.put = () => { throw new DOMException('no room', 'QuotaExceededError'); };
  }],
].map(([how, block]) => ({
  name: `storage: ${how}: the game plays on and says so once`,
  // What the storage cases test has nothing to do with drawing: the software renderer plays the
  // level in half the time WebGL takes headless.
  args: ['--disable-webgl'],
  prepare: async page => { await page.addInitScript(countNotices); await page.addInitScript(block); },
  play: async (page, cdp, log, shotDir) => {
    // The notice may come at the start or at the first save; it is shot while it shows.
    const noticed = page.waitForFunction(() => window.noticesShown > 0, null, { timeout: 30000, polling: 'raf' })
      .then(() => shotDir && page.screenshot({ path: path.join(shotDir, `web_storage_${slug(how)}.png`) }));
    await winFirstLevel(page, cdp);
    await noticed;
    const notice = await page.evaluate(() => document.getElementById('notice').textContent);
    if (!/progress/.test(notice)) throw new Error(`no notice about progress, only "${notice}"`);
    // Nothing else is lost: the next level comes, and later saves neither hang nor say it again.
    const from = await page.evaluate(() => window.plimzoEvents.length);
    await tap(page, 'NextButton');
    const next = await waitEvent(page, from, { event: 'level_start' });
    if (next.event.level !== 1) throw new Error(`level ${next.event.level} came after the first, not 1`);
    await storageIdle(page);
    const shown = await page.evaluate(() => window.noticesShown);
    if (shown !== 1) throw new Error(`the storage notice came up ${shown} times`);
  },
}));

// Each file the page downloads, failing on the way or missing on the server.
const downloadFaults = [['plimzo.data', 0], ['plimzo.data', 404], ['plimzo.wasm', 404], ['plimzo.js', 404]].map(([file, status]) => ({
  name: `${file} ${status ? `answers ${status}` : 'breaks off'}: the page says it could not load`,
  prepare: page => page.route(`**/${file}`, route => status ? route.fulfill({ status, body: 'gone' }) : route.abort()),
  play: async (page, cdp, log, shotDir) => {
    await page.waitForFunction(() => document.getElementById('message').style.display === 'block', null, { timeout: 20000 });
    if (shotDir) await page.screenshot({ path: path.join(shotDir, `web_download_${slug(file)}_${status}.png`) });
    const text = await page.evaluate(() => document.getElementById('message').textContent);
    if (!text.includes('could not load') || !text.includes(file)) throw new Error(`the message "${text}" does not name ${file}`);
  },
}));

// What the page does when the browser or the network lets it down.
const faults = [
  { name: 'no WebGL: the software renderer draws', args: ['--disable-webgl'], play: async (page, cdp, log, shotDir) => {
    let atStart = null;
    await winFirstLevel(page, cdp, null, async () => { atStart = await levelLook(page); });
    const look = await levelLook(page, shotDir && path.join(shotDir, 'web_victory_no_webgl.png'));
    if (rendererIn(log) !== 'software') throw new Error(`the game drew with "${rendererIn(log)}"`);
    // The comparison must tell the level behind the dim from the level without it.
    if (!lookDifference(look, atStart)) throw new Error('the victory frame looks like the level without its panel');
    softwareVictory = look;
  } },
  { name: 'sound starts at the first touch', play: async (page, cdp) => {
    await quietWait(cdp, `plimzoEvents.some(e => e.screen === 'home') && plimzoSoundState() !== 'none'`, homeTimeout);
    const before = await quietWait(cdp, 'plimzoSoundState()');
    if (before !== 'suspended') throw new Error(`before any touch the sound was ${before}`);
    const [x, y] = await quietWait(cdp, `JSON.parse(Module.ccall('plimzo_where', 'string', ['string', 'string'], ['object', 'PlayButton']))`);
    const from = await quietWait(cdp, 'plimzoEvents.length');
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y }] });
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await quietWait(cdp, `plimzoSoundState() === 'running'`);
    // And the game plays its music and sounds into it.
    const started = await waitEvent(page, from, { event: 'level_start' });
    await waitEvent(page, started.index, { event: 'music' });
    const [a, b] = await where(page, 'rope', 'Rope r1');
    await touchStroke(cdp, page, a, b, 8);
    await waitEvent(page, started.index, { event: 'sfx' });
  } },
  ...storageFaults,
  ...downloadFaults,
];

async function faultCase(fault, url, launch, shotDir) {
  const browser = await launch(fault.args || []);
  try {
    await withPage(browser, fault.prepare, async (page, cdp, log) => {
      await page.goto(url);
      await fault.play(page, cdp, log, shotDir);
    });
  } finally {
    await browser.close();
  }
}

const { server, url } = await startServer(dir);
const browser = await launch([]);
let passed = 0, faultsFailed = 0;
try {
  if (shots) {
    fs.mkdirSync(shots, { recursive: true });
    const ms = await homeShot(browser, url, shots);
    console.log(`first frame at ${ms.toFixed(0)} ms`);
  }
  // The cases mostly wait on the game's own timeline, so a few run at once, each in its own browser.
  const queue = faults.filter(f => !only || new RegExp(only).test(f.name));
  const worker = async () => {
    for (let fault; (fault = queue.shift());) {
      const t0 = performance.now();
      const took = () => `(${((performance.now() - t0) / 1000).toFixed(1)} s)`;
      try {
        await faultCase(fault, url, launch, shots);
        console.log(`ok: ${fault.name} ${took()}`);
      } catch (e) {
        ++faultsFailed;
        console.error(`FAILED: ${fault.name}: ${e.message} ${took()}`);
      }
    }
  };
  await Promise.all(Array.from({ length: jobs }, worker));
  for (let i = 0; i < runs; ++i) {
    try {
      await onePlay(browser, url, i === 0 ? shots : null);
      ++passed;
    } catch (e) {
      console.error(`run ${i + 1}: ${e.message}`);
    }
  }
} finally {
  await browser.close();
  server.kill();
}
console.log(`${passed}/${runs} browser plays passed`);
process.exit(passed === runs && faultsFailed === 0 ? 0 : 1);
