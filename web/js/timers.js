// SPDX-License-Identifier: MIT
// The dialog's timers at the core's periods. As in the dialogs, a timer without work (the
// progress and watchdog timers between updates) stops at the tick that finds it idle and sleeps
// until a Start gives it work again; the device timer always runs. `afterTick` runs after each
// tick.
export function runTimers(core, afterTick) {
  const running = new Map();
  const start = ({ id, period }) => {
    if (running.has(id)) return;
    running.set(id, setInterval(() => {
      core.timer(id);
      if (!core.timerHasWork(id)) {
        clearInterval(running.get(id));
        running.delete(id);
      }
      afterTick();
    }, period));
  };
  // Starts every timer that has work now; the page calls it after each Start.
  const wake = () => {
    for (const timer of core.timers) if (core.timerHasWork(timer.id)) start(timer);
  };
  wake();
  return { wake };
}
