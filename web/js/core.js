// SPDX-License-Identifier: MIT
// The core in WebAssembly, with its entry points as methods. `page` is what the core calls:
// the page's elements by id (setText with whether the change is news for readers, enable,
// setProgress, showMessage), the session's one-shot timer (wakeAfter, sleep) and the link
// (look, close, send).
import createCore from '../brelmox_core.js';

export async function loadCore(page) {
  const m = await createCore({ page });

  // Copies bytes into the core's memory for the length of one call.
  const withBytes = (bytes, call) => {
    const at = m._malloc(Math.max(bytes.length, 1));
    m.HEAPU8.set(bytes, at);
    try { return call(at); } finally { m._free(at); }
  };
  const withText = (text, call) => {
    const at = m.allocateUTF8(text);
    try { return call(at); } finally { m._free(at); }
  };

  return {
    init: (simulate, system) =>
      withText(simulate, (s) => withText(system, (y) => m._web_init(s, y) !== 0)),
    supportLog: () => m.UTF8ToString(m._web_support_log()),
    logHelp: (text) => withText(text, (t) => m._web_log_help(t)),
    // The page's one-shot timer has fired (`page.wakeAfter`).
    wake: () => m._web_wake(),
    progressRange: m._web_progress_range(),
    deviceOpened: (manufacturer, product) =>
      withText(manufacturer, (a) => withText(product, (b) => m._web_device_opened(a, b))),
    deviceAbsent: () => m._web_device_absent(),
    deviceRemoved: () => m._web_device_removed(),
    inputReport: (session, data) => withBytes(data, (at) => m._web_input_report(session, at)),
    writeEnded: (session, ok) => m._web_write_ended(session, ok ? 1 : 0),
    offerFile: (name, length) => withText(name, (n) => m._web_offer_file(n, length)) !== 0,
    chooseFile: (name, bytes) =>
      withText(name, (n) => withBytes(bytes, (at) => m._web_choose_file(n, at, bytes.length))) !== 0,
    start: () => m._web_start(),
    updating: () => m._web_updating() !== 0,
    close: () => m._web_close(),
    aboutText: (which) => m.UTF8ToString(m._web_about_text(which)),
    simString: (which) => m.UTF8ToString(m._web_sim_string(which)),
    simPacket: (packet) => withBytes(packet, (at) => {
      const answer = m._web_sim_packet(at);
      return answer === 0 ? null : m.HEAPU8.slice(answer, answer + 64);
    }),
    simGone: () => m._web_sim_gone() !== 0,
    chooseSample: () => m._web_choose_sample() !== 0,
  };
}
