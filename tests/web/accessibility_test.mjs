// SPDX-License-Identifier: MIT
// The page for everyone, in headless Chromium: axe-core finds no violation in any state of the
// page (start, a file chosen, updating, updated, a refused file with its message box, About
// open), in the light and the dark scheme; every control is reached and pressed by keyboard
// alone; and at 360 px wide and at 200% zoom nothing scrolls sideways and every text shows
// whole. Leaves the screenshots of those looks in the screenshot folder.
//
// node accessibility_test.mjs <page folder> <sample image> <screenshot folder>
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { connected, patience, skip, startBrowser, startEnabled, text, waitText }
  from './browser.mjs';

const [pageDir, samplePath, shotDir] = process.argv.slice(2);
mkdirSync(shotDir, { recursive: true });
let axeSource;
try {
  axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
} catch {
  skip('axe-core is not installed (npm ci in tests/web)');
}
const { open, run } = await startBrowser(pageDir);
const sample = readFileSync(samplePath);

// axe's violations on the page as it is now, one line each. The page's policy allows no inline
// script: axe comes in through DevTools.
async function violations(page) {
  if (!(await page.evaluate(() => 'axe' in window))) await page.evaluate(axeSource);
  const found = await page.evaluate(async () => (await window.axe.run(document)).violations
    .map((v) => `${v.id}: ${v.help} (${v.nodes.map((n) => n.target.join(' ')).join(', ')})`));
  return found;
}

// The page in each state, each checked by `check(page, state)`.
async function everyState(scheme, check) {
  const page = await open('?simulate', (p) =>
    p.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: scheme }]));
  await connected(page);
  await check(page, 'start');
  await page.click('#sample');
  await startEnabled(page);
  await check(page, 'file chosen');
  await page.click('#start');
  await page.waitForFunction(() => document.getElementById('progress').value >= 5, patience);
  await check(page, 'updating');
  await waitText(page, 'status', 'Updated successfully.');
  await page.waitForFunction(() => !document.getElementById('about').disabled, patience);
  await check(page, 'updated');
  const odd = join(shotDir, 'odd-length.dfu');
  writeFileSync(odd, sample.subarray(0, sample.length - 1));
  await (await page.$('#file')).uploadFile(odd);
  await page.waitForFunction(() => document.getElementById('message-text').textContent
    .startsWith('unsupport file-3.\n'), patience);
  await check(page, 'a refused file');
  await page.click('#message-ok');
  await page.click('#about');
  await check(page, 'About open');
  await page.click('#about-ok');
  await page.close();
}

// Tab until `id` has the focus; the ids passed on the way.
async function tabTo(page, id) {
  const passed = [];
  for (let i = 0; i < 30; i += 1) {
    await page.keyboard.press('Tab');
    const focused = await page.evaluate(() => document.activeElement?.id);
    if (focused === id) return passed;
    passed.push(focused);
  }
  throw new Error(`Tab never reached #${id}: ${passed.join(' ')}`);
}

// Whether the page scrolls sideways, and any drawn text that does not fit its box (a text for
// screen readers alone is not drawn).
const overflow = (page) => page.evaluate(() => ({
  sideways: document.documentElement.scrollWidth > document.documentElement.clientWidth,
  clipped: [...document.querySelectorAll('#window *:not(.reader-only)')]
    .filter((e) => e.getClientRects().length && e.scrollWidth > e.clientWidth + 1
      && getComputedStyle(e).overflowX !== 'visible')
    .map((e) => e.id || e.tagName),
}));

const cases = {
  async 'axe finds no violation in any state, light or dark'() {
    const found = [];
    for (const scheme of ['light', 'dark']) {
      await everyState(scheme, async (page, state) => {
        for (const v of await violations(page)) found.push(`${scheme}, ${state}: ${v}`);
      });
    }
    assert.deepEqual(found, []);
  },

  async 'every control is reached and pressed by keyboard alone'() {
    // Connect on the page for a real device; the simulated one stands in with Connect off.
    const plain = await open('');
    await tabTo(plain, 'connect');
    await plain.close();
    const page = await open('?simulate');
    await connected(page);
    await tabTo(page, 'sample');
    await page.keyboard.press('Enter');
    await startEnabled(page);
    await tabTo(page, 'start');
    await page.keyboard.press('Space');
    await waitText(page, 'status', 'Updated successfully.');
    await page.waitForFunction(() => !document.getElementById('about').disabled, patience);
    await tabTo(page, 'browse');
    await tabTo(page, 'about');
    await page.keyboard.press('Enter');
    assert.ok(await page.$eval('#about-panel', (d) => d.open));
    await page.keyboard.press('Escape');
    assert.ok(!(await page.$eval('#about-panel', (d) => d.open)));
    await tabTo(page, 'web-link');
    await page.close();
  },

  async 'narrow, zoomed, light and dark: nothing scrolls sideways, every text whole'() {
    const looks = [
      ['page-light.png', 'light', { width: 720, height: 760 }],
      ['page-dark.png', 'dark', { width: 720, height: 760 }],
      ['page-narrow.png', 'light', { width: 360, height: 900 }],
      // 200% zoom of a 720-pixel window: 360 CSS pixels, each two device pixels.
      ['page-2x.png', 'light', { width: 360, height: 900, deviceScaleFactor: 2 }],
    ];
    for (const [shot, scheme, viewport] of looks) {
      const page = await open('?simulate', (p) =>
        p.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: scheme }]), { viewport });
      await connected(page);
      await page.click('#sample');
      await startEnabled(page);
      await page.click('#start');
      await waitText(page, 'status', 'Updated successfully.');
      await page.waitForFunction(() => !document.getElementById('about').disabled, patience);
      assert.deepEqual(await overflow(page), { sideways: false, clipped: [] }, shot);
      assert.equal(await text(page, 'device-text'), 'QARVELT\tKV874C DFU');
      await page.screenshot({ path: join(shotDir, shot), fullPage: true });
      await page.close();
    }
  },
};

process.exit((await run(cases)) ? 0 : 1);
