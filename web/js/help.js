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
