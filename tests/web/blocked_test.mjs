// SPDX-License-Identifier: MIT
// What the page says, as it loads and before Connect is pressed, for each thing that keeps it
// from USB devices altogether: WebHID missing from the browser (turned off in Chromium, on a
// phone, never there), an address that is not secure, a frame whose permissions policy leaves
// HID out and a site that forbids it; and that a frame the policy lets through gets no such
// sentence.
//
// node blocked_test.mjs <page folder>
import { createServer } from 'node:http';
import assert from 'node:assert/strict';
import { laidOutHidden, patience, ready, startBrowser } from './browser.mjs';

const [pageDir] = process.argv.slice(2);
// brelmox.test reaches the page's server by a name that is neither this computer's nor https.
const { browser, origin, open, run, savedLog } =
  await startBrowser(pageDir, ['--host-resolver-rules=MAP brelmox.test 127.0.0.1']);
const port = new URL(origin).port;
// Another site than the page's, on this computer too: /framing?src=...&allow=... is a page of
// its own that frames `src` (with that allow, if any); anything else is the page's own file,
// with `policy` as its Permissions-Policy if given. Resolves to the site's origin.
const sites = [];
async function otherSite(policy) {
  const site = createServer(async (request, response) => {
    const url = new URL(request.url, origin);
    if (url.pathname === '/framing') {
      const allow = url.searchParams.get('allow');
      response.writeHead(200, { 'Content-Type': 'text/html' }).end(`<!DOCTYPE html>
        <title>another site</title><iframe src="${url.searchParams.get('src')}"
        ${allow ? `allow="${allow}"` : ''}></iframe>`);
      return;
    }
    const file = await fetch(`${origin}${url.pathname}`);
    response.writeHead(file.status, { 'Content-Type': file.headers.get('content-type') || '',
      ...(policy ? { 'Permissions-Policy': policy } : {}) })
      .end(Buffer.from(await file.arrayBuffer()));
  });
  sites.push(site);
  await new Promise((resolve) => site.listen(0, '127.0.0.1', resolve));
  return `http://127.0.0.1:${site.address().port}`;
}

// What the page in `frame` shows at the top, '' when nothing; whether Connect is on.
const shown = (frame) => frame.evaluate(() => {
  const sentence = document.getElementById('unsupported');
  return { sentence: sentence.hidden ? '' : sentence.textContent,
    connect: !document.getElementById('connect').disabled };
});
// The first frame in `page` once its page is ready.
async function framedPage(page) {
  const frame = await (await page.waitForSelector('iframe')).contentFrame();
  await frame.waitForFunction(() => document.body?.dataset.ready === 'true', patience);
  return frame;
}

const cases = {
  async 'a browser without WebHID is told why in its own words, and nothing else is offered'() {
    const rows = [
      // [browser, what runs before the page's scripts, what the sentence says]
      ['Chromium with WebHID turned off', 'delete Navigator.prototype.hid;', /turned off/],
      ['a phone', `delete Navigator.prototype.hid; Object.defineProperty(navigator,
        'userAgentData', { value: { mobile: true, brands: [{ brand: 'Chromium' }] } });`,
      /^Browsers on phones and tablets/],
      ['a browser that never had it', `delete Navigator.prototype.hid;
        delete Navigator.prototype.userAgentData;`, /Firefox and Safari have no WebHID/],
    ];
    for (const [name, setup, says] of rows) {
      const page = await open('', (p) => p.evaluateOnNewDocument(setup));
      const { sentence, connect } = await shown(page);
      assert.match(sentence, says, name);
      // The page is on 127.0.0.1 already: sending the owner there would be no help.
      assert.doesNotMatch(sentence, /127\.0\.0\.1|this computer \(/, name);
      assert.ok(!connect, name);
      assert.deepEqual(await laidOutHidden(page), [], name);
      // The support log tells what the owner was told.
      const helps = (await savedLog(page)).filter((l) => l.event === 'help').map((l) => l.text);
      assert.deepEqual(helps, [sentence], name);
      await page.close();
    }
  },

  async 'an address that is not secure is named as the cause'() {
    const page = await browser.newPage();
    await page.goto(`http://brelmox.test:${port}/`);
    await ready(page);
    const { sentence, connect } = await shown(page);
    assert.match(sentence, new RegExp(`not secure \\(http://brelmox\\.test:${port}\\)`));
    assert.match(sentence, /https:\/\//);
    assert.ok(!connect);
    await page.close();
  },

  async 'a frame whose policy leaves HID out sends the owner to the page\'s own address at once'() {
    const site = await otherSite();
    const rows = [
      // [whose page the frame's is, the iframe's allow, whether the page can reach devices]
      [origin, '', false],
      [origin, 'hid', true],
      [site, "hid 'none'", false],
      [site, '', true],
    ];
    for (const [frameOrigin, allow, reaches] of rows) {
      const page = await browser.newPage();
      await page.goto(`${site}/framing?src=${encodeURIComponent(`${frameOrigin}/`)}` +
        `&allow=${encodeURIComponent(allow)}`);
      const frame = await framedPage(page);
      const { sentence, connect } = await shown(frame);
      const row = `${frameOrigin === site ? 'the same site' : 'another site'}, allow "${allow}"`;
      if (reaches) {
        assert.equal(sentence, '', row);
        assert.ok(connect, row);
      } else {
        assert.match(sentence, /^This page is shown inside another page/, row);
        assert.ok(sentence.includes(`by its own address, ${frameOrigin}/,`), row);
        assert.ok(!connect, row);
      }
      await page.close();
    }
  },

  async 'a site whose policy forbids HID is named as the cause'() {
    const page = await browser.newPage();
    await page.goto(`${await otherSite('hid=()')}/`);
    await ready(page);
    const { sentence, connect } = await shown(page);
    assert.match(sentence, /^The site that serves this page forbids it/);
    assert.ok(!connect);
    await page.close();
  },
};

const passed = await run(cases);
sites.forEach((site) => site.close());
process.exit(passed ? 0 : 1);
