// SPDX-License-Identifier: MIT
// What the page's benchmarks share: headless Chromium (BRELMOX_CHROMIUM, else /usr/bin/chromium)
// with puppeteer-core from tests/web (`npm ci` there), and the built page served from 127.0.0.1.
import { createRequire } from 'node:module';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { servePage } from '../../tests/web/serve_page.mjs';

export const webTests = join(dirname(fileURLToPath(import.meta.url)), '../../tests/web');

// The page at `pageDir` served and a browser started: { browser, origin, close }.
export async function startBench(pageDir) {
  const puppeteer = createRequire(join(webTests, 'package.json'))('puppeteer-core');
  const { origin, server } = await servePage(resolve(pageDir));
  const args = ['--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: process.env.BRELMOX_CHROMIUM || '/usr/bin/chromium', headless: true, args });
  return { browser, origin, close: async () => { await browser.close(); server.close(); } };
}
