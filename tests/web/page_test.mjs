// SPDX-License-Identifier: MIT
// The page in headless Chromium against the simulated device under it: a whole update, a refused
// file, a model that does not fit, a silent device, a reload in the middle of an update, and a
// browser without WebHID. Serves the built page from 127.0.0.1 and checks that the page asks for
// nothing else. Exits 77 (SKIPPED) when Chromium or puppeteer-core is missing.
//
// node page_test.mjs <page folder> <sample image> <screenshot folder>
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { servePage } from './serve_page.mjs';

const [pageDir, samplePath, shotDir] = process.argv.slice(2);
const chromium = process.env.BRELMOX_CHROMIUM || '/usr/bin/chromium';
const skip = (why) => {
  console.log(`SKIPPED: ${why}`);
  process.exit(77);
};
if (!existsSync(chromium)) skip(`no Chromium at ${chromium}`);
let puppeteer;
try {
  puppeteer = (await import('puppeteer-core')).default;
} catch {
  skip('puppeteer-core is not installed (npm ci in tests/web)');
}

const { origin, server } = await servePage(pageDir);

const browser = await puppeteer.launch({
  executablePath: chromium,
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--no-first-run'],
});
// Generous: a guard against a hang, not a limit on speed.
const patience = { timeout: 120000, polling: 20 };
mkdirSync(shotDir, { recursive: true });

const requests = [];
async function open(query, prepare) {
  const page = await browser.newPage();
  await page.setViewport({ width: 720, height: 760 });
  page.on('request', (r) => requests.push(r.url()));
  page.on('pageerror', (error) => { throw error; });
  if (prepare) await prepare(page);
  await page.goto(`${origin}/${query}`);
  await page.waitForFunction(() => document.body.dataset.ready === 'true', patience);
  return page;
}
const text = (page, id) => page.$eval(`#${id}`, (e) => e.textContent);
const waitText = (page, id, wanted) => page.waitForFunction(
  (i, w) => document.getElementById(i).textContent === w, patience, id, wanted);
const connected = (page) => page.waitForFunction(
  () => document.getElementById('device-text').textContent !== 'disconnect', patience);
const ticks = (page, ms) => page.evaluate((t) => new Promise((r) => setTimeout(r, t)), ms);

// Clicks `selector` and returns the text of the file the page offers for download.
async function saveDownload(page, selector) {
  const folder = mkdtempSync(join(tmpdir(), 'brelmox-download-'));
  try {
    const cdp = await browser.target().createCDPSession();
    await cdp.send('Browser.setDownloadBehavior',
      { behavior: 'allowAndName', downloadPath: folder, eventsEnabled: true });
    const done = new Promise((resolve, reject) => cdp.on('Browser.downloadProgress', (e) => {
      if (e.state === 'completed') resolve(e.guid);
      if (e.state === 'canceled') reject(new Error('the download was cancelled'));
    }));
    await page.click(selector);
    return readFileSync(join(folder, await done), 'utf8');
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

const cases = {
  async 'a whole update ends in "Updated successfully." with the bar full'() {
    const page = await open('?simulate');
    await connected(page);
    assert.equal(await text(page, 'device-text'), 'QARVELT\tKV874C DFU');
    await page.screenshot({ path: join(shotDir, 'page-start.png') });
    await page.click('#sample');
    await page.waitForFunction(() => !document.getElementById('start').disabled, patience);
    assert.equal(await text(page, 'firmware-path'), 'sample-KV874C.dfu');
    await page.click('#start');
    await page.waitForFunction(() => document.getElementById('progress').value >= 30, patience);
    await page.screenshot({ path: join(shotDir, 'page-updating.png') });
    await waitText(page, 'status', 'Updated successfully.');
    await page.waitForFunction(() => document.getElementById('progress').value === 100, patience);
    // The update has ended: the next refresh gives the buttons back.
    await page.waitForFunction(() => !document.getElementById('browse').disabled, patience);
    await page.screenshot({ path: join(shotDir, 'page-success.png') });

    // The update's support log, saved as the owner saves it: the same lines the dialogs write.
    await page.waitForFunction(() => !document.getElementById('save-log').hidden, patience);
    const log = (await saveDownload(page, '#save-log')).split('\n').filter((l) => l).map((l) => JSON.parse(l));
    assert.equal(log[0].event, 'log');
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

  async 'a refused file shows the loader\'s message'() {
    const page = await open('?simulate');
    await connected(page);
    const sample = readFileSync(samplePath);
    const broken = Buffer.from(sample);
    broken[broken.length - 1] ^= 0xff;
    const files = [['odd.dfu', sample.subarray(0, sample.length - 1), 'unsupport file-3.'],
      ['bad-crc.dfu', broken, 'unsupport file-4.']];
    for (const [name, bytes, message] of files) {
      const path = join(shotDir, name);
      await import('node:fs').then((fs) => fs.writeFileSync(path, bytes));
      await (await page.$('#file')).uploadFile(path);
      await waitText(page, 'message-text', message);
      assert.ok(await page.$eval('#message', (d) => d.open));
      await page.click('#message-ok');
      assert.ok(await page.$eval('#start', (b) => b.disabled));
    }
    await page.close();
  },

  async 'a model that does not fit keeps Start off'() {
    const page = await open('?simulate=trigger');
    await connected(page);
    await (await page.$('#file')).uploadFile(samplePath);
    await page.waitForFunction(() => document.getElementById('firmware-info').textContent !== '',
      patience);
    await ticks(page, 1000);
    assert.ok(await page.$eval('#start', (b) => b.disabled));
    assert.equal(await text(page, 'status'), '');
    await page.close();
  },

  async 'a silent device ends in "Time out."'() {
    const page = await open('?simulate=KV874C:stall');
    await connected(page);
    await page.click('#sample');
    await page.waitForFunction(() => !document.getElementById('start').disabled, patience);
    await page.click('#start');
    await waitText(page, 'status', 'Time out.');
    assert.equal(await page.$eval('#progress', (p) => p.value), 0);
    await page.close();
  },

  async 'a reload in the middle of an update leaves nothing behind'() {
    const page = await open('?simulate');
    await connected(page);
    await page.click('#sample');
    await page.waitForFunction(() => !document.getElementById('start').disabled, patience);
    await page.click('#start');
    await page.waitForFunction(() => document.getElementById('progress').value >= 10, patience);
    await page.reload();
    await page.waitForFunction(() => document.body.dataset.ready === 'true', patience);
    await connected(page);
    assert.equal(await text(page, 'status'), '');
    assert.equal(await page.$eval('#progress', (p) => p.value), 0);
    assert.equal(await text(page, 'firmware-path'), '');
    assert.ok(await page.$eval('#start', (b) => b.disabled));
    await page.close();
  },

  async 'a browser without WebHID gets one clear sentence'() {
    const page = await open('', (p) => p.evaluateOnNewDocument(() => {
      delete Navigator.prototype.hid;
    }));
    const sentence = await page.$eval('#unsupported', (e) => (e.hidden ? '' : e.textContent));
    assert.match(sentence, /Chrome, Edge or Opera/);
    assert.ok(await page.$eval('#connect', (b) => b.disabled));
    await page.close();
  },
};

let failed = 0;
try {
  for (const [name, run] of Object.entries(cases)) {
    try {
      await run();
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
process.exit(failed ? 1 : 0);
