// SPDX-License-Identifier: MIT
// The page in headless Chromium against the simulated device under it: a whole update (its
// no timer pending while idle, its status line and device text live regions updated in place), a
// refused file and why, a file handed over by the system, a model that does not fit and the words
// under Start that say so, a silent device, a reload in the middle of an update, and no hidden
// control ever laid out (a page kept from USB devices altogether: blocked_test.mjs).
//
// node page_test.mjs <page folder> <sample image> <screenshot folder>
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { connected, laidOutHidden, patience, ready, startBrowser, startEnabled, text, ticks,
  waitText } from './browser.mjs';

const [pageDir, samplePath, shotDir] = process.argv.slice(2);
mkdirSync(shotDir, { recursive: true });
const { open, run, savedLog } = await startBrowser(pageDir);
const sample = readFileSync(samplePath);

// The page's timers that are pending now (intervals, and one-shot timers not yet fired), counted
// from its first script on.
const countTimers = (page) => page.evaluateOnNewDocument(() => {
  const pending = new Set();
  const [setOne, clearOne, setEvery, clearEvery] =
    [window.setTimeout, window.clearTimeout, window.setInterval, window.clearInterval];
  window.setTimeout = (run, ms, ...args) => {
    const id = setOne((...a) => { pending.delete(id); run(...a); }, ms, ...args);
    pending.add(id);
    return id;
  };
  window.clearTimeout = (id) => { pending.delete(id); clearOne(id); };
  window.setInterval = (...args) => {
    const id = setEvery(...args);
    pending.add(id);
    return id;
  };
  window.clearInterval = (id) => { pending.delete(id); clearEvery(id); };
  window.pendingTimers = () => pending.size;
});
const timers = (page) => page.evaluate(() => window.pendingTimers());

// The accessibility tree's node of an element: its id, role, live properties and text.
async function axNode(page, selector) {
  const client = await page.createCDPSession();
  const { root } = await client.send('DOM.getDocument');
  const { nodeId } = await client.send('DOM.querySelector', { nodeId: root.nodeId, selector });
  const { nodes } = await client.send('Accessibility.getPartialAXTree',
    { nodeId, fetchRelatives: true });
  const { node: { backendNodeId } } = await client.send('DOM.describeNode', { nodeId });
  const self = nodes.find((n) => n.backendDOMNodeId === backendNodeId);
  const property = (name) => self.properties?.find((p) => p.name === name)?.value.value;
  const textOf = (node) => (node.role?.value === 'StaticText' ? node.name.value
    : (node.childIds || []).map((id) => nodes.find((n) => n.nodeId === id)).filter(Boolean)
      .map(textOf).join(''));
  await client.detach();
  return { id: self.nodeId, role: self.role.value, live: property('live'),
    atomic: property('atomic'), ignored: self.ignored, text: textOf(self) };
}

