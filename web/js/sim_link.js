// SPDX-License-Identifier: MIT
// The simulated device under the page (`?simulate`): the core's own device model, reached as
// the HID link would reach a device at USB full speed, with the simulated bus's timing: one
// report per 1 ms frame each way, a write ending at the end of the next free OUT frame, an answer
// in the IN frame after its write. The frames follow the frame clock (performance.now()).
import { FrameClock } from './frame_clock.js';

const frameMs = 1;

export class SimLink {
  constructor(core) {
    this.core = core;
    this.open = false;
    this.clock = new FrameClock();
    this.frameZero = null;
    this.outFree = 0;
    this.inFree = 0;
  }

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
    const now = this.clock.now();
    if (this.frameZero === null) this.frameZero = now;
    if (this.core.simGone()) {
      // Unplugged as the report arrived: the write never ends.
      this.open = false;
      this.clock.at(this.nextFrameAfter(now), () => this.core.deviceRemoved());
      return;
    }
    const writeEnd = this.nextFrameAfter(Math.max(now, this.outFree));
    this.outFree = writeEnd;
    this.clock.at(writeEnd, () => this.core.writeEnded(session, true));
    if (!answer) return;
    this.inFree = Math.max(writeEnd, this.inFree) + frameMs;
    this.clock.at(this.inFree, () => this.core.inputReport(session, answer));
  }

  close() {
    this.open = false;
  }

  nextFrameAfter(time) {
    return this.frameZero + (Math.floor((time - this.frameZero) / frameMs) + 1) * frameMs;
  }
}
