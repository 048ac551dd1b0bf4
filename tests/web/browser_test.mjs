// The web build in headless Chromium on a phone's screen (390x844 CSS pixels, 3 device pixels
// each, touch): START is tapped, the tutorial's touch starts the run, a drag of the joystick
// steers the runner to the right lane past the grinder and the spikes of the first level, the
// results' CLAIM is tapped; after a reload the stored gold and level must still be there; with
// the stored settings spoilt the game starts from the defaults; the console must show no error.
//
//   node tests/web/browser_test.mjs SITE_DIR [--screenshots DIR]
//
// SITE_DIR holds the built page (scripts/web --build-only writes build/web/site). The game
// publishes its state to the page as window.spellrun after every frame; the test reads it to
// know where the runner is and where the buttons are. Prints the time to the first frame.
import { createRequire } from 'node:module';
import path from 'node:path';
import process from 'node:process';

import { BLANK, launch, PHONE, serve } from './serve.mjs';

// playwright-core is found through NODE_PATH (scripts/setup installs it in build/node).
const require = createRequire(import.meta.url);
const { chromium } = require('playwright-core');

const GAME = { Menu: 0, Intro: 1, Active: 2, End: 3 };
const RUNNER = { Won: 5, Lost: 4 };
const RIGHT_LANE = 3.2;     // metres right of the middle: clear of the traps on the left
const FULL_DRAG = 60;       // CSS pixels: past the joystick's full deflection at this scale
const TIMEOUT_MS = 90000;  // a slow software-rendered run of the level takes about a minute

const args = process.argv.slice(2);
const site = args[0];
const shotsAt = args.indexOf('--screenshots');
const shots = shotsAt >= 0 ? args[shotsAt + 1] : null;
if (!site) {
  console.error('usage: browser_test.mjs SITE_DIR [--screenshots DIR]');
  process.exit(2);
}

const { address, close } = await serve(site);
const browser = await launch(chromium);
const problems = [];
function fail(message) {
  throw new Error(message);
}

