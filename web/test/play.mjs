// Plays the browser build in headless Chromium on a phone viewport with touch: home screen, play,
// a touch stroke across the first level's rope, victory, reload, and the next level starts.
// Waits on the game's events, never on the clock.
//   node play.mjs --dir BUILD_DIR [--runs N] [--shots DIR]
import fs from 'node:fs';
import path from 'node:path';
import { launch, opt, phone, startServer, startLevel, waitEvent, where } from './page.mjs';

const dir = opt('--dir');
const runs = Number(opt('--runs', '1'));
const shots = opt('--shots');
if (!dir) {
  console.error('usage: node play.mjs --dir BUILD_DIR [--runs N] [--shots DIR]');
  process.exit(2);
}

const nextFrame = page => page.evaluate(() => new Promise(r => requestAnimationFrame(() => r())));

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
async function winFirstLevel(page, cdp, shotDir) {
  const started = await startLevel(page, 0);
  const [a, b] = await where(page, 'rope', 'Rope r1');
  await touchStroke(cdp, page, a, b, 8, shotDir && (() => page.screenshot({ path: path.join(shotDir, 'web_mid_cut.png') })));
  const cut = await waitEvent(page, started.index, { event: 'cut' });
  const won = await waitEvent(page, cut.index, { event: 'victory' });
  await waitEvent(page, won.index, { event: 'victory_options' });
  return { started, cut };
}

async function withPage(browser, prepare, body) {
  const context = await browser.newContext(phone);
  const page = await context.newPage();
  try {
    if (prepare) await prepare(page);
    return await body(page, await context.newCDPSession(page));
  } finally {
    await context.close();
  }
}

async function onePlay(browser, url, shotDir) {
  await withPage(browser, null, async (page, cdp) => {
    await page.goto(url);
    const { started, cut } = await winFirstLevel(page, cdp, shotDir);
    if (shotDir) await page.screenshot({ path: path.join(shotDir, 'web_victory.png') });
    await waitEvent(page, cut.index, { event: 'save' });
    await page.evaluate(() => window.plimzoStorageIdle());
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
    await waitEvent(page, 0, { event: 'screen', screen: 'home' });
    await where(page, 'object', 'PlayButton');
    await page.screenshot({ path: path.join(shotDir, 'web_home.png') });
    return page.evaluate(() => window.plimzoFirstFrameMs);
  });
}

const downloadFails = async (page, status) => page.route('**/plimzo.data', route =>
  status ? route.fulfill({ status, body: 'gone' }) : route.abort());
const failedMessage = page => page.waitForFunction(() => {
  const m = document.getElementById('message');
  return m.style.display === 'block' && /could not load/.test(m.textContent);
}, null, { timeout: 20000 });

// What the page does when the browser or the network lets it down.
const faults = [
  { name: 'no WebGL: the software renderer draws', args: ['--disable-webgl'], play: async (page, cdp, shotDir) => {
    await winFirstLevel(page, cdp);
    if (shotDir) await page.screenshot({ path: path.join(shotDir, 'web_victory_no_webgl.png') });
    if (await page.evaluate(() => !!document.createElement('canvas').getContext('webgl')))
      throw new Error('WebGL was still there');
  } },
  { name: 'storage blocked: the game plays and says so once',
    prepare: page => page.addInitScript(() => Object.defineProperty(window, 'indexedDB', { get: () => undefined })),
    play: async (page, cdp) => {
      await winFirstLevel(page, cdp);
      const notice = await page.evaluate(() => document.getElementById('notice').textContent);
      if (!/progress/.test(notice)) throw new Error(`no notice about progress, only "${notice}"`);
    } },
  { name: 'the data download fails', prepare: page => downloadFails(page, 0), play: failedMessage },
  { name: 'the data file is missing', prepare: page => downloadFails(page, 404), play: failedMessage },
];

async function faultCase(fault, url, launch, shotDir) {
  const browser = await launch(fault.args || []);
  try {
    await withPage(browser, fault.prepare, async (page, cdp) => {
      await page.goto(url);
      await fault.play(page, cdp, shotDir);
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
  for (let i = 0; i < runs; ++i) {
    try {
      await onePlay(browser, url, i === 0 ? shots : null);
      ++passed;
    } catch (e) {
      console.error(`run ${i + 1}: ${e.message}`);
    }
  }
  for (const fault of faults) {
    try {
      await faultCase(fault, url, launch, shots);
      console.log(`ok: ${fault.name}`);
    } catch (e) {
      ++faultsFailed;
      console.error(`FAILED: ${fault.name}: ${e.message}`);
    }
  }
} finally {
  await browser.close();
  server.kill();
}
console.log(`${passed}/${runs} browser plays passed`);
process.exit(passed === runs && faultsFailed === 0 ? 0 : 1);
