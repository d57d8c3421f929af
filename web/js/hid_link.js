// SPDX-License-Identifier: MIT
// The device over WebHID. The browser tells it which granted devices are present: the list once
// at start and after Connect grants a device, then its connect and disconnect events, so that no
// look asks the browser anything. The core asks it to look for a device (answered from what it
// was told), to send reports and to close; it hands the core each input report, the end of each
// write (the settling of sendReport) and the device's removal. What keeps it from a device it
// tells the owner through `tell` (a help of help.js, or null when there is nothing to tell).
import { help, systemOf } from './help.js';

export const deviceIds = { vendorId: 0x2f7a, productId: 0x2f7a };
const ours = (d) => d.vendorId === deviceIds.vendorId && d.productId === deviceIds.productId;

export class HidLink {
  constructor(core, tell) {
    this.core = core;
    this.tell = tell;
    this.device = null;
    // The last close until it ends (or its device goes), and the open under way: a device
    // unplugged while it closes or opens may leave either promise unsettled, and neither may hold
    // the link up.
    this.closing = null;
    this.closingDevice = null;
    this.endClosing = () => {};
    this.opening = null;
    this.session = 0;
    this.present = new Set();  // granted devices of ours that are plugged in
    this.refused = new Set();  // present ones whose open failed, until their next try
    this.retryMs = new Map();  // how long each waits before its next try
    this.choosing = false;
    this.lostWhileChoosing = false;
    // Once the core has been told twice running that no device is there (the first answer may
    // have gone to the look after a time-out, which changes no text), its next look waits until
    // the browser tells of a change (connect, disconnect, a grant, a refused device due again)
    // instead of being answered the same every tick.
    this.absentAnswers = 0;
    this.held = false;
    this.onInput = (event) => {
      // The device's replies come unnumbered, 64 bytes each; anything else is not a reply.
      if (event.reportId !== 0 || event.data.byteLength !== 64) return;
      const data = new Uint8Array(event.data.buffer, event.data.byteOffset, 64);
      this.core.inputReport(this.session, data);
    };
    navigator.hid.addEventListener('connect', ({ device }) => {
      if (!ours(device)) return;
      this.present.add(device);
      this.forgive(device);
      this.news();
    });
    navigator.hid.addEventListener('disconnect', ({ device }) => {
      if (!this.present.delete(device)) return;
      this.forgive(device);
      if (this.choosing) this.lostWhileChoosing = true;
      if (this.closingDevice === device) this.endClosing();
      if (this.opening === device) {
        // The open under way is abandoned; the core hears now that nothing is there.
        this.opening = null;
        this.answerAbsent();
        return;
      }
      if (device === this.device) {
        this.forget();
        this.core.deviceRemoved();
        return;
      }
      // Told absent after a time-out, while this device would not reopen, the core still shows
      // it: a held look now tells it that the device is gone.
      this.news();
    });
    this.listed = this.list();
  }

  async list() {
    try {
      for (const device of await navigator.hid.getDevices()) if (ours(device)) this.present.add(device);
    } catch {
      // Nothing listed: the events still tell what comes.
    }
  }

  // Asks the browser for a device: its chooser, which grants one.
  async request() {
    let granted;
    this.tell(null);
    this.choosing = true;
    this.lostWhileChoosing = false;
    try {
      granted = await navigator.hid.requestDevice({ filters: [deviceIds] });
    } catch (error) {
      // Older browsers end a closed chooser with NotFoundError; any other error is a refusal.
      this.tell(error?.name === 'NotFoundError' ? help.nothingChosen() : help.notAllowed());
      return;
    } finally {
      this.choosing = false;
    }
    if (granted.length === 0) {
      this.tell(this.lostWhileChoosing ? help.goneWhileChoosing() : help.nothingChosen());
      return;
    }
    for (const device of granted) this.forgive(device);
    this.listed = this.list();
    await this.listed;
    this.news();
    if (!granted.some((d) => this.present.has(d))) this.tell(help.goneWhileChoosing());
  }

  // A look after a settle time is the one after a time-out, which changes no text: it is always
  // answered, so that the device the core finds next is shown.
  look(afterMs) {
    const find = () => this.listed.then(() => this.open(afterMs > 0));
    if (afterMs > 0) setTimeout(find, afterMs);
    else find();
  }

  // The device to open: a present one not refused.
  candidate() {
    for (const device of this.present) if (!this.refused.has(device)) return device;
    return null;
  }

  async open(answer = false) {
    const device = this.candidate();
    if (!device) {
      if (this.absentAnswers >= 2 && !answer) this.held = true;
      else this.answerAbsent();
      return;
    }
    this.opening = device;
    let failure = null;
    try {
      // A device reopened after a time-out opens only once its close has ended.
      await this.closing;
      if (!device.opened) await device.open();
    } catch (error) {
      failure = error;
    }
    if (this.opening !== device) {
      // Abandoned: it went while it opened, and the core has had its answer.
      if (device.opened) device.close().catch(() => {});
      return;
    }
    this.opening = null;
    if (failure) {
      console.warn(`The device did not open: ${failure?.name}: ${failure?.message}`);
      this.refuse(device);
      this.tell(failure?.name === 'NotFoundError' ? help.goneWhileChoosing()
        : help.openFailed(systemOf(navigator)));
      this.answerAbsent();
      return;
    }
    this.absentAnswers = 0;
    this.device = device;
    this.retryMs.delete(device);
    device.addEventListener('inputreport', this.onInput);
    this.tell(null);
    // WebHID does not give the manufacturer string.
    this.session = this.core.deviceOpened('', device.productName);
  }

  // A device that did not open is tried again later, from 250 ms on, each time twice as late up
  // to 8 s: the
  // system may not have given access yet when the browser told of it, and the owner may mend the
  // cause (a rule, another program) meanwhile. Its connect event or a grant tries it at once.
  refuse(device) {
    const wait = Math.min(2 * (this.retryMs.get(device) || 125), 8000);
    this.retryMs.set(device, wait);
    this.refused.add(device);
    setTimeout(() => {
      if (this.refused.delete(device)) this.news();
    }, wait);
  }

  forgive(device) {
    this.refused.delete(device);
    this.retryMs.delete(device);
  }

  answerAbsent() {
    this.absentAnswers += 1;
    this.core.deviceAbsent();
  }

  // The browser told of a change, or a refused device is due again: a held look is answered now.
  news() {
    this.absentAnswers = 0;
    if (!this.held) return;
    this.held = false;
    this.open();
  }

  send(session, packet) {
    const device = this.device;
    if (!device) return;
    device.sendReport(0, packet).then(
      () => this.core.writeEnded(session, true),
      () => this.core.writeEnded(session, false));
  }

  close() {
    const device = this.forget();
    if (!device) return;
    this.closingDevice = device;
    this.closing = new Promise((ended) => {
      this.endClosing = ended;
      device.close().then(ended, ended);
    });
  }

  forget() {
    const device = this.device;
    if (device) device.removeEventListener('inputreport', this.onInput);
    this.device = null;
    return device;
  }
}