const cases = {
  async 'a whole update ends in "Updated successfully." with the bar full, timers asleep between updates'() {
    const page = await open('?simulate', countTimers);
    await connected(page);
    assert.equal(await text(page, 'device-text'), 'QARVELT\tKV874C DFU');
    assert.deepEqual(await laidOutHidden(page), []);
    // Idle with the device there: no timer is pending; the browser's events drive the page.
    await page.waitForFunction(() => window.pendingTimers() === 0, patience);
    await page.screenshot({ path: join(shotDir, 'page-start.png') });
    await page.click('#sample');
    await startEnabled(page);
    assert.equal(await text(page, 'firmware-path'), 'sample-KV874C.dfu');
    await page.click('#start');
    assert.ok(await timers(page) >= 1, 'a timer is due while the update runs');
    await page.waitForFunction(() => document.getElementById('progress').value >= 30, patience);
    await page.screenshot({ path: join(shotDir, 'page-updating.png') });
    await waitText(page, 'status', 'Updated successfully.');
    await page.waitForFunction(() => document.getElementById('progress').value === 100, patience);
    // The update has ended: the next refresh gives the buttons back, and the timers go back to
    // sleep.
    await page.waitForFunction(() => !document.getElementById('browse').disabled, patience);
    await page.waitForFunction(() => window.pendingTimers() === 0, patience);
    await page.screenshot({ path: join(shotDir, 'page-success.png') });

    // The update's support log, saved as the owner saves it: the same lines the dialogs write.
    const log = await savedLog(page);
    assert.equal(log[0].event, 'log');
    assert.equal(log[0].simulated, 'KV874C');
    assert.match(log[0].program, /^brelmox-updater-web /);
    assert.match(log[0].system, /Chrom/);
    const device = log.find((l) => l.event === 'device');
    assert.equal(device.manufacturer, 'QARVELT');
    assert.equal(device.product, 'KV874C DFU');
    assert.equal(log.find((l) => l.event === 'image').file, 'sample-KV874C.dfu');
    const statuses = log.filter((l) => l.event === 'status').map((l) => l.text);
    assert.deepEqual([statuses[0], statuses.at(-1)], ['Updating....', 'Updated successfully.']);
    assert.equal(log.find((l) => l.event === 'end').result, 'success');
    assert.equal(log.find((l) => l.event === 'reports').kept, 256);
    await page.close();
  },

  async 'readers are told each new status once by a live region changed in place, and the device text'() {
    // Every text the status line's live region takes, as a reader is told it.
    const page = await open('?simulate', (p) => p.evaluateOnNewDocument(() => {
      window.told = [];
      document.addEventListener('DOMContentLoaded', () => {
        new MutationObserver((records) => records.forEach((record) => record.addedNodes
          .forEach((node) => window.told.push(node.textContent))))
          .observe(document.getElementById('status-spoken'), { childList: true });
      });
    }));
    const status = await axNode(page, '#status-spoken');
    assert.deepEqual([status.role, status.live, status.atomic], ['status', 'polite', true]);
    // The status line as drawn, with every percentage, is not there for readers a second time.
    assert.equal((await axNode(page, '#status')).ignored, true);
    const device = await axNode(page, '#device-text');
    assert.deepEqual([device.live, device.atomic], ['polite', true]);
    await connected(page);
    const deviceAfter = await axNode(page, '#device-text');
    assert.equal(deviceAfter.id, device.id);
    assert.equal(deviceAfter.text, 'QARVELT\tKV874C DFU');
    await page.click('#sample');
    await startEnabled(page);
    await page.click('#start');
    await waitText(page, 'status', 'Updated successfully.');
    const after = await axNode(page, '#status-spoken');
    assert.equal(after.id, status.id);
    assert.equal(after.text, 'Updated successfully.');
    assert.deepEqual(await page.evaluate(() => window.told),
      ['Updating....0%', 'RESET DEVICE', 'Updated successfully.']);
    await page.close();
  },

  async 'a refused file shows the loader\'s message and, on a line of its own, why'() {
    const page = await open('?simulate');
    await connected(page);
    const broken = Buffer.from(sample);
    broken[broken.length - 1] ^= 0xff;
    const storedCrc = `0x${sample.readUInt32LE(0).toString(16).toUpperCase().padStart(8, '0')}`;
    const files = [['odd.dfu', sample.subarray(0, sample.length - 1), 'unsupport file-3.',
      `The file's length, ${sample.length - 1} bytes, is not a multiple of 4: it is no firmware `
        + 'image, or it was cut short.'],
    ['bad-crc.dfu', broken, 'unsupport file-4.', `The stored CRC ${storedCrc} differs from the CRC `
        + 'of the contents 0x']];
    for (const [name, bytes, message, reason] of files) {
      const path = join(shotDir, name);
      writeFileSync(path, bytes);
      await (await page.$('#file')).uploadFile(path);
      await page.waitForFunction((m) => document.getElementById('message-text').textContent
        .startsWith(`${m}\n`), patience, message);
      // As drawn: the message, then the reason below it.
      const lines = (await page.$eval('#message-text', (e) => e.innerText)).split('\n');
      assert.equal(lines.length, 2);
      assert.equal(lines[0], message);
      assert.ok(lines[1].startsWith(reason), lines[1]);
      assert.ok(await page.$eval('#message', (d) => d.open));
      await page.click('#message-ok');
      assert.ok(await page.$eval('#start', (b) => b.disabled));
    }
    await page.close();
  },

  async 'the page comes with the window\'s words the core writes; the About pictures wait for About'() {
    const page = await open('');
    // Each item's words as served, and as the core has drawn them since.
    const words = await page.evaluate(async (ids) => {
      const served = new DOMParser().parseFromString(await (await fetch('./')).text(), 'text/html');
      return ids.map((id) => [id, served.getElementById(id).textContent,
        document.getElementById(id).textContent]);
    }, ['device-label', 'firmware-label', 'file-label', 'browse', 'start', 'about', 'instructions',
      'update-hint', 'web-link']);
    for (const [id, served, drawn] of words) {
      assert.notEqual(served, '', id);
      assert.equal(served, drawn, id);
    }
    const fetched = () => page.evaluate(() => performance.getEntriesByType('resource')
      .map((e) => new URL(e.name).pathname).filter((p) => /^\/(maker_logo|flash_unit)/.test(p)));
    assert.deepEqual(await fetched(), []);
    await page.click('#about');
    await page.waitForFunction(() => [...document.querySelectorAll('#about-panel img')]
      .every((i) => i.complete && i.naturalWidth > 0), patience);
    assert.equal((await fetched()).length, 2);
    await page.close();
  },

  async 'Save log is offered before any device, and tells the visit with its refused files'() {
    const page = await open('');
    assert.ok(await page.$eval('#save-log', (b) => !b.hidden && !b.disabled));
    await page.waitForFunction(() => document.getElementById('device-text').textContent ===
      'disconnect', patience);
    const visit = await savedLog(page);
    assert.equal(visit[0].event, 'log');
    assert.match(visit[0].system, /Chrom/);
    assert.equal(visit[0].simulated, undefined);
    assert.deepEqual(visit.slice(1), [{ event: 'saved', time: visit[1].time, device: 'none' }]);
    await page.close();

    const simulated = await open('?simulate=trigger');
    await connected(simulated);
    const broken = Buffer.from(sample);
    broken[broken.length - 1] ^= 0xff;
    const path = join(shotDir, 'damaged.dfu');
    writeFileSync(path, broken);
    await (await simulated.$('#file')).uploadFile(path);
    await waitText(simulated, 'message-text', 'unsupport file-4.');
    await simulated.click('#message-ok');
    const log = await savedLog(simulated);
    assert.equal(log[0].simulated, 'trigger');
    const refused = log.find((l) => l.event === 'refused');
    assert.deepEqual([refused.file, refused.message, refused.bytes],
      ['damaged.dfu', 'unsupport file-4.', sample.length]);
    assert.notEqual(refused.storedCrc, refused.computedCrc);
    assert.equal(log.find((l) => l.event === 'device').simulated, 'trigger');
    await simulated.close();
  },

  async 'a file the system opens with the page is chosen as Browse chooses it'() {
    // The launch queue as the installed page gets it: the test hands its consumer the files.
    const page = await open('?simulate', (p) => p.evaluateOnNewDocument(() => {
      Object.defineProperty(window, 'launchQueue', { configurable: true,
        value: { setConsumer: (consumer) => { window.launchConsumer = consumer; } } });
    }));
    await connected(page);
    const launch = (name, bytes) => page.evaluate(async (n, b) => {
      const data = Uint8Array.from(atob(b), (c) => c.charCodeAt(0));
      window.bytesRead = 0;
      const file = { name: n, size: data.length,
        arrayBuffer: async () => { window.bytesRead += data.length; return data.buffer; } };
      await window.launchConsumer({ files: [{ getFile: async () => file }] });
    }, name, bytes.toString('base64'));
    // A length the loader refuses: its message, and the file is never read.
    await launch('odd.bin', sample.subarray(0, sample.length - 1));
    await page.waitForFunction(() => document.getElementById('message-text').textContent
      .startsWith('unsupport file-3.\n'), patience);
    assert.equal(await page.evaluate(() => window.bytesRead), 0);
    await page.click('#message-ok');
    await launch('launched.dfu', sample);
    await startEnabled(page);
    assert.equal(await text(page, 'firmware-path'), 'launched.dfu');
    await page.close();
  },

  async 'a model that does not fit keeps Start off and says why under it'() {
    const page = await open('?simulate=trigger');
    await connected(page);
    assert.equal(await text(page, 'start-hint'), '');
    await (await page.$('#file')).uploadFile(samplePath);
    const why = 'This image is for KV874C; the device is a wireless trigger in agency mode, for '
      + 'KV731 flashes.';
    await waitText(page, 'start-hint', why);
    await ticks(page, 1000);
    assert.ok(await page.$eval('#start', (b) => b.disabled));
    assert.equal(await text(page, 'status'), '');
    // Drawn where it is seen, and told to a screen reader as it comes.
    assert.ok(await page.$eval('#start-hint', (e) => e.getBoundingClientRect().height > 0));
    const hint = await axNode(page, '#start-hint');
    assert.deepEqual([hint.role, hint.live, hint.text], ['status', 'polite', why]);
    await page.close();
  },

  async 'a silent device ends in "Time out."'() {
    const page = await open('?simulate=KV874C:stall');
    await connected(page);
    await page.click('#sample');
    await startEnabled(page);
    await page.click('#start');
    await waitText(page, 'status', 'Time out.');
    assert.equal(await page.$eval('#progress', (p) => p.value), 0);
    await page.close();
  },

  async 'the buttons are off from the press of Start; the focus stays on the bar, then returns'() {
    const page = await open('?simulate');
    await connected(page);
    const focused = () => page.evaluate(() => document.activeElement.id || document.activeElement.tagName);
    const states = () => page.evaluate(() => Object.fromEntries(['start', 'browse', 'sample',
      'about', 'connect'].map((id) => [id, document.getElementById(id).disabled])));
    // The simulated device stands in by itself: there is nothing to connect.
    assert.equal((await states()).connect, true);
    await page.click('#sample');
    await startEnabled(page);
    // Pressed as a script would, the states read in the same task as the press.
    const atPress = await page.evaluate(() => {
      document.getElementById('start').click();
      return Object.fromEntries(['start', 'browse', 'sample', 'about'].map((id) =>
        [id, document.getElementById(id).disabled]));
    });
    assert.deepEqual(atPress, { start: true, browse: true, sample: true, about: true });
    await waitText(page, 'status', 'Updated successfully.');
    await startEnabled(page);
    assert.equal((await states()).sample, false);
    for (const key of ['Space', 'Enter']) {
      await page.focus('#start');
      assert.equal(await focused(), 'start');
      await page.keyboard.press(key);
      assert.equal(await focused(), 'progress', `during the update started by ${key}`);
      assert.deepEqual(await states(),
        { start: true, browse: true, sample: true, about: true, connect: true });
      await waitText(page, 'status', 'Updated successfully.');
      await page.waitForFunction(() => document.activeElement.id === 'start', patience);
    }
    await page.close();
  },

  async 'a reload asks first while an update runs, and only then; going leaves nothing behind'() {
    const page = await open('?simulate');
    const prompts = [];
    // A reload the page asks about, answered `stay` or `go`.
    const reload = async (answer) => {
      const asked = new Promise((resolve, reject) => {
        page.once('dialog', resolve);
        setTimeout(() => reject(new Error('the page asked nothing')), patience.timeout);
      });
      page.evaluate(() => location.reload()).catch(() => {});
      const dialog = await asked;
      prompts.push(dialog.type());
      await (answer === 'stay' ? dialog.dismiss() : dialog.accept());
    };
    await connected(page);
    await page.click('#sample');
    await startEnabled(page);
    await page.click('#start');
    await page.waitForFunction(() => document.getElementById('progress').value >= 10, patience);
    // Staying: the update goes on to its end.
    await reload('stay');
    assert.ok(await page.evaluate(() => document.body.dataset.ready === 'true'));
    await waitText(page, 'status', 'Updated successfully.');
    // Once it has ended nothing is asked.
    page.on('dialog', (dialog) => { prompts.push(`idle ${dialog.type()}`); dialog.accept(); });
    await page.reload();
    await ready(page);
    await connected(page);
    page.removeAllListeners('dialog');
    await page.click('#sample');
    await startEnabled(page);
    await page.click('#start');
    await page.waitForFunction(() => document.getElementById('progress').value >= 10, patience);
    // Going: the page reloads in the middle of the update.
    const navigated = page.waitForNavigation();
    await reload('go');
    await navigated;
    assert.deepEqual(prompts, ['beforeunload', 'beforeunload']);
    await ready(page);
    await connected(page);
    assert.equal(await text(page, 'status'), '');
    assert.equal(await page.$eval('#progress', (p) => p.value), 0);
    assert.equal(await text(page, 'firmware-path'), '');
    assert.ok(await page.$eval('#start', (b) => b.disabled));
    await page.close();
  },
};

process.exit((await run(cases)) ? 0 : 1);
