// SPDX-License-Identifier: MIT
// The page's frame clock (web/js/frame_clock.js) under Node, on a clock of the test's own whose
// timers fire 4 ms late at the earliest, as a browser's chained timers do: a chain of 1 ms frames
// keeps its pace and runs several frames per wake-up, and an action given for earlier than the
// one the clock waits for runs first.
//
// node frame_clock_test.mjs
import assert from 'node:assert/strict';

// The test's clock: setTimeout fires no sooner than 4 ms after it was set.
let now = 0;
let timers = [];
let wakeUps = 0;
globalThis.setTimeout = (run, ms) => {
  const timer = { due: now + Math.max(ms, 4), run };
  timers.push(timer);
  return timer;
};
globalThis.clearTimeout = (timer) => { timers = timers.filter((t) => t !== timer); };
Object.defineProperty(globalThis, 'performance', { value: { now: () => now } });
const runTimers = () => {
  while (timers.length) {
    timers.sort((a, b) => a.due - b.due);
    const timer = timers.shift();
    now = Math.max(now, timer.due);
    wakeUps += 1;
    timer.run();
  }
};

const { FrameClock } = await import('../../web/js/frame_clock.js');

const cases = {
  'a chain of 1 ms frames keeps its pace, several frames to a wake-up'() {
    const clock = new FrameClock();
    const times = [];
    const frame = () => {
      times.push(clock.now());
      if (times.length < 100) clock.at(clock.now() + 1, frame);
    };
    clock.at(1, frame);
    runTimers();
    assert.deepEqual(times, Array.from({ length: 100 }, (_, i) => i + 1));
    assert.ok(wakeUps <= 100 / 4 + 1, `${wakeUps} wake-ups for 100 frames`);
    assert.ok(now < 100 + 5, `the last frame ran at ${now} ms`);
  },

  'an action given for earlier than the one awaited runs first, each in time order'() {
    const clock = new FrameClock();
    const order = [];
    clock.at(now + 50, () => order.push('late'));
    clock.at(now + 10, () => order.push('early'));
    clock.at(now + 10, () => order.push('early, given second'));
    runTimers();
    assert.deepEqual(order, ['early', 'early, given second', 'late']);
  },
};

let failed = 0;
for (const [name, test] of Object.entries(cases)) {
  try {
    now = 0;
    timers = [];
    wakeUps = 0;
    test();
    console.log(`ok: ${name}`);
  } catch (error) {
    failed += 1;
    console.log(`FAILED: ${name}\n${error.stack}`);
  }
}
process.exit(failed ? 1 : 0);
