// SPDX-License-Identifier: MIT
// The simulated device under the page (`?simulate`): the core's own device model, reached as
// the HID link would reach a device at USB full speed, one report per 1 ms frame each way.
const frameMs = 1;

export class SimLink {
  constructor(core) {
    this.core = core;
    this.open = false;
  }

  request() {}

  look(afterMs) {
    setTimeout(() => {
      if (this.core.simGone()) {
        this.core.deviceAbsent();
        return;
      }
      this.open = true;
      this.core.deviceOpened(this.core.simString(0), this.core.simString(1));
    }, afterMs);
  }

  send(session, packet) {
    if (!this.open) return;
    const answer = this.core.simPacket(packet);
    if (this.core.simGone()) {
      // Unplugged as the report arrived: the write never ends.
      this.open = false;
      setTimeout(() => this.core.deviceRemoved(), frameMs);
      return;
    }
    setTimeout(() => {
      this.core.writeEnded(session, true);
      if (answer) setTimeout(() => this.core.inputReport(session, answer), frameMs);
    }, frameMs);
  }

  close() {
    this.open = false;
  }
}
