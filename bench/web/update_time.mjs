// SPDX-License-Identifier: MIT
// How long a 30-page update of the simulated KV874C flash unit takes in the page (headless
// Chromium, ?simulate) and in the command-line tool (`brelmox update --simulate`), and how busy
// it keeps the page's main thread. Both simulate the same device at USB full speed, one report
// per 1 ms frame each way; the page's time runs from the click on Start to "Updated
// successfully.", the tool's is the whole process. The main thread's share is DevTools
// Performance.getMetrics' TaskDuration over the page's update, as a share of its length.
//
// node bench/web/update_time.mjs <page folder> <brelmox program> [runs]
//   e.g. node bench/web/update_time.mjs build/wasm/web/page build/release/cli/brelmox 5
// Needs Chromium and `npm ci` in tests/web (for puppeteer-core).
import { execFileSync } from 'node:child_process';
import { randomFillSync } from 'node:crypto';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startBench } from './bench_browser.mjs';

const [pageDir, brelmox, runsText = '5'] = process.argv.slice(2);
if (!pageDir || !brelmox) {
  console.error('usage: node update_time.mjs <page folder> <brelmox program> [runs]');
  process.exit(2);
}
const runs = Number(runsText);

const work = mkdtempSync(join(tmpdir(), 'brelmox-update-time-'));
const image = join(work, 'thirty-pages.dfu');
writeFileSync(join(work, 'payload'), randomFillSync(Buffer.alloc(30684)));
execFileSync(brelmox, ['pack', '--model', 'KV874C', '--version', 'V1.0', join(work, 'payload'),
  image]);

const summary = (name, ms) => {
  const sorted = [...ms].sort((a, b) => a - b);
  const median = sorted[Math.floor(sorted.length / 2)];
  const each = ms.map((t) => t.toFixed(0)).join(', ');
  console.log(`${name}: median ${median.toFixed(0)} ms, min ${sorted[0].toFixed(0)} ms, ` +
    `max ${sorted.at(-1).toFixed(0)} ms over ${ms.length} runs (${each})`);
};

const cli = [];
for (let i = 0; i < runs; i += 1) {
  const started = performance.now();
  execFileSync(brelmox, ['update', '--simulate', '--yes', image], { stdio: 'ignore' });
  cli.push(performance.now() - started);
}
summary('command-line tool, whole process', cli);

const { browser, origin, close } = await startBench(pageDir);
const page = await browser.newPage();
const patience = { timeout: 300000, polling: 20 };
const ms = [];
const busy = [];
const client = await page.createCDPSession();
await client.send('Performance.enable');
const taskTime = async () => (await client.send('Performance.getMetrics')).metrics
  .find((m) => m.name === 'TaskDuration').value;
try {
  for (let i = 0; i < runs; i += 1) {
    await page.goto(`${origin}/?simulate`);
    await page.waitForFunction(() => document.body.dataset.ready === 'true' &&
      document.getElementById('device-text').textContent !== 'disconnect', patience);
    await (await page.$('#file')).uploadFile(image);
    await page.waitForFunction(() => !document.getElementById('start').disabled, patience);
    // Timed inside the page, so that the driver's own round trips do not count.
    const before = await taskTime();
    const started = performance.now();
    ms.push(await page.evaluate(() => new Promise((done) => {
      const status = document.getElementById('status');
      const started = performance.now();
      new MutationObserver(() => {
        if (status.textContent === 'Updated successfully.') done(performance.now() - started);
      }).observe(status, { childList: true, characterData: true, subtree: true });
      document.getElementById('start').click();
    })));
    busy.push((await taskTime() - before) * 1000 / (performance.now() - started) * 100);
  }
} finally {
  await close();
  rmSync(work, { recursive: true, force: true });
}
summary('page in headless Chromium, Start to "Updated successfully."', ms);
const cliMedian = [...cli].sort((a, b) => a - b)[Math.floor(cli.length / 2)];
const pageMedian = [...ms].sort((a, b) => a - b)[Math.floor(ms.length / 2)];
console.log(`page against the tool: ${(pageMedian / cliMedian).toFixed(3)}x (medians)`);
console.log(`page's main thread busy during the update: ${busy.map((b) => b.toFixed(1)).join(', ')} %`);
