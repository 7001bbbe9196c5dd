// What the browser scripts share: Chromium, the local server, the game's events and positions,
// and touch input on a phone viewport.
import { spawn, execFileSync } from 'node:child_process';
import path from 'node:path';
import readline from 'node:readline';
import { chromium } from 'playwright-core';

// The value after `name` on the command line.
export function opt(name, fallback) {
  const i = process.argv.indexOf(name, 2);
  return i >= 0 ? process.argv[i + 1] : fallback;
}

export const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

export const launchArgs = ['--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--enable-unsafe-swiftshader'];

export function findChromium() {
  if (process.env.PLIMZO_CHROMIUM) return process.env.PLIMZO_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim();
    } catch { /* next */ }
  }
  throw new Error('no chromium on PATH (set PLIMZO_CHROMIUM)');
}

export const launch = extra => chromium.launch({ executablePath: findChromium(), headless: true, args: [...launchArgs, ...extra] });

// Serves `dir` on a free port; resolves with the server process and the page's address.
export async function startServer(dir) {
  const here = path.dirname(new URL(import.meta.url).pathname);
  const server = spawn('python3', [path.join(here, '..', 'serve.py'), '--dir', dir, '--port', '0'],
    { stdio: ['ignore', 'pipe', 'inherit'] });
  const line = await new Promise((resolve, reject) => {
    readline.createInterface({ input: server.stdout }).once('line', resolve);
    server.once('exit', code => reject(new Error(`server exited (${code})`)));
  });
  // The players of these tests have answered the consent popup before, and a reload is no time for
  // the launch advert that would cover the home screen.
  return { server, url: line.match(/http:\S+/)[0] + '?arg=--consent&arg=agree&arg=--launch-advert&arg=off' };
}

// Resolves with the first event at or after index `from` that matches; rejects on timeout or on
// an "error" event from the game.
// The home screen comes after the boot scene's loading bar (5.5 s of it at least), and a software
// renderer on a loaded machine draws those frames slowly.
export const homeTimeout = 60000;

export async function waitEvent(page, from, match, timeout = 20000) {
  const handle = await page.waitForFunction(([from, match]) => {
    const events = window.plimzoEvents || [];
    for (let i = from; i < events.length; ++i) {
      const e = events[i];
      if (e.event === 'error') return { error: e.message, index: i };
      if (Object.entries(match).every(([k, v]) => e[k] === v)) return { event: e, index: i };
    }
    return false;
  }, [from, match], { timeout, polling: 'raf' });
  const found = await handle.jsonValue();
  if (found.error) throw new Error(`game error: ${found.error}`);
  return found;
}

// Where a UI object ("object") or a stroke across a rope ("rope") is, in page pixels.
export const where = (page, what, name) =>
  page.waitForFunction(([what, name]) =>
    JSON.parse(Module.ccall('plimzo_where', 'string', ['string', 'string'], [what, name])),
  [what, name], { timeout: 10000, polling: 'raf' }).then(h => h.jsonValue());

export async function tap(page, name) {
  const [x, y] = await where(page, 'object', name);
  await page.touchscreen.tap(x, y);
}

// From the home screen, a tap on play; resolves with the level_start event.
export async function startLevel(page, from) {
  const home = await waitEvent(page, from, { event: 'screen', screen: 'home' }, homeTimeout);
  await tap(page, 'PlayButton');
  return waitEvent(page, home.index, { event: 'level_start' });
}
