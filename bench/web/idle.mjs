// SPDX-License-Identifier: MIT
// How busy the idle page keeps the browser's main thread: DevTools Performance.getMetrics'
// TaskDuration over a window of seconds (20 unless told), as a share of that window, for an
// empty page, the page with no device, the page with a device open (a stand-in WebHID device,
// tests/web/fake_hid.js) and the `?simulate` page with its simulated device, one after another
// in headless Chromium.
//
// node bench/web/idle.mjs <page folder> [seconds]
//   e.g. node bench/web/idle.mjs build/wasm/web/page
// Needs Chromium and `npm ci` in tests/web (for puppeteer-core).
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { startBench, webTests } from './bench_browser.mjs';

const [pageDir, secondsText = '20'] = process.argv.slice(2);
if (!pageDir) {
  console.error('usage: node idle.mjs <page folder> [seconds]');
  process.exit(2);
}
const seconds = Number(secondsText);
const fakeHid = readFileSync(join(webTests, 'fake_hid.js'), 'utf8');

const { browser, origin, close } = await startBench(pageDir);
const patience = { timeout: 120000, polling: 50 };
const wait = (ms) => new Promise((r) => setTimeout(r, ms));

const cases = [
  ['an empty page', 'about:blank', null, false],
  ['the page, no device', `${origin}/`, null, false],
  ['the page, a device open', `${origin}/`, `${fakeHid}; fakeHid.plug('KV874C DFU');`, true],
  ['the ?simulate page, its device open', `${origin}/?simulate`, null, true],
];
try {
  for (const [name, url, prepare, device] of cases) {
    const page = await browser.newPage();
    if (prepare) await page.evaluateOnNewDocument(prepare);
    await page.goto(url);
    if (url !== 'about:blank') {
      await page.waitForFunction(() => document.body.dataset.ready === 'true', patience);
    }
    if (device) {
      await page.waitForFunction(
        () => document.getElementById('device-text').textContent !== 'disconnect', patience);
    }
    // Past the start-up's own work.
    await wait(2000);
    const client = await page.createCDPSession();
    await client.send('Performance.enable');
    const taskTime = async () => (await client.send('Performance.getMetrics')).metrics
      .find((m) => m.name === 'TaskDuration').value;
    const before = await taskTime();
    await wait(seconds * 1000);
    const busy = ((await taskTime()) - before) / seconds;
    console.log(`${name}: main thread ${(busy * 100).toFixed(3)}% busy over ${seconds} s`);
    await page.close();
  }
} finally {
  await close();
}
