// SPDX-License-Identifier: MIT
// How soon the page shows its window on a slow phone: the first contentful paint and the
// largest contentful paint of a fresh load (no cache, no service worker yet), in headless
// Chromium with DevTools' throttling of a slow phone on a slow mobile network (the CPU 4 times
// slower, 150 ms round trips, 1.6 Mbit/s down, 750 kbit/s up), and without throttling. The page
// tells both paints itself (PerformanceObserver); the median of the runs is shown.
//
// node bench/web/first_paint.mjs <page folder> [runs]
//   e.g. node bench/web/first_paint.mjs build/wasm/web/page 5
// Needs Chromium and `npm ci` in tests/web (for puppeteer-core).
import { startBench } from './bench_browser.mjs';

const [pageDir, runsText = '5'] = process.argv.slice(2);
if (!pageDir) {
  console.error('usage: node first_paint.mjs <page folder> [runs]');
  process.exit(2);
}
const runs = Number(runsText);
const { browser, origin, close } = await startBench(pageDir);

// Both paints as the page saw them, once the page is ready and its largest paint is settled.
const paints = () => new Promise((done) => {
  const seen = {};
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) {
      if (entry.name === 'first-contentful-paint') seen.fcp = entry.startTime;
      if (entry.entryType === 'largest-contentful-paint') seen.lcp = entry.startTime;
    }
  }).observe({ type: 'paint', buffered: true });
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) seen.lcp = entry.startTime;
  }).observe({ type: 'largest-contentful-paint', buffered: true });
  const settle = () => {
    if (document.body.dataset.ready === 'true') setTimeout(() => done(seen), 500);
    else setTimeout(settle, 50);
  };
  settle();
});

const measure = async (throttled) => {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  const client = await page.createCDPSession();
  await client.send('Network.enable');
  await client.send('Network.setCacheDisabled', { cacheDisabled: true });
  if (throttled) {
    await client.send('Emulation.setCPUThrottlingRate', { rate: 4 });
    await client.send('Network.emulateNetworkConditions', { offline: false, latency: 150,
      downloadThroughput: 1.6e6 / 8, uploadThroughput: 750e3 / 8 });
  }
  await page.goto(`${origin}/`, { waitUntil: 'load', timeout: 300000 });
  const seen = await page.evaluate(paints);
  await context.close();
  return seen;
};

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
try {
  for (const throttled of [true, false]) {
    const seen = [];
    for (let i = 0; i < runs; i += 1) seen.push(await measure(throttled));
    const each = (key) => seen.map((s) => s[key].toFixed(0)).join(', ');
    console.log(`${throttled ? 'slow phone (CPU 4x, 150 ms, 1.6 Mbit/s)' : 'unthrottled'}: ` +
      `first paint median ${median(seen.map((s) => s.fcp)).toFixed(0)} ms (${each('fcp')}), ` +
      `largest paint median ${median(seen.map((s) => s.lcp)).toFixed(0)} ms (${each('lcp')}) ` +
      `over ${runs} runs`);
  }
} finally {
  await close();
}
