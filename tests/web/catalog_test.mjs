// SPDX-License-Identifier: MIT
// The maker's catalog of firmware on the page, in headless Chromium: the page built with a
// throwaway maker's key (web/page-test-key) offers the newest image the catalog lists for the
// simulated device's model, and Use loads it as a chosen file is; a catalog with one byte
// changed, one signed with another key, one whose entry climbs out of its folder, one of 2 MiB,
// an older serial and a server that drops the request or never answers it are each refused in
// plain words, and an image that differs from its entry is not loaded nor kept. After one use it
// works offline. The page as built with no maker's key never asks for the catalog. Every case runs in a browser
// profile of its own: none inherits another's serial or copies.
//
// node catalog_test.mjs <test-key page folder> <page folder> <private key PEM> <sample image>
import { cpSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { generateKeyPairSync, createHash, sign } from 'node:crypto';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { connected, patience, ready, skip, startBrowser, startEnabled, text, waitText }
  from './browser.mjs';

const [keyedPage, plainPage, keyPath, samplePath] = process.argv.slice(2);
let makerKey;
try {
  makerKey = readFileSync(keyPath, 'utf8');
} catch {
  skip(`no test key at ${keyPath} (the build makes it with the openssl program)`);
}
const otherKey = generateKeyPairSync('ec', { namedCurve: 'P-256' }).privateKey;
const sample = readFileSync(samplePath);
const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');

// The served folder: the keyed page at its top, the page without a key under plain/.
const siteDir = mkdtempSync(join(tmpdir(), 'brelmox-catalog-page-'));
cpSync(keyedPage, siteDir, { recursive: true });
cpSync(plainPage, join(siteDir, 'plain'), { recursive: true });
// What the server does wrong with a request, by its path: 'drop' it, or 'hang' (read it and
// never answer); nothing unless a case says.
let fault = () => null;
const { browser, open, run } = await startBrowser(siteDir, [], (request, response) => {
  const wrong = fault(new URL(request.url, 'http://x').pathname);
  if (wrong === 'drop') response.socket.destroy();
  return wrong !== null;
});

const sampleEntry = {
  model: 'KV874C', version: '2.00', released: '2026-12-01', size: sample.length,
  sha256: sha256(sample), file: 'kv874c/sample-2.00.dfu', notes: 'Faster recycling.',
};
// The newest for KV874C, between an older one and a newer one of another model; neither of
// those is ever fetched.
const goodImages = [
  { ...sampleEntry, version: '1.50', released: '2026-06-01', file: 'kv874c/old-1.50.dfu' },
  sampleEntry,
  { ...sampleEntry, model: 'KV317P', version: '9.0', file: 'kv317p/new-9.0.dfu' },
];
const catalogOf = (serial, images = goodImages) => Buffer.from(`${JSON.stringify(
  { format: 1, serial, made: '2026-12-02T10:00:00Z', images }, null, 2)}\n`);
const signed = (bytes, key = makerKey) => sign('sha256', bytes, { key, dsaEncoding: 'ieee-p1363' });

// Lays the catalog's files beside the page (in `folder`): the catalog and its signature, the
// sample as its image unless `image` says otherwise.
function publish({ catalog = catalogOf(5), signature = signed(catalog), image = sample,
  folder = siteDir } = {}) {
  writeFileSync(join(folder, 'catalog.json'), catalog);
  writeFileSync(join(folder, 'catalog.json.sig'), signature);
  mkdirSync(join(folder, 'kv874c'), { recursive: true });
  writeFileSync(join(folder, 'kv874c', 'sample-2.00.dfu'), image);
}
function unpublish(folder = siteDir) {
  for (const file of ['catalog.json', 'catalog.json.sig', 'kv874c']) {
    rmSync(join(folder, file), { recursive: true, force: true });
  }
}

// A page in a profile of its own, with the paths it requested.
async function openFresh(query) {
  const context = await browser.createBrowserContext();
  const asked = [];
  const page = await open(query, (p) => p.on('request', (r) => asked.push(new URL(r.url()).pathname)),
    { context });
  return { page, asked, context };
}
const said = (page, wanted) => waitText(page, 'catalog-said', wanted);
// What the panel offers, one text per model.
const offers = (page) => page.$$eval('#catalog-offers p[id]', (all) => all.map((e) => e.textContent));
const offered = (page, wanted) => page.waitForFunction((w) => JSON.stringify([...document
  .querySelectorAll('#catalog-offers p[id]')].map((e) => e.textContent)) === w, patience,
JSON.stringify(wanted));
const useButton = '#catalog-offers button';
const panelShown = (page) => page.$eval('#catalog', (e) => !e.hidden);
const keptImages = (page) => page.evaluate(async () =>
  (await (await caches.open('brelmox-catalog')).keys()).map((r) => r.url.split('/').pop()));
const offlineReady = (page) => page.waitForFunction(async () => {
  const registration = await navigator.serviceWorker.ready;
  return navigator.serviceWorker.controller !== null && registration.active.state === 'activated';
}, patience);
const notSigned = 'The list of firmware is not signed by the maker: nothing was downloaded.';

let axeSource = null;
try {
  axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
} catch {
  skip('axe-core is not installed (npm ci in tests/web)');
}

const cases = {
  async 'the newest for the device is offered, Use loads it by keyboard, and axe finds nothing'() {
    publish();
    const { page, asked, context } = await openFresh('?simulate');
    await connected(page);
    await offered(page, ['KV874C 2.00, released 2026-12-01']);
    assert.equal(await page.$eval('.catalog-notes', (e) => e.textContent), 'Faster recycling.');
    await page.evaluate(axeSource);
    const found = async () => (await page.evaluate(async () => (await window.axe.run(document))
      .violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`)));
    assert.deepEqual(await found(), []);
    // Reached by Tab from the top of the page, and pressed with Enter.
    const focused = () => page.evaluate((b) => document.activeElement?.matches(b), useButton);
    for (let presses = 0; presses < 30 && !(await focused()); presses += 1) {
      await page.keyboard.press('Tab');
    }
    assert.ok(await focused());
    await page.keyboard.press('Enter');
    await said(page, "KV874C 2.00 is downloaded, proven to be the maker's, and chosen.");
    assert.equal(await page.$eval('#catalog-said', (e) => e.getAttribute('role')), 'status');
    await startEnabled(page);
    assert.equal(await text(page, 'firmware-path'), 'sample-2.00.dfu');
    assert.deepEqual(await found(), []);
    assert.ok(!asked.some((path) => /old-1\.50|new-9\.0/.test(path)), asked.join(' '));
    assert.ok((await keptImages(page)).includes(sampleEntry.sha256));
    await context.close();
  },

  async 'each device is offered the newest of its own models, by the version order'() {
    const entry = (model, version) => ({ ...sampleEntry, model, version, file: `${model}.dfu` });
    publish({ catalog: catalogOf(5, [entry('KV731C', '1.9'), entry('KV731C', '1.10'),
      entry('KV731N', '1.3'), entry('KV523N-II', '5.0'), entry('KV523C3', '1.0'),
      entry('kv523c3', '1.00'), sampleEntry]) });
    const table = [
      // The trigger relays to either flash: the newest of each.
      ['trigger', ['KV731C 1.10', 'KV731N 1.3']],
      // The N image fits the C unit too, but the unit's own model comes first; of two versions
      // that tie the first listed.
      ['KV523LX-III-C', ['KV523C3 1.0']],
      ['KV523LX-III-N', ['KV523N-II 5.0']],
      ['KV874C', ['KV874C 2.00']],
    ];
    for (const [model, wanted] of table) {
      const { page, context } = await openFresh(`?simulate=${model}`);
      await connected(page);
      await offered(page, wanted.map((offer) => `${offer}, released 2026-12-01`));
      await context.close();
    }
  },

  async 'a refused catalog says why, offers nothing and fetches no image'() {
    const good = catalogOf(5);
    const changed = Buffer.from(good);
    changed[good.indexOf('Faster')] = 'f'.charCodeAt(0);
    const climbing = catalogOf(5, [{ ...sampleEntry, file: '../sample.dfu' }]);
    const elsewhere = catalogOf(5, [{ ...sampleEntry, file: 'https://elsewhere.example/x.dfu' }]);
    const huge = Buffer.alloc(2 * 1024 * 1024, ' ');
    good.copy(huge);
    const table = [
      ['one byte changed', { catalog: changed, signature: signed(good) }, notSigned],
      ['signed with another key', { signature: signed(good, otherKey) }, notSigned],
      ['a signature that is not 64 bytes', { signature: Buffer.alloc(72, 1) }, notSigned],
      ['an entry climbing out of its folder', { catalog: climbing },
        'The maker\'s list of firmware cannot be read (its entry "../sample.dfu" lies outside '
        + "the list's folder): nothing was downloaded."],
      ['an entry naming another origin', { catalog: elsewhere },
        'The maker\'s list of firmware cannot be read (its entry "https://elsewhere.example/'
        + "x.dfu\" lies outside the list's folder): nothing was downloaded."],
      ['2 MiB', { catalog: huge, signature: signed(huge) },
        "The maker's list of firmware is larger than 1 MiB: it was not read."],
    ];
    for (const [name, files, words] of table) {
      publish(files);
      const { page, asked, context } = await openFresh('?simulate');
      await connected(page);
      await said(page, words);
      assert.deepEqual(await offers(page), [], name);
      assert.ok(!asked.some((path) => path.endsWith('.dfu')), `${name}: ${asked.join(' ')}`);
      assert.deepEqual(await keptImages(page), [], name);
      await context.close();
    }
  },

  async 'an image that differs from its entry is neither loaded nor kept'() {
    const damaged = Buffer.from(sample);
    damaged[damaged.length - 1] ^= 1;
    const table = [['one byte changed', damaged], ['longer', Buffer.concat([sample, sample])]];
    for (const [name, image] of table) {
      publish({ image });
      const { page, context } = await openFresh('?simulate');
      await connected(page);
      await offered(page, ['KV874C 2.00, released 2026-12-01']);
      await page.click(useButton);
      await said(page, "The firmware file kv874c/sample-2.00.dfu does not match the maker's "
        + 'list: it was not loaded.');
      assert.equal(await text(page, 'firmware-path'), '', name);
      assert.ok(await page.$eval('#start', (e) => e.disabled), name);
      assert.deepEqual(await keptImages(page), ['catalog.json.sig', 'catalog.json'], name);
      await context.close();
    }
  },

  async 'a catalog older than one believed is refused'() {
    publish({ catalog: catalogOf(7) });
    const { page, context } = await openFresh('?simulate');
    await connected(page);
    await offered(page, ['KV874C 2.00, released 2026-12-01']);
    publish({ catalog: catalogOf(6) });
    await page.reload();
    await ready(page);
    await said(page, "The maker's list of firmware is older than one this browser has already "
      + 'seen (number 6, seen 7): it is not used.');
    assert.deepEqual(await offers(page), []);
    await context.close();
  },

  async 'after one use, the catalog and its image work offline; with no copy, it says so'() {
    publish();
    const { page, context } = await openFresh('?simulate');
    await offlineReady(page);
    await connected(page);
    await offered(page, ['KV874C 2.00, released 2026-12-01']);
    await page.click(useButton);
    await said(page, "KV874C 2.00 is downloaded, proven to be the maker's, and chosen.");
    // The server gone, for the page and its service worker alike.
    fault = () => 'drop';
    try {
      await page.reload();
      await ready(page);
      await connected(page);
      await page.waitForFunction(() => document.getElementById('catalog-said').textContent
        .startsWith("The maker's server did not answer: the list kept here, made "
          + '2026-12-02T10:00:00Z ('), patience);
      await offered(page, ['KV874C 2.00, released 2026-12-01']);
      await page.click(useButton);
      await said(page, "KV874C 2.00 is downloaded, proven to be the maker's, and chosen.");
      await startEnabled(page);
      await page.click('#start');
      await waitText(page, 'status', 'Updated successfully.');
      // The support log the owner saves tells what the catalog did.
      await page.evaluate(() => {
        const make = URL.createObjectURL;
        URL.createObjectURL = (blob) => { window.saved = blob.text(); return make(blob); };
      });
      await page.waitForFunction(() => !document.getElementById('save-log').hidden, patience);
      await page.click('#save-log');
      const log = (await page.evaluate(() => window.saved)).split('\n').filter(Boolean)
        .map((line) => JSON.parse(line)).filter((line) => line.event === 'catalog');
      assert.match(log[0].text, /^The maker's server did not answer: the list kept here/);
      assert.equal(log.at(-1).text,
        "KV874C 2.00 is downloaded, proven to be the maker's, and chosen.");
      await context.close();

      // A first visit: no copy to fall back on, whether the server drops the request or never
      // answers it (the page gives up after its time-out).
      for (const wrong of ['drop', 'hang']) {
        fault = (path) => (path === '/catalog.json' ? wrong : null);
        const fresh = await openFresh('?simulate');
        await said(fresh.page, "The maker's server did not answer for its list of firmware, and "
          + 'no copy is kept here.');
        await fresh.context.close();
      }
    } finally {
      fault = () => null;
    }
  },

  async 'without a catalog, or built with no maker key, the page is as before'() {
    unpublish();
    const bare = await openFresh('?simulate');
    await connected(bare.page);
    assert.ok(!(await panelShown(bare.page)));
    assert.deepEqual(bare.asked.filter((path) => /catalog\.json/.test(path)), ['/catalog.json']);
    await bare.context.close();

    publish({ folder: join(siteDir, 'plain') });
    const plain = await openFresh('plain/?simulate');
    const told = [];
    plain.page.on('console', (message) => told.push(message.text()));
    await connected(plain.page);
    await plain.page.reload();
    await ready(plain.page);
    await connected(plain.page);
    assert.ok(!(await panelShown(plain.page)));
    assert.deepEqual(plain.asked.filter((path) => /catalog\.json/.test(path)), []);
    assert.ok(told.some((line) => line.includes('built with no maker key')), told.join('\n'));
    await plain.context.close();
  },
};

try {
  process.exit((await run(cases)) ? 0 : 1);
} finally {
  rmSync(siteDir, { recursive: true, force: true });
}
