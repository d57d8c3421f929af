// SPDX-License-Identifier: MIT
// The page as an installed app in headless Chromium: installable as it is, usable offline after
// one visit (the page, and a whole ?simulate update), and a new release's service worker that
// waits while an update runs and takes over once none does. Serves a copy of the built page, so
// that a new release can be made under the running one.
//
// node offline_test.mjs <page folder>
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { connected, patience, ready, startBrowser, startEnabled, text, ticks, waitText }
  from './browser.mjs';

const [builtPage] = process.argv.slice(2);
const pageDir = mkdtempSync(join(tmpdir(), 'brelmox-page-'));
cpSync(builtPage, pageDir, { recursive: true });
const { browser, open, run } = await startBrowser(pageDir);

// The page's worker in control, with every file of its release in its cache.
const offlineReady = (page) => page.waitForFunction(async () => {
  const registration = await navigator.serviceWorker.ready;
  return navigator.serviceWorker.controller !== null && registration.active.state === 'activated';
}, patience);
// A page whose update can be held where it stands: the simulated device's frames and the
// session's short wake-ups (its progress and watchdog ticks) wait; longer timers run on.
const holdable = (page) => page.evaluateOnNewDocument(() => {
  let held = false;
  const waiting = [];
  window.hold = (on) => {
    held = on;
    if (!on) waiting.splice(0).forEach((run) => run());
  };
  const Channel = window.MessageChannel;
  window.MessageChannel = class extends Channel {
    constructor() {
      super();
      const port = this.port1;
      let handler = null;
      Object.defineProperty(port, 'onmessage', { set: (h) => {
        handler = h;
        Object.getOwnPropertyDescriptor(MessagePort.prototype, 'onmessage').set.call(port,
          (event) => (held ? waiting.push(() => handler(event)) : handler(event)));
      } });
    }
  };
  const setTimeout = window.setTimeout;
  window.setTimeout = (run, ms, ...args) => setTimeout(() => {
    if (held && (ms ?? 0) < 100) waiting.push(() => run(...args));
    else run(...args);
  }, ms);
});
const update = async (page) => {
  await page.click('#sample');
  await startEnabled(page);
  await page.click('#start');
  await waitText(page, 'status', 'Updated successfully.');
};

const cases = {
  async 'the browser finds nothing that keeps the page from being installed'() {
    // The browser's own profile: a private window's page is never installable.
    const page = await open('');
    await offlineReady(page);
    const client = await page.createCDPSession();
    const { installabilityErrors } = await client.send('Page.getInstallabilityErrors');
    assert.deepEqual(installabilityErrors, [], JSON.stringify(installabilityErrors));
    const { errors } = await client.send('Page.getAppManifest');
    assert.deepEqual(errors, []);
    await page.close();
  },

  async 'after one visit the page and a whole ?simulate update work offline'() {
    const context = await browser.createBrowserContext();
    const page = await open('?simulate', null, { context });
    await offlineReady(page);
    // What the HTTP cache kept would otherwise serve the reload.
    await page.setCacheEnabled(false);
    const client = await page.createCDPSession();
    await client.send('Network.emulateNetworkConditions',
      { offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
    await page.reload();
    await ready(page);
    await connected(page);
    await update(page);
    await context.close();
  },

  async 'a new release waits while an update runs in any window, then takes over'() {
    const context = await browser.createBrowserContext();
    const updating = await open('?simulate', holdable, { context });
    await offlineReady(updating);
    const idle = await open('?simulate', null, { context });
    await offlineReady(idle);
    await connected(updating);
    await updating.bringToFront();
    await updating.click('#sample');
    await startEnabled(updating);
    await updating.click('#start');
    // Held mid-update while a release is made.
    await updating.evaluate(() => window.hold(true));
    assert.match(await text(updating, 'status'), /^Updating\.\.\.\./);
    const worker = join(pageDir, 'sw.js');
    // The next release: another cache name, as the build makes for other files.
    writeFileSync(worker,
      readFileSync(worker, 'utf8').replace(/'brelmox-page-[0-9a-f]+'/, "'brelmox-page-next'"));
    // The idle window finds the release: its worker installs and waits, and stays waiting over
    // the idle window's offers, each of which would let it take over were nothing running.
    await idle.evaluate(async () => (await navigator.serviceWorker.ready).update());
    await idle.waitForFunction(async () =>
      (await navigator.serviceWorker.getRegistration()).waiting !== null, patience);
    await ticks(idle, 1000);
    assert.ok(await idle.evaluate(async () =>
      (await navigator.serviceWorker.getRegistration()).waiting !== null));
    // Let the update run on: it ends, and the new release takes over both windows.
    const tookOver = idle.evaluate(() => new Promise((resolve) => {
      navigator.serviceWorker.addEventListener('controllerchange', resolve, { once: true });
    }));
    await updating.evaluate(() => window.hold(false));
    await waitText(updating, 'status', 'Updated successfully.');
    await tookOver;
    await idle.waitForFunction(() => caches.keys().then((k) => k.join() === 'brelmox-page-next'),
      patience);
    await context.close();
  },
};

try {
  process.exit((await run(cases)) ? 0 : 1);
} finally {
  rmSync(pageDir, { recursive: true, force: true });
}
