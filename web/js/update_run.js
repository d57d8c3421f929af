// SPDX-License-Identifier: MIT
// What the page does around an update beyond what the core draws. While it runs, the browser's
// own leave-page prompt asks before a close, a reload or a new address ends it (a flash unit left
// half-written needs the update again), and the keyboard focus rests on the progress bar, which
// tells how far it is, instead of falling to the page when Start goes off. When it has ended
// (Browse is given back) the focus goes back to Start, or to Browse when Start is off, unless the
// owner has moved it meanwhile. The sample choice picks a file as Browse does: it is on and off
// with Browse.
export function watchUpdate(core, $) {
  let running = false;
  window.addEventListener('beforeunload', (event) => {
    if (!core.updating()) return;
    event.preventDefault();
    event.returnValue = true;  // for browsers from before preventDefault asked
  });
  return {
    // After a press of Start.
    started() {
      if (!core.updating()) return;
      running = true;
      $('progress').focus();
    },
    // The core has just set a button.
    enabled(id, enabled) {
      if (id !== 'browse') return;
      $('sample').disabled = !enabled;
      if (!enabled || !running) return;
      running = false;
      if (![$('progress'), document.body].includes(document.activeElement)) return;
      ($('start').disabled ? $('browse') : $('start')).focus();
    },
  };
}
