// SPDX-License-Identifier: MIT
// A stand-in for the browser's WebHID, put in place before the page's scripts (puppeteer's
// evaluateOnNewDocument). window.fakeHid drives it: plug and unplug devices, say what the chooser
// does, make opens fail, and count what the page asked (getDevices, requestDevice, open).
(() => {
  const ids = { vendorId: 0x2f7a, productId: 0x2f7a };
  const fake = {
    devices: [],
    granted: new Set(),
    calls: { getDevices: 0, requestDevice: 0, open: 0 },
    // The chooser: 'grant' the first plugged device, 'cancel', 'unplug' (grant it, but it goes
    // before the chooser closes), or the name of the error requestDevice throws.
    chooser: 'grant',
    openError: null,  // the name of the error open() throws, or null
    openHangs: false,  // open() never settles, as for a device unplugged as it opens
    closeHangs: false,  // close() never settles, as for a device unplugged mid-update
  };
  const event = (type, device) => Object.assign(new Event(type), { device });

  class FakeDevice extends EventTarget {
    constructor(productName) {
      super();
      Object.assign(this, ids, { productName, opened: false, plugged: true });
    }
    async open() {
      fake.calls.open += 1;
      if (fake.openHangs) return new Promise(() => {});
      if (fake.openError) throw new DOMException('Failed to open the device.', fake.openError);
      this.opened = true;
    }
    close() {
      if (fake.closeHangs) return new Promise(() => {});
      this.opened = false;
      return Promise.resolve();
    }
    async sendReport() {}
  }

  class FakeHid extends EventTarget {
    async getDevices() {
      fake.calls.getDevices += 1;
      return fake.devices.filter((d) => d.plugged && fake.granted.has(d));
    }
    async requestDevice() {
      fake.calls.requestDevice += 1;
      if (fake.chooser === 'cancel') return [];
      const device = fake.devices.find((d) => d.plugged);
      if (fake.chooser === 'grant' && device) {
        fake.granted.add(device);
        return [device];
      }
      if (fake.chooser === 'unplug' && device) {
        fake.granted.add(device);
        fake.unplug(device);
        return [device];
      }
      if (fake.chooser === 'grant' || fake.chooser === 'unplug') return [];
      throw new DOMException('Refused.', fake.chooser);
    }
  }
  const hid = new FakeHid();

  fake.plug = (productName, { granted = true } = {}) => {
    const device = new FakeDevice(productName);
    fake.devices.push(device);
    if (granted) fake.granted.add(device);
    if (granted) hid.dispatchEvent(event('connect', device));
    return fake.devices.length - 1;
  };
  fake.unplug = (device) => {
    device.plugged = false;
    device.opened = false;
    if (fake.granted.has(device)) hid.dispatchEvent(event('disconnect', device));
  };
  fake.unplugAt = (index) => fake.unplug(fake.devices[index]);
  fake.replugAt = (index) => {
    const device = fake.devices[index];
    device.plugged = true;
    if (fake.granted.has(device)) hid.dispatchEvent(event('connect', device));
  };
  Object.defineProperty(Navigator.prototype, 'hid', { configurable: true, get: () => hid });
  window.fakeHid = fake;
})();
