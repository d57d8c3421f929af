// SPDX-License-Identifier: MIT
// The page over a stand-in WebHID (fake_hid.js) in headless Chromium: the device found by the
// browser's connect and disconnect events with the list asked for once at start and after a
// grant, never while idle; and the help the owner gets for each way the browser or the system
// keeps the page from the device.
//
// node webhid_test.mjs <page folder> <udev rule file> <sample image>
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import assert from 'node:assert/strict';
import { connected, laidOutHidden, patience, startBrowser, startEnabled, text, ticks, waitText }
  from './browser.mjs';

const [pageDir, rulePath, samplePath] = process.argv.slice(2);
const fakeHid = readFileSync(join(dirname(fileURLToPath(import.meta.url)), 'fake_hid.js'), 'utf8');
const { open, run, savedLog } = await startBrowser(pageDir);
const ruleLine = readFileSync(rulePath, 'utf8').split('\n').find((l) => l.startsWith('SUBSYSTEM'));

// The page over the stand-in, on a system of that name, with `setup` run before its scripts.
const withFake = (platform, setup = '') => open('', (p) => p.evaluateOnNewDocument(
  `${fakeHid}; Object.defineProperty(navigator, 'userAgentData', { configurable: true,
     value: { platform: ${JSON.stringify(platform)} } }); ${setup}`));
const calls = (page) => page.evaluate(() => ({ ...window.fakeHid.calls }));
const fake = (page, script) => page.evaluate(script);
const disconnected = (page) => page.waitForFunction(
  () => document.getElementById('device-text').textContent === 'disconnect', patience);
const helpShown = (page) => page.waitForFunction(
  () => !document.getElementById('help').hidden, patience);
const helpText = (page) => page.$$eval('#help > *', (parts) => parts.map((p) => p.textContent));
// Enough of the device timer's periods for a poll, were there one, to show.
const idle = (page) => ticks(page, 1000);