try {
  const context = await browser.newContext(PHONE);
  const page = await context.newPage();
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console error: ${message.text()}`);
  });
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  const touch = await context.newCDPSession(page);

  const state = () => page.evaluate(() => window.spellrun);
  const until = async (what, test) => {
    try {
      await page.waitForFunction(test, null, { timeout: TIMEOUT_MS, polling: 50 });
    } catch {
      fail(`${what} never happened; the game's last state: ${JSON.stringify(await state())}`);
    }
    return state();
  };
  // A published position (screen pixels, origin bottom-left) as a CSS point on the page.
  const onPage = (at) => page.evaluate(([x, y]) => {
    const canvas = document.getElementById('canvas');
    const box = canvas.getBoundingClientRect();
    return { x: box.left + (x * box.width) / canvas.width,
             y: box.top + ((canvas.height - y) * box.height) / canvas.height };
  }, at);
  const tapButton = async (name) => {
    const shown = await until(`the ${name} showing`, `window.spellrun && window.spellrun.buttons.${name}`);
    const at = await onPage(shown.buttons[name]);
    await page.touchscreen.tap(at.x, at.y);
  };
  const finger = (type, x, y) => touch.send('Input.dispatchTouchEvent',
                                            { type, touchPoints: type === 'touchEnd' ? [] : [{ x, y }] });
  const shoot = async (name) => {
    if (shots) await page.screenshot({ path: path.join(shots, name) });
  };

  // The menu.
  await page.goto(address);
  await page.waitForFunction(() => window.spellrun && window.spellrun.frame >= 1, null,
                             { timeout: TIMEOUT_MS, polling: 'raf' });
  const firstFrameMs = await page.evaluate(() => performance.now());
  const menu = await until('the menu', `window.spellrun.state === ${GAME.Menu} && window.spellrun.frame >= 5`);
  if (menu.level !== 0 || menu.gold !== 0) fail(`a fresh browser starts at level ${menu.level} with ${menu.gold} gold`);
  await shoot('web-menu.png');

  // START, then the tutorial's touch.
  // (At a few frames a second the tap's release can reach the tutorial as its touch.)
  await tapButton('StartButton');
  const started = await until('the tutorial after START', `window.spellrun.state >= ${GAME.Intro}`);
  if (started.state === GAME.Intro) await page.touchscreen.tap(195, 420);
  await until('the run after the tutorial touch', `window.spellrun.state === ${GAME.Active}`);

  // Steer: hold the joystick to the right until the runner is in the right lane, then let go.
  await finger('touchStart', 195, 500);
  for (let dx = 10; dx <= FULL_DRAG; dx += 10) await finger('touchMove', 195 + dx, 500);
  const steered = await until('the runner reaching the right lane', `window.spellrun.x >= ${RIGHT_LANE}`
                              + ` || window.spellrun.player === ${RUNNER.Lost}`);
  await finger('touchEnd');
  if (steered.player === RUNNER.Lost) fail(`the runner was lost while steering: ${JSON.stringify(steered)}`);
  await until('the runner past the grinder', `window.spellrun.z > 40 || window.spellrun.state === ${GAME.End}`);
  await shoot('web-level.png');

  const end = await until('the end of the level', `window.spellrun.state === ${GAME.End}`);
  if (end.player !== RUNNER.Won) fail(`the level ended without a win: ${JSON.stringify(end)}`);
  await page.waitForTimeout(1500);  // the results panel bounces open
  await shoot('web-results.png');
  const copiesBefore = await page.evaluate(() => window.spellrunStore.finished);
  await tapButton('ClaimButton');
  const claimed = await until('the menu after CLAIM',
                              `window.spellrun.state === ${GAME.Menu} && window.spellrun.gold > 0`);
  if (claimed.level !== 1 || claimed.maxLevel !== 1) fail(`after the win: ${JSON.stringify(claimed)}`);

  // What was stored must survive a reload: CLAIM's flush is copied to IndexedDB by a copy that
  // finishes after it, and the page is reloaded once no copy is running or due.
  await until('the stored progress copied to IndexedDB',
              `window.spellrunStore.finished > ${copiesBefore} && !window.spellrunStore.running`
              + ' && !window.spellrunStore.wanted');
  await page.reload();
  const reloaded = await until('the menu after the reload',
                               'window.spellrun && window.spellrun.frame >= 2');
  for (const key of ['gold', 'level', 'maxLevel']) {
    if (reloaded[key] !== claimed[key]) fail(`after a reload ${key} is ${reloaded[key]}, was ${claimed[key]}`);
  }

  // A damaged store starts the game from the defaults. The settings are spoilt in IndexedDB
  // while no game runs on the origin (an empty page of it), so no flush can mend them first.
  await page.goto(address + BLANK);
  const spoilt = await page.evaluate(() => new Promise((resolve) => {
    const open = indexedDB.open('/data');
    open.onerror = () => resolve(false);
    open.onsuccess = () => {
      const db = open.result;
      const files = db.transaction(['FILE_DATA'], 'readwrite');
      const store = files.objectStore('FILE_DATA');
      const read = store.get('/data/settings.json');
      read.onsuccess = () => {
        if (!read.result) return;
        read.result.contents = new TextEncoder().encode('{"ints": {"Gold": 9');
        read.result.timestamp = new Date();
        store.put(read.result, '/data/settings.json');
      };
      files.oncomplete = () => {
        db.close();
        resolve(Boolean(read.result));
      };
      files.onabort = () => resolve(false);
    };
  }));
  if (!spoilt) fail('the stored settings are missing from IndexedDB once the game has gone');
  await page.goto(address);
  const afresh = await until('the menu over a damaged store',
                             `window.spellrun && window.spellrun.state === ${GAME.Menu}`
                             + ' && window.spellrun.frame >= 2');
  if (afresh.gold !== 0 || afresh.level !== 0 || afresh.maxLevel !== 0) {
    fail(`a damaged store did not start from the defaults: ${JSON.stringify(afresh)}`);
  }
  if (problems.length > 0) fail(problems.join('\n'));
  console.log(`browser test: level 1 won, ${claimed.gold} gold and level ${claimed.level} kept over a`
              + ` reload, a damaged store starts afresh; first frame ${Math.round(firstFrameMs)} ms`
              + ' after navigation');
} catch (error) {
  console.error(`browser test failed: ${error.message}`);
  process.exitCode = 1;
} finally {
  await browser.close();
  close();
}
