// SPDX-License-Identifier: MIT
// Runs actions at times on performance.now()'s clock, to a fraction of a millisecond. Chained
// timers are clamped to 4 ms and more; a MessageChannel's messages are not. It runs only while
// an action is pending, and gives the browser's other tasks their turn between its messages.
export class FrameClock {
  constructor() {
    this.pending = [];
    this.posted = false;
    this.channel = new MessageChannel();
    this.channel.port1.onmessage = () => this.run();
  }

  // Runs `action` at `time` (ms on performance.now()'s clock), after every action due earlier
  // or at the same time and given before it.
  at(time, action) {
    let i = this.pending.length;
    while (i > 0 && this.pending[i - 1].time > time) i -= 1;
    this.pending.splice(i, 0, { time, action });
    this.post();
  }

  run() {
    this.posted = false;
    const now = performance.now();
    while (this.pending.length && this.pending[0].time <= now) this.pending.shift().action();
    if (this.pending.length) this.post();
  }

  post() {
    if (this.posted) return;
    this.posted = true;
    this.channel.port2.postMessage(0);
  }
}
