// SPDX-License-Identifier: MIT
// The device over WebHID. The core asks it to look for a granted device (the browser's chooser
// grants one on a click of Connect), to send reports and to close; it hands the core each input
// report, the end of each write (the settling of sendReport) and the device's removal.
export const deviceIds = { vendorId: 0x2f7a, productId: 0x2f7a };

export class HidLink {
  constructor(core) {
    this.core = core;
    this.device = null;
    this.session = 0;
    this.onInput = (event) => {
      // The device's replies come unnumbered, 64 bytes each; anything else is not a reply.
      if (event.reportId !== 0 || event.data.byteLength !== 64) return;
      const data = new Uint8Array(event.data.buffer, event.data.byteOffset, 64);
      this.core.inputReport(this.session, data);
    };
    navigator.hid.addEventListener('disconnect', (event) => {
      if (event.device !== this.device) return;
      this.forget();
      this.core.deviceRemoved();
    });
  }

  // Asks the browser for a device; the next look opens it.
  async request() {
    try {
      await navigator.hid.requestDevice({ filters: [deviceIds] });
    } catch {
      // Cancelled, or not allowed here: nothing was granted.
    }
  }

  look(afterMs) {
    setTimeout(() => this.find(), afterMs);
  }

  async find() {
    try {
      const devices = await navigator.hid.getDevices();
      const device = devices.find(
        (d) => d.vendorId === deviceIds.vendorId && d.productId === deviceIds.productId);
      if (!device) {
        this.core.deviceAbsent();
        return;
      }
      if (!device.opened) await device.open();
      this.device = device;
      device.addEventListener('inputreport', this.onInput);
      // WebHID does not give the manufacturer string.
      this.session = this.core.deviceOpened('', device.productName);
    } catch {
      this.core.deviceAbsent();
    }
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
    if (device) device.close().catch(() => {});
  }

  forget() {
    const device = this.device;
    if (device) device.removeEventListener('inputreport', this.onInput);
    this.device = null;
    return device;
  }
}
