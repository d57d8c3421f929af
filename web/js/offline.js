// SPDX-License-Identifier: MIT
// Keeps the page usable offline through its service worker (sw.js), and lets a new release's
// worker take over only while no update runs: not in this window, nor in any other window of the
// page, each of which holds the shared lock below for as long as its update runs.
const lockName = 'brelmox-update';

export function keepOffline(core) {
  const offline = { updateStarted() {}, tick() {} };
  if (!('serviceWorker' in navigator) || !navigator.locks) return offline;
  let registration = null;
  // A release found while this window is idle has no tick to offer it: the worker's own events
  // do, and a short retry while another window's update holds the release back.
  let retry = null;
  const offerLater = () => {
    if (retry === null) retry = setTimeout(() => { retry = null; offline.tick(); }, 500);
  };
  navigator.serviceWorker.register('sw.js').then((r) => {
    registration = r;
    r.addEventListener('updatefound', () => {
      const worker = r.installing;
      worker?.addEventListener('statechange', () => {
        if (worker.state === 'installed') offline.tick();
      });
    });
    offline.tick();
  }, () => {});

  let holding = false;
  let release = null;
  let offering = false;
  // After a Start: the lock, held until a tick finds the update over.
  offline.updateStarted = () => {
    if (holding || !core.updating()) return;
    holding = true;
    navigator.locks.request(lockName, { mode: 'shared' },
      () => new Promise((resolve) => { release = resolve; }));
  };
  offline.tick = () => {
    if (holding && release && !core.updating()) {
      release();
      holding = false;
      release = null;
    }
    const waiting = registration?.waiting;
    if (!waiting || holding || offering) return;
    // Only when no window holds the lock: the request is granted at once or not at all.
    offering = true;
    navigator.locks.request(lockName, { mode: 'exclusive', ifAvailable: true }, (lock) => {
      if (lock) waiting.postMessage('take-over');
      else offerLater();
      offering = false;
    });
  };
  return offline;
}