const cases = {
  async 'a device plugged in and out is found by the events alone, the list asked for once'() {
    const page = await withFake('Linux');
    await disconnected(page);
    await idle(page);
    assert.deepEqual(await calls(page), { getDevices: 1, requestDevice: 0, open: 0 });
    await fake(page, () => window.fakeHid.plug('KV874C DFU'));
    await connected(page);
    assert.equal(await text(page, 'device-text'), 'connect');
    await idle(page);
    assert.deepEqual(await calls(page), { getDevices: 1, requestDevice: 0, open: 1 });
    await fake(page, () => window.fakeHid.unplugAt(0));
    await disconnected(page);
    await fake(page, () => window.fakeHid.replugAt(0));
    await connected(page);
    assert.equal((await calls(page)).getDevices, 1);
    await page.close();
  },

  async 'a device granted before the page opened is opened at start; Connect lists again once'() {
    const page = await withFake('Windows', `fakeHid.plug('KV874C DFU');`);
    await connected(page);
    await fake(page, () => window.fakeHid.unplugAt(0));
    await disconnected(page);
    // A new device the browser has not granted yet: the chooser grants it.
    await fake(page, () => window.fakeHid.plug('KV523LX-III-C DFU', { granted: false }));
    await page.click('#connect');
    await connected(page);
    assert.equal(await text(page, 'device-text'), 'connect');
    assert.deepEqual(await calls(page), { getDevices: 2, requestDevice: 1, open: 2 });
    assert.ok(await page.$eval('#help', (h) => h.hidden));
    await page.close();
  },

  async 'a device that stops answering, then will not reopen or close, shows "disconnect" once it goes'() {
    for (const fault of ['openError', 'closeHangs']) {
      const page = await withFake('Linux', `fakeHid.plug('KV874C DFU');`);
      await connected(page);
      await (await page.$('#file')).uploadFile(samplePath);
      await startEnabled(page);
      // The stand-in never answers: the watchdog ends the update and the link reopens, in vain.
      await fake(page, (f) => { window.fakeHid[f] = f === 'openError' ? 'NotAllowedError' : true; },
        fault);
      await page.click('#start');
      await waitText(page, 'status', 'Time out.');
      await fake(page, () => window.fakeHid.unplugAt(0));
      await disconnected(page);
      // And the next device is found.
      await fake(page, () => {
        Object.assign(window.fakeHid, { openError: null, closeHangs: false });
        window.fakeHid.plug('USE CUSTOM HID');
      });
      await connected(page);
      await page.close();
    }
  },

  async 'a device unplugged mid-update, then the next one plugged in after the time-out, is shown'() {
    const page = await withFake('Linux', `fakeHid.plug('KV874C DFU');`);
    await connected(page);
    await (await page.$('#file')).uploadFile(samplePath);
    await startEnabled(page);
    await page.click('#start');
    await fake(page, () => window.fakeHid.unplugAt(0));
    await disconnected(page);
    await waitText(page, 'status', 'Time out.');
    await fake(page, () => window.fakeHid.plug('USE CUSTOM HID'));
    await connected(page);
    await page.close();
  },

  async 'a device unplugged while its open hangs leaves the page free for the next one'() {
    const page = await withFake('Linux', `fakeHid.openHangs = true; fakeHid.plug('KV874C DFU');`);
    await page.waitForFunction(() => window.fakeHid.calls.open === 1, patience);
    await fake(page, () => {
      window.fakeHid.openHangs = false;
      window.fakeHid.unplugAt(0);
    });
    await disconnected(page);
    await fake(page, () => window.fakeHid.plug('KV874C DFU'));
    await connected(page);
    await page.close();
  },

  async 'each refusal gets its help, and the device text stays as the core has it'() {
    const rows = [
      // [system, chooser, open error, what the help says]
      ['Linux', 'cancel', null, /^No device was chosen/],
      ['Windows', 'NotAllowedError', null, /did not let this page ask for USB devices/],
      ['macOS', 'SecurityError', null, /did not let this page ask for USB devices/],
      ['Linux', 'unplug', null, /went away while the browser's list was open/],
      ['Windows', 'grant', 'NotAllowedError', /another program is using it/],
      ['macOS', 'grant', 'NotAllowedError', /could not be opened/],
      ['Chrome OS', 'grant', 'NotAllowedError', /could not be opened/],
    ];
    for (const [system, chooser, openError, says] of rows) {
      const page = await withFake(system, `fakeHid.chooser = ${JSON.stringify(chooser)};
        fakeHid.openError = ${JSON.stringify(openError)}; fakeHid.plug('KV874C DFU', { granted: false });`);
      await disconnected(page);
      await page.click('#connect');
      await helpShown(page);
      assert.match((await helpText(page))[0], says, `${system}, ${chooser}, ${openError}`);
      assert.equal(await text(page, 'device-text'), 'disconnect');
      assert.deepEqual(await laidOutHidden(page), []);
      await page.close();
    }
  },

  async 'on Linux a refused open shows the packaged udev rule, where it goes and how to apply it, and is tried again'() {
    const page = await withFake('Linux', `fakeHid.openError = 'NotAllowedError';
      fakeHid.plug('KV874C DFU');`);
    await helpShown(page);
    const help = await helpText(page);
    assert.ok(help.includes(ruleLine), help.join('\n'));
    assert.ok(help.includes(`echo '${ruleLine}' | sudo tee /etc/udev/rules.d/70-brelmox-updater.rules`));
    assert.ok(help.includes(
      'sudo udevadm control --reload && sudo udevadm trigger --subsystem-match=hidraw'));
    // Not tried again at each of the second's ten ticks, but ever later (250 ms, 500 ms, 1 s, ...),
    // and at once when the device comes back.
    await idle(page);
    const { open: tries } = await calls(page);
    assert.ok(tries <= 5, `${tries} tries`);
    await fake(page, () => {
      window.fakeHid.unplugAt(0);
      window.fakeHid.replugAt(0);
    });
    await page.waitForFunction((n) => window.fakeHid.calls.open > n, patience, tries);
    // The cause mended without a replug (a rule applied, the other program closed): a later try
    // opens it.
    await fake(page, () => { window.fakeHid.openError = null; });
    await connected(page);
    assert.ok(await page.$eval('#help', (h) => h.hidden));
    // The support log has the help once, however often the open was tried again, and the device
    // that opened in the end.
    const log = await savedLog(page);
    assert.deepEqual(log.filter((l) => l.event === 'help').map((l) => l.text), help);
    assert.deepEqual([log.at(-1).event, log.at(-1).device], ['saved', 'KV874C flash unit']);
    await page.close();
  },
};

process.exit((await run(cases)) ? 0 : 1);
