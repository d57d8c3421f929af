// SPDX-License-Identifier: MIT
// Runs actions at times on performance.now()'s clock, to a fraction of a millisecond, without
// keeping the main thread busy: one timer wakes it for the earliest action, and that task runs
// every action whose time has come, among them those the actions themselves add. While an action
// runs, now() is its own time, so a chain of 1 ms frames keeps its pace however late the timer
// fires (a browser holds chained timers to 4 ms apart). The browser's other tasks have their turn
// between its wake-ups.
export class FrameClock {
  constructor() {
    this.pending = [];
    this.timer = null;
    this.armedFor = Infinity;
    this.current = null;
  }

  // The time of the action running, else performance.now().
  now() {
    return this.current ?? performance.now();
  }

  // Runs `action` at `time` (ms on performance.now()'s clock), after every action due earlier
  // or at the same time and given before it.
  at(time, action) {
    let i = this.pending.length;
    while (i > 0 && this.pending[i - 1].time > time) i -= 1;
    this.pending.splice(i, 0, { time, action });
    this.arm();
  }

  run() {
    this.timer = null;
    this.armedFor = Infinity;
    while (this.pending.length && this.pending[0].time <= performance.now()) {
      const { time, action } = this.pending.shift();
      this.current = time;
      try {
        action();
      } finally {
        this.current = null;
      }
    }
    this.arm();
  }

  // The timer for the earliest action, set again when an earlier one came.
  arm() {
    if (this.current !== null || !this.pending.length) return;
    const first = this.pending[0].time;
    if (first >= this.armedFor) return;
    clearTimeout(this.timer);
    this.armedFor = first;
    this.timer = setTimeout(() => this.run(), Math.max(0, first - performance.now()));
  }
}
