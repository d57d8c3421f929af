// SPDX-License-Identifier: MIT
// What the page's tests share: headless Chromium over the built page served from 127.0.0.1,
// waits bounded by what the page shows, and the run of a table of cases that checks, at the
// end, that the page asked for nothing from another origin. A test exits 77 (SKIPPED) when
// Chromium or puppeteer-core is missing.
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { servePage } from './serve_page.mjs';

export const chromium = process.env.BRELMOX_CHROMIUM || '/usr/bin/chromium';

export function skip(why) {
  console.log(`SKIPPED: ${why}`);
  process.exit(77);
}

export async function loadPuppeteer() {
  if (!existsSync(chromium)) skip(`no Chromium at ${chromium}`);
  try {
    return (await import('puppeteer-core')).default;
  } catch {
    return skip('puppeteer-core is not installed (npm ci in tests/web)');
  }
}

// Generous: a guard against a hang, not a limit on speed.
export const patience = { timeout: 120000, polling: 20 };

// `more` are Chromium switches of the test's own.
export async function startBrowser(pageDir, more = []) {
  const puppeteer = await loadPuppeteer();
  const { origin, server } = await servePage(pageDir);
  const args = ['--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', ...more];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args });
  const requests = [];

  // A new tab on the page at `query`, `prepare`d before it loads, once the page is ready.
  const open = async (query, prepare, { context = browser, viewport } = {}) => {
    const page = await context.newPage();
    await page.setViewport(viewport || { width: 720, height: 760 });
    page.on('request', (r) => requests.push(r.url()));
    page.on('pageerror', (error) => { throw error; });
    if (prepare) await prepare(page);
    await page.goto(`${origin}/${query}`);
    await ready(page);
    return page;
  };

  // Presses Save log and returns the support log the page offers for download, line by line.
  const savedLog = async (page) => {
    const folder = mkdtempSync(join(tmpdir(), 'brelmox-download-'));
    try {
      const cdp = await browser.target().createCDPSession();
      await cdp.send('Browser.setDownloadBehavior',
        { behavior: 'allowAndName', downloadPath: folder, eventsEnabled: true });
      const done = new Promise((resolve, reject) => cdp.on('Browser.downloadProgress', (e) => {
        if (e.state === 'completed') resolve(e.guid);
        if (e.state === 'canceled') reject(new Error('the download was cancelled'));
      }));
      await page.click('#save-log');
      return readFileSync(join(folder, await done), 'utf8').split('\n').filter((l) => l)
        .map((l) => JSON.parse(l));
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  };

  // Runs each case of the table and reports it; true when all passed and no request left the
  // origin.
  const run = async (cases) => {
    let failed = 0;
    try {
      for (const [name, test] of Object.entries(cases)) {
        try {
          await test();
          console.log(`ok: ${name}`);
        } catch (error) {
          failed += 1;
          console.log(`FAILED: ${name}\n${error.stack}`);
        }
      }
      const foreign = requests.filter((url) => !url.startsWith(origin));
      if (foreign.length) {
        failed += 1;
        console.log(`FAILED: the page asked for other origins: ${foreign.join(', ')}`);
      }
    } finally {
      await browser.close();
      server.close();
    }
    return failed === 0;
  };
  return { browser, origin, server, open, run, savedLog };
}

export const ready = (page) =>
  page.waitForFunction(() => document.body.dataset.ready === 'true', patience);
export const text = (page, id) => page.$eval(`#${id}`, (e) => e.textContent);
export const waitText = (page, id, wanted) => page.waitForFunction(
  (i, w) => document.getElementById(i).textContent === w, patience, id, wanted);
export const connected = (page) => page.waitForFunction(
  () => !['', 'disconnect'].includes(document.getElementById('device-text').textContent),
  patience);
export const startEnabled = (page) =>
  page.waitForFunction(() => !document.getElementById('start').disabled, patience);
// A number of the device timer's periods on the page's own clock: for checks that something
// does not happen while the page is idle.
export const ticks = (page, ms) => page.evaluate((t) => new Promise((r) => setTimeout(r, t)), ms);

// Every element the page hides, with what of it is laid out: none may be.
export const laidOutHidden = (page) => page.evaluate(() => [...document.querySelectorAll('[hidden], [hidden] *')]
  .filter((e) => e.getClientRects().length > 0).map((e) => e.id || e.tagName));
