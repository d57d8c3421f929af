// SPDX-License-Identifier: MIT
// Inside the test guest: the page, served from 127.0.0.1, in headless Chromium over WebHID and
// the kernel's hidraw, with the USB HID gadgets of the guest as the devices. Chromium starts once
// (its first start costs more than any update) and the page takes, one after the other: 1 and
// 30 pages into the flash unit, a flash unit that stops answering, a flash unit unplugged in the
// middle of an update, 2 pages into the trigger, and 1 page into a flash unit plugged in after the
// page opened, which the page finds by the browser's connect event alone. The device program on
// the gadget's end judges each image byte for byte.
//
// node guest_driver.mjs <page origin> <folder with puppeteer-core's node_modules> <guest scripts>
//
// Every wait is bounded by the guest's clock, which runs at its own pace (see tests/vm/README.md):
// the bounds guard against a hang, they do not measure speed.
import { spawn, execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { basename, join } from 'node:path';
import assert from 'node:assert/strict';

const [origin, modulesDir, guest] = process.argv.slice(2);
const puppeteer = createRequire(join(modulesDir, 'package.json'))('puppeteer-core');
const patience = { timeout: 600000, polling: 50 };

const uptime = () => execFileSync('cut', ['-d', ' ', '-f1', '/proc/uptime']).toString().trim();
const step = (what) => console.log(`BRELMOX-VM-STEP: ${what} (guest time ${uptime()} s)`);

// A command with the guest's shell functions (gadget.sh, update.sh) at hand.
const shell = (command) => execFileSync('sh', ['-c',
  `. ${guest}/gadget.sh && . ${guest}/update.sh && ${command}`], { stdio: 'inherit' });

// The device's side on a gadget node, started and ready; `ended` settles with its output.
async function startDevice(node, image, options) {
  const device = spawn('brelmox-vm-device',
    ['--node', node, '--expect', `${image}.payload`, '--start-ms', '600000', ...options]);
  let output = '';
  device.stdout.on('data', (chunk) => { output += chunk; });
  device.stderr.on('data', (chunk) => { output += chunk; });
  const ended = new Promise((resolve) => device.on('close', () => resolve(output)));
  await new Promise((resolve, reject) => {
    device.stdout.on('data', () => { if (output.includes('DEVICE: ready')) resolve(); });
    ended.then(() => reject(new Error(`the device program did not start:\n${output}`)));
  });
  return { ended };
}

const browser = await puppeteer.launch({
  executablePath: '/usr/lib/chromium/chromium',
  headless: true,
  // Chromium reaches its debugging port 13-22 s of guest time (emulated instructions at one per
  // nanosecond, not wall-clock time) after its start.
  timeout: 0,
  protocolTimeout: patience.timeout,
  userDataDir: '/tmp/chromium-profile',
  args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--no-zygote',
    '--renderer-process-limit=1'],
});
const failures = [];
try {
  const page = await browser.newPage();
  page.on('pageerror', (error) => failures.push(`page error: ${error.message}`));
  page.on('console', (message) => console.log(`page: ${message.text()}`));
  // How often the page asked the browser for its list of devices; what the browser told of the
  // devices and how their opens ended, in the log.
  await page.evaluateOnNewDocument(() => {
    const name = (d) => `"${d.productName}"`;
    for (const type of ['connect', 'disconnect']) {
      navigator.hid.addEventListener(type, ({ device }) => console.log(`${type}: ${name(device)}`));
    }
    const open = HIDDevice.prototype.open;
    HIDDevice.prototype.open = function opened() {
      console.log(`opening ${name(this)}`);
      return open.call(this).then(() => console.log(`opened ${name(this)}`),
        (error) => { console.log(`open of ${name(this)}: ${error.name}`); throw error; });
    };
    window.deviceLists = 0;
    const list = HID.prototype.getDevices;
    HID.prototype.getDevices = function getDevices() {
      window.deviceLists += 1;
      return list.call(this);
    };
  });
  // The page ready, with every text the status line shows recorded in order: a short update can
  // pass its "Updating" texts between two looks.
  const pageReady = async () => {
    await page.waitForFunction(() => document.body.dataset.ready === 'true', patience);
    await page.evaluate(() => {
      const status = document.getElementById('status');
      window.statuses = [];
      new MutationObserver(() => window.statuses.push(status.textContent))
        .observe(status, { childList: true, characterData: true, subtree: true });
    });
  };
  step('opening the page');
  await page.goto(`${origin}/`);
  await pageReady();
  const value = (selector, read) => page.$eval(selector, read);
  const deviceText = () => value('#device-text', (e) => e.textContent);
  const disconnected = () => page.waitForFunction(
    () => document.getElementById('device-text').textContent === 'disconnect', patience);
  const connected = async () => {
    await page.waitForFunction(() => !['', 'disconnect'].includes(
      document.getElementById('device-text').textContent), patience);
    console.log(`device text: "${await deviceText()}"`);
  };
  // Chooses the image as the user would, and starts the update once Start comes on.
  const startUpdate = async (image) => {
    await page.evaluate(() => { window.statuses = []; });
    await (await page.$('#file')).uploadFile(image);
    await page.waitForFunction((name) =>
      document.getElementById('firmware-path').textContent === name &&
      !document.getElementById('start').disabled, patience, basename(image));
    await page.click('#start');
  };
  // Waits until the status line has shown `want` or "Time out."; returns what it showed.
  const ending = async (want) => {
    await page.waitForFunction((w) => window.statuses.includes(w) ||
      window.statuses.includes('Time out.'), patience, want);
    return page.evaluate(() => window.statuses);
  };

  // A whole update of the plugged gadget on `node`, judged on both ends.
  const update = async (node, model, bytes, deviceOptions) => {
    const image = `/tmp/${model}-${bytes}.dfu`;
    shell(`make_image ${model} ${bytes} ${image}`);
    const device = await startDevice(node, image, deviceOptions);
    await startUpdate(image);
    const shown = await ending('Updated successfully.');
    const output = await device.ended;
    console.log(output.trimEnd());
    assert.ok(output.includes('DEVICE-VERDICT: PASS'), 'the device did not get the image whole');
    assert.ok(shown.includes('Updated successfully.'), `the page showed: ${shown.join(' | ')}`);
    await page.waitForFunction(() => document.getElementById('progress').value === 100, patience);
  };
  // An update of 30 pages whose device stops reading after 25 data packets; returns once the
  // device program has stopped.
  const stalledUpdate = async () => {
    const image = '/tmp/stalled.dfu';
    shell(`make_image KV874C 30684 ${image}`);
    const device = await startDevice('/dev/hidg0', image, ['--stop-after', '25']);
    await startUpdate(image);
    console.log((await device.ended).trimEnd());
  };
  const timedOut = async () => {
    const shown = await ending('Time out.');
    assert.ok(!shown.includes('Updated successfully.'), `the page showed: ${shown.join(' | ')}`);
    assert.ok(await value('#progress', (p) => p.value) < 100, 'the bar is full');
  };

  const cases = [
    ['flash unit, 1 page', () => update('/dev/hidg0', 'KV874C', 1000, ['--reset', '--mode', 'W'])],
    ['flash unit, 30 pages',
      () => update('/dev/hidg0', 'KV874C', 30684, ['--reset', '--mode', 'W'])],
    ['a flash unit that stops answering', async () => {
      await stalledUpdate();
      await timedOut();
      // Plugged out and in again, the gadget forgets the reports nobody read. The page must
      // have seen it go, or the next update could start on the device that went.
      shell('gadget_unplug flash && wait_for_node /dev/hidraw0 absent');
      await disconnected();
      shell('gadget_plug flash');
      await connected();
    }],
    ['a flash unit unplugged in the middle of an update', async () => {
      await stalledUpdate();
      shell('sleep 0.2 && gadget_unplug flash && wait_for_node /dev/hidraw0 absent');
      await timedOut();
      await disconnected();
    }],
    ['trigger, 2 pages', async () => {
      shell('gadget_plug trigger dummy_udc.0 /dev/hidg1 /dev/hidraw0');
      await connected();
      await update('/dev/hidg1', 'KV731C', 2048, ['--no-reset', '--mode', 'V']);
    }],
    ['a flash unit plugged in after the page opened, found by the connect event', async () => {
      shell('gadget_unplug trigger && wait_for_node /dev/hidraw0 absent');
      await disconnected();
      await page.reload();
      await pageReady();
      await disconnected();
      shell('gadget_plug flash');
      await connected();
      // The list once at start, when nothing was there: the device came by its event.
      assert.equal(await page.evaluate(() => window.deviceLists), 1);
      await update('/dev/hidg0', 'KV874C', 1000, ['--reset', '--mode', 'W']);
    }],
  ];

  await connected();
  // What Chromium and the page mapped is read into the guest's memory once: a read over 9p in
  // the middle of an update would look to the page's watchdog like seconds of silence.
  shell(`. ${guest}/wine.sh && wine_warm /dev/null`);
  for (const [name, run] of cases) {
    step(name);
    try {
      await run();
      console.log(`ok: ${name}`);
    } catch (error) {
      failures.push(`${name}: ${error.message}`);
      console.log(`FAILED: ${name}\n${error.stack}`);
      break;
    }
  }
} finally {
  await browser.close();
}
step('done');
for (const failure of failures) console.log(`FAILED: ${failure}`);
process.exit(failures.length ? 1 : 0);
