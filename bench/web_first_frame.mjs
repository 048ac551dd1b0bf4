// Time from navigation to the web build's first frame in headless Chromium on a phone's screen
// (390x844 at three device pixels each), over fresh loads: each in a new browser context, so
// nothing is cached or stored. Prints each load and the median.
//
//   NODE_PATH=build/node/node_modules node bench/web_first_frame.mjs build/web/site [LOADS]
import { createRequire } from 'node:module';
import process from 'node:process';

import { launch, PHONE, serve } from '../tests/web/serve.mjs';

const require = createRequire(import.meta.url);
const { chromium } = require('playwright-core');

const site = process.argv[2];
const loads = Number(process.argv[3] || 5);
if (!site || !(loads > 0)) {
  console.error('usage: web_first_frame.mjs SITE_DIR [LOADS]');
  process.exit(2);
}
const { address, close } = await serve(site);
const browser = await launch(chromium);
const times = [];
try {
  for (let i = 0; i < loads; ++i) {
    const context = await browser.newContext(PHONE);
    const page = await context.newPage();
    await page.goto(address);
    await page.waitForFunction(() => window.spellrun && window.spellrun.frame >= 1, null,
                               { timeout: 60000, polling: 'raf' });
    times.push(await page.evaluate(() => performance.now()));
    await context.close();
    console.log(`load ${i + 1}: first frame ${Math.round(times[i])} ms after navigation`);
  }
} finally {
  await browser.close();
  close();
}
times.sort((a, b) => a - b);
console.log(`median of ${loads}: ${Math.round(times[Math.floor(loads / 2)])} ms`);
