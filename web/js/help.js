// SPDX-License-Identifier: MIT
// What the page tells the owner when the browser or the system keeps it from the device, in
// words for the owner's system. Each help is a list of paragraphs; a paragraph in `code` is a
// line to type or to copy as it is.

// The rule the Linux package installs (res/70-brelmox-updater.rules), where it goes, and the
// commands that put it there and make udev apply it.
export const udevRule =
  'SUBSYSTEM=="hidraw", ATTRS{idVendor}=="2f7a", ATTRS{idProduct}=="2f7a", TAG+="uaccess"';
export const udevRulePath = '/etc/udev/rules.d/70-brelmox-updater.rules';

// 'windows', 'linux', 'chromeos', 'mac' or 'other', as the browser names its system.
export function systemOf(nav) {
  const name = (nav.userAgentData?.platform || nav.platform || '').toLowerCase();
  if (name.startsWith('win')) return 'windows';
  if (name.includes('cros') || name.includes('chrome os')) return 'chromeos';
  if (name.startsWith('mac')) return 'mac';
  if (name.includes('linux')) return 'linux';
  return 'other';
}

// Why the page cannot reach USB devices at all, known as it loads: one sentence, or null when
// nothing stands in the way. A page outside a secure context has no WebHID in any browser, and
// a policy matters only where WebHID is there. A page inside another page is sent to its own
// address first: what else stands in the way is told there.
export function blockedAtLoad(win) {
  const nav = win.navigator;
  const framed = win.top !== win;
  const inFrame = 'This page is shown inside another page, which does not let it reach USB ' +
    `devices. Open it by its own address, ${win.location.href}, in a tab of its own.`;
  if (!win.isSecureContext) {
    return framed ? inFrame : `This page was opened by an address that is not secure ` +
      `(${win.location.origin}): browsers let a web page reach USB devices only from an ` +
      'https:// address or from this computer. Open it by its https:// address.';
  }
  if (!('hid' in nav)) {
    const agent = nav.userAgentData;
    if (agent?.mobile) {
      return 'Browsers on phones and tablets cannot reach USB devices from a web page: open ' +
        'this page in Chrome, Edge or Opera on a computer.';
    }
    if (agent?.brands?.some((b) => b.brand === 'Chromium')) {
      return 'This browser has WebHID, which lets a web page reach USB devices, turned off (by ' +
        'a start-up switch, a flag or the computer\'s administrator). Turn it on again, or ' +
        'open this page in another Chrome, Edge or Opera.';
    }
    return 'This browser cannot reach USB devices from a web page (Firefox and Safari have no ' +
      'WebHID): open this page in Chrome, Edge or Opera on a computer.';
  }
  // Only a policy that knows the feature can forbid it.
  const policy = win.document.permissionsPolicy || win.document.featurePolicy;
  if (policy?.features().includes('hid') && !policy.allowsFeature('hid')) {
    return framed ? inFrame : 'The site that serves this page forbids it to reach USB devices ' +
      '(its Permissions-Policy leaves out hid), so the page cannot update a device from here. ' +
      'Tell the site\'s owner.';
  }
  return null;
}

const openFailed = {
  windows: [
    { text: 'The device was found but could not be opened: another program is using it. ' +
      'Close the other program (another window of this updater, the Brelmox Updater dialog or ' +
      'a program of the flash\'s maker): the page then opens the device by itself within ' +
      'seconds.' },
  ],
  linux: [
    { text: 'The device was found but this computer does not let you open it. The Brelmox ' +
      `Updater package installs a rule that does; without the package, put this line in ${udevRulePath}:` },
    { code: udevRule },
    { text: 'These two commands do it and make the system apply it:' },
    { code: `echo '${udevRule}' | sudo tee ${udevRulePath}` },
    { code: 'sudo udevadm control --reload && sudo udevadm trigger --subsystem-match=hidraw' },
    { text: 'The page then opens the device by itself within seconds; unplugging it and ' +
      'plugging it in again does it at once.' },
  ],
  other: [
    { text: 'The device was found but could not be opened. Close any other program that may ' +
      'be using it, unplug it, plug it in again and press Connect.' },
  ],
};

export const help = {
  nothingChosen: () => [
    { text: 'No device was chosen. Connect the flash unit in its update mode (or the trigger in ' +
      'its agency mode) with a data cable, press Connect and choose it in the browser\'s list. ' +
      'An empty list means the device is not in that mode or the cable carries only power.' },
  ],
  notAllowed: () => [
    { text: 'The browser did not let this page ask for USB devices. It allows that only on a ' +
      'page opened by its own https:// address (or from this computer), not inside another ' +
      'site\'s page, and only where no policy of the computer\'s administrator forbids it. Open ' +
      'the page by its own address; on a managed computer, ask its administrator.' },
  ],
  openFailed: (system) => openFailed[system] || openFailed.other,
  goneWhileChoosing: () => [
    { text: 'The device went away while the browser\'s list was open. Plug it in again, wait ' +
      'until it is in its update mode, then press Connect.' },
  ],
};
