// SPDX-License-Identifier: MIT
// The maker's catalog of firmware on the page: when the page's folder holds catalog.json and its
// signature, the panel (catalog_panel.js) offers, for the device connected, the newest image the
// catalog lists for its model, with one button that fetches it, proves it and loads it as a
// chosen file is loaded. The core decides what fits the device and which version is newest, as
// in every front end.
import { CatalogRefusal, checkImage, checkSignature, importMakerKeys, maxCatalogBytes,
  notMatching, notSigned, readCatalog } from './catalog_check.js';
import { fetchBounded, keep, kept, noAnswer } from './catalog_fetch.js';
import { CatalogPanel } from './catalog_panel.js';

const catalogFile = 'catalog.json';
const signatureFile = 'catalog.json.sig';
// Where the highest serial this browser has believed is kept: an older catalog is refused.
const serialKey = 'brelmox-catalog-serial';

// 0 where the browser keeps nothing for the page (its storage turned off).
function highestSerial() {
  try {
    const seen = Number(localStorage.getItem(serialKey));
    return Number.isSafeInteger(seen) ? seen : 0;
  } catch {
    return 0;
  }
}

function keepSerial(serial) {
  try {
    localStorage.setItem(serialKey, String(serial));
  } catch {
    console.warn('The browser keeps nothing for this page: an older list could not be told.');
  }
}

// The words of a refusal; anything else is a fault of the page, told in general words.
function wordsOf(error) {
  if (error instanceof CatalogRefusal) return error.message;
  console.error(error);
  return "The maker's list of firmware could not be used here: nothing was loaded.";
}

// How long ago `made` (UTC, as the catalog gives it) was, in words.
function age(made) {
  const days = Math.floor((Date.now() - Date.parse(made)) / 86400000);
  if (days < 1) return 'less than a day old';
  return days === 1 ? 'one day old' : `${days} days old`;
}

// The signed catalog: from the server, else the copy kept when it last answered. Null when the
// folder holds none; throws CatalogRefusal for one that is not believed.
async function obtain(keys, say) {
  const tooLarge = new CatalogRefusal(
    "The maker's list of firmware is larger than 1 MiB: it was not read.");
  let bytes;
  let signature;
  let fromServer = true;
  try {
    bytes = await fetchBounded(catalogFile, maxCatalogBytes, tooLarge);
    signature = await fetchBounded(signatureFile, 1024, tooLarge);
  } catch (error) {
    if (error instanceof CatalogRefusal) throw error;
    if (error.message !== noAnswer) {
      // No catalog beside the page (or no signature): the page is as without one.
      if (bytes === undefined) return null;
      throw new CatalogRefusal(notSigned);
    }
    [bytes, signature] = [await kept(catalogFile), await kept(signatureFile)];
    if (!bytes || !signature) {
      throw new CatalogRefusal(
        "The maker's server did not answer for its list of firmware, and no copy is kept here.");
    }
    fromServer = false;
  }
  await checkSignature(keys, bytes, signature);
  const catalog = readCatalog(bytes);
  const highest = highestSerial();
  if (catalog.serial < highest) {
    throw new CatalogRefusal(`The maker's list of firmware is older than one this browser has `
      + `already seen (number ${catalog.serial}, seen ${highest}): it is not used.`);
  }
  keepSerial(catalog.serial);
  if (fromServer) {
    await keep(signatureFile, signature);
    await keep(catalogFile, bytes);
  } else {
    say(`The maker's server did not answer: the list kept here, made ${catalog.made} `
      + `(${age(catalog.made)}), is used.`);
  }
  return catalog;
}

// The entries to offer for the device connected: for each model that fits it best (the
// device's own model before one that merely fits), its newest; of versions that tie, the first
// listed. A device that takes images of several models (the trigger, one per flash it relays to)
// gets one offer each: it cannot tell which flash is behind it.
function offersFor(core, catalog) {
  const newest = new Map();
  let bestFit = 0;
  for (const entry of catalog.images) {
    const fit = core.modelFit(entry.model);
    if (fit === 0 || fit < bestFit) continue;
    if (fit > bestFit) newest.clear();
    bestFit = fit;
    const model = entry.model.toUpperCase();
    const known = newest.get(model);
    if (!known || core.compareVersions(entry.version, known.version) > 0) newest.set(model, entry);
  }
  return [...newest.values()];
}

// The image of `entry`: the copy kept under its SHA-256, else from the server; proven either way.
async function imageOf(entry) {
  const copy = await kept(entry.sha256);
  if (copy) {
    try {
      await checkImage(entry, copy);
      return copy;
    } catch {
      // A damaged copy is fetched again.
    }
  }
  let bytes;
  try {
    bytes = await fetchBounded(new URL(entry.file, new URL(catalogFile, location.href)),
      entry.size, notMatching(entry));
  } catch (error) {
    if (error instanceof CatalogRefusal) throw error;
    throw new CatalogRefusal(error.message === noAnswer
      ? `The maker's server did not answer for ${entry.file}: nothing was loaded.`
      : `The maker's server has no file ${entry.file} (HTTP ${error.status}): nothing was loaded.`);
  }
  await checkImage(entry, bytes);
  await keep(entry.sha256, bytes);
  return bytes;
}

// `pems`: the maker's keys built into the core. Returns the page's hooks: the device text
// changed, and Browse was enabled or disabled (Use follows it). Every outcome goes into the
// visit's log through the core.
export function offerCatalog(core, pems) {
  const panel = new CatalogPanel((text) => core.logCatalog(text));
  let catalog = null;
  let fetching = false;
  let browsable = true;

  const use = async (entry) => {
    if (fetching || core.updating()) return;
    const name = entry.file.split('/').pop();
    // The length first, as for a chosen file: one the core refuses by its size is not fetched.
    if (!core.offerFile(name, entry.size)) return;
    fetching = true;
    panel.enable(false);
    panel.say(`Downloading ${entry.model} ${entry.version}...`);
    try {
      const bytes = await imageOf(entry);
      panel.say(core.chooseFile(name, bytes)
        ? `${entry.model} ${entry.version} is downloaded, proven to be the maker's, and chosen.`
        : `${entry.model} ${entry.version} is downloaded, but the updater refused it.`);
    } catch (error) {
      panel.say(wordsOf(error));
    } finally {
      fetching = false;
      panel.enable(browsable);
    }
  };
  const show = () => panel.offer(catalog ? offersFor(core, catalog) : [], use);

  const hooks = {
    deviceChanged: () => queueMicrotask(show),
    enable: (enabled) => {
      browsable = enabled;
      if (!fetching) panel.enable(enabled);
    },
  };
  if (pems.length === 0) {
    const why = 'This page is built with no maker key: it believes no list of firmware and '
      + 'reads none.';
    console.info(why);
    panel.note(why);
    return hooks;
  }
  (async () => {
    try {
      catalog = await obtain(await importMakerKeys(pems), (text) => panel.say(text));
    } catch (error) {
      panel.say(wordsOf(error));
    }
    show();
  })();
  return hooks;
}
