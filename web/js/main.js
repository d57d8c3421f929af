// SPDX-License-Identifier: MIT
// The page: draws what the core tells it into its elements, forwards clicks, files and the
// device's events to it, and runs the session's timers. Every decision and text is the core's.
import { loadCore } from './core.js';
import { HidLink } from './hid_link.js';
import { SimLink } from './sim_link.js';

const $ = (id) => document.getElementById(id);

const unsupportedText =
  'This browser cannot reach USB devices from a web page: open this page in Chrome, Edge or ' +
  'Opera on a computer, from https:// or from this computer (http://127.0.0.1).';

// Offers the support log as a download; it leaves the computer only if the owner sends it.
function saveLog(text) {
  const stamp = new Date().toISOString().replace(/[-:]/g, '').replace('T', '-').slice(0, 15);
  const url = URL.createObjectURL(new Blob([text], { type: 'text/plain' }));
  const save = document.createElement('a');
  save.href = url;
  save.download = `update-${stamp}.log`;
  save.click();
  setTimeout(() => URL.revokeObjectURL(url), 0);
}

async function main() {
  const simulate = new URLSearchParams(location.search).get('simulate');
  const simulated = simulate !== null;
  const hidAvailable = 'hid' in navigator && window.isSecureContext;
  if (!simulated && !hidAvailable) {
    $('unsupported').textContent = unsupportedText;
    $('unsupported').hidden = false;
  }

  let link = null;
  const page = {
    setText: (id, text) => { $(id).textContent = text; },
    enable: (id, enabled) => { $(id).disabled = !enabled; },
    setProgress: (position) => { $('progress').value = position; },
    showMessage: (text) => {
      $('message-text').textContent = text;
      if (!$('message').open) $('message').showModal();
    },
    // An update ended and its support log is kept: the owner may save it now.
    logKept: () => { $('save-log').hidden = false; },
    look: (afterMs) => link.look(afterMs),
    close: () => link.close(),
    send: (session, packet) => link.send(session, packet),
  };
  const core = await loadCore(page);
  $('progress').max = core.progressRange;
  if (!core.init(simulated ? simulate || 'KV874C' : '', navigator.userAgent)) {
    $('unsupported').textContent = `?simulate names no model: "${simulate}".`;
    $('unsupported').hidden = false;
    return;
  }
  link = simulated ? new SimLink(core) : hidAvailable ? new HidLink(core) : null;

  const aboutLink = $('about-web-link');
  $('about-title').textContent = core.aboutText(0);
  $('about-version').textContent = core.aboutText(1);
  $('about-company').textContent = core.aboutText(2);
  aboutLink.textContent = core.aboutText(3);
  aboutLink.href = $('web-link').href = core.aboutText(4);

  const chooseFile = async (file) => {
    // The length first: a file the core refuses by its size alone is never read.
    if (!file || !core.offerFile(file.name, file.size)) return;
    core.chooseFile(file.name, new Uint8Array(await file.arrayBuffer()));
  };
  $('browse').addEventListener('click', () => { if (!core.updating()) $('file').click(); });
  $('file').addEventListener('change', async () => {
    await chooseFile($('file').files[0]);
    $('file').value = '';
  });
  document.addEventListener('dragover', (event) => event.preventDefault());
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    chooseFile(event.dataTransfer.files[0]);
  });
  $('start').addEventListener('click', () => core.start());
  $('save-log').addEventListener('click', () => saveLog(core.supportLog()));
  $('about').addEventListener('click', () => { if (!core.updating()) $('about-panel').showModal(); });

  if (simulated) {
    $('sample').textContent = 'Choose the sample image';
    $('sample-row').hidden = false;
    $('sample').addEventListener('click', () => core.chooseSample());
  }
  if (link) {
    $('connect').addEventListener('click', () => link.request());
    for (const { id, period } of core.timers) setInterval(() => core.timer(id), period);
  } else {
    $('connect').disabled = true;
  }
  // Leaving or reloading the page closes the device; nothing of this page stays behind.
  window.addEventListener('pagehide', () => core.close());
  document.body.dataset.ready = 'true';
}

main();
