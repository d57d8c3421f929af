// SPDX-License-Identifier: MIT
// The page: draws what the core tells it into its elements, forwards clicks, files and the
// device's events to it, and runs the one-shot timer the session asks for. Every decision and text of the window is
// the core's; the page adds only what a browser needs said (no WebHID here, a refusal of the
// browser's or the system's, in help.js).
import { loadCore } from './core.js';
import { blockedAtLoad } from './help.js';
import { HidLink } from './hid_link.js';
import { keepOffline } from './offline.js';
import { SimLink } from './sim_link.js';
import { watchUpdate } from './update_run.js';

const $ = (id) => document.getElementById(id);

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

// Shows a help of help.js under the device row, or hides it (null).
function show(help) {
  const box = $('help');
  box.replaceChildren(...(help || []).map((part) => {
    const element = document.createElement(part.code ? 'pre' : 'p');
    element.textContent = part.code || part.text;
    return element;
  }));
  box.hidden = !help;
}

async function main() {
  const simulate = new URLSearchParams(location.search).get('simulate');
  const simulated = simulate !== null;
  const blocked = blockedAtLoad(window);
  const hidAvailable = !blocked;
  if (!simulated && blocked) {
    $('unsupported').textContent = blocked;
    $('unsupported').hidden = false;
  }

  let link = null;
  let offline = null;
  let run = null;
  // The session's one wake-up at a time: none while it has nothing to do (no device to look
  // for, no update), as the browser tells the page of devices by its events.
  let wake = null;
  const page = {
    wakeAfter: (ms) => {
      clearTimeout(wake);
      wake = setTimeout(() => {
        wake = null;
        core.wake();
        offline?.tick();
      }, ms);
    },
    sleep: () => {
      clearTimeout(wake);
      wake = null;
    },
    // A text set again unchanged is left alone: the device tick repeats "disconnect" while no
    // device is there, and a rewrite would lay out the page and speak the live region again.
    // The status line is drawn with every percentage and hidden from readers; its news (as the
    // core decides it) is told by a live region of its own, written anew each time.
    setText: (id, text, news) => {
      const element = $(id);
      if (element.textContent !== text) element.textContent = text;
      if (news && id === 'status') $('status-spoken').textContent = text;
    },
    enable: (id, enabled) => {
      const element = $(id);
      if (element.disabled === enabled) element.disabled = !enabled;
      run?.enabled(id, enabled);
    },
    setProgress: (position) => { $('progress').value = position; },
    showMessage: (text) => {
      $('message-text').textContent = text;
      if (!$('message').open) $('message').showModal();
    },
    // Without a link (no WebHID here) a look is never answered, and the core stops asking.
    look: (afterMs) => link?.look(afterMs),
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
  // What keeps the page from the device goes into the visit's log as the owner is told it; the
  // same help again (a device that keeps refusing to open, at each retry) is not news.
  if (!simulated && blocked) core.logHelp(blocked);
  let told = null;
  const tell = (help) => {
    show(help);
    const parts = (help || []).map((part) => part.code || part.text);
    if (parts.join('\n') !== told) parts.forEach((text) => core.logHelp(text));
    told = help ? parts.join('\n') : null;
  };
  link = simulated ? new SimLink(core) : hidAvailable ? new HidLink(core, tell) : null;
  offline = keepOffline(core);
  run = watchUpdate(core, $);

  const aboutLink = $('about-web-link');
  $('about-title').textContent = core.aboutText(0);
  $('about-version').textContent = core.aboutText(1);
  $('about-company').textContent = core.aboutText(2);
  aboutLink.textContent = core.aboutText(3);
  aboutLink.href = $('web-link').href = core.aboutText(4);

  // Browse, a drop and a file the system opens with the page all choose a file this one way.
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
  $('save-log').addEventListener('click', () => saveLog(core.supportLog()));
  // The installed page opens the image files the system hands it (its file handlers).
  if ('launchQueue' in window) {
    window.launchQueue.setConsumer(async ({ files }) => {
      if (files.length) chooseFile(await files[0].getFile());
    });
  }
  $('about').addEventListener('click', () => { if (!core.updating()) $('about-panel').showModal(); });

  if (simulated) {
    $('sample').textContent = 'Choose the sample image';
    $('sample-row').hidden = false;
    $('sample').addEventListener('click', () => core.chooseSample());
  }
  // The simulated device stands in by itself: there is nothing to connect.
  if (link && !simulated) $('connect').addEventListener('click', () => link.request());
  else $('connect').disabled = true;
  if (link) {
    $('start').addEventListener('click', () => {
      core.start();
      offline.updateStarted();
      run.started();
    });
  }
  // Leaving or reloading the page closes the device; nothing of this page stays behind.
  window.addEventListener('pagehide', () => core.close());
  document.body.dataset.ready = 'true';
}

main();
