// SPDX-License-Identifier: MIT
// What makes the maker's catalog of firmware believable: its signature, checked with Web Crypto
// against the maker's public keys built into the core (never a key that came with the catalog),
// its form (as docs/catalog.schema.json gives it), and an image's size and SHA-256 against its
// signed entry. Each refusal is a CatalogRefusal in the words the page shows.

export class CatalogRefusal extends Error {}

export const maxCatalogBytes = 1024 * 1024;
export const notSigned = 'The list of firmware is not signed by the maker: nothing was downloaded.';
// The refusal of an image whose bytes are not those its entry signs for.
export const notMatching = (entry) => new CatalogRefusal(
  `The firmware file ${entry.file} does not match the maker's list: it was not loaded.`);
const signatureBytes = 64;

// The DER bytes of a PEM public key.
function derOf(pem) {
  const body = pem.replace(/-----(BEGIN|END) PUBLIC KEY-----/g, '').replace(/\s+/g, '');
  return Uint8Array.from(atob(body), (c) => c.charCodeAt(0));
}

// The built-in PEM keys as Web Crypto keys; a key Web Crypto cannot import believes nothing.
export async function importMakerKeys(pems) {
  const keys = [];
  for (const pem of pems) {
    try {
      keys.push(await crypto.subtle.importKey('spki', derOf(pem),
        { name: 'ECDSA', namedCurve: 'P-256' }, false, ['verify']));
    } catch {
      console.warn('A maker key built into the page is no P-256 public key; it is not used.');
    }
  }
  return keys;
}

// Throws unless `signature` (the raw 64 bytes r || s) signs `bytes` under one of `keys`.
export async function checkSignature(keys, bytes, signature) {
  if (signature.length === signatureBytes) {
    for (const key of keys) {
      if (await crypto.subtle.verify({ name: 'ECDSA', hash: 'SHA-256' }, key, signature, bytes)) {
        return;
      }
    }
  }
  throw new CatalogRefusal(notSigned);
}

// Whether `file` stays in the catalog's folder: plain names joined by '/', none "." or "..",
// no scheme, host, query, escape or backslash.
export function insideFolder(file) {
  if (typeof file !== 'string' || file.length === 0 || file.length > 255) return false;
  if (/[\\?#%:\u0000-\u001f\u007f]/.test(file)) return false;
  return file.split('/').every((part) => part !== '' && part !== '.' && part !== '..');
}

const unreadable = (why) => new CatalogRefusal(
  `The maker's list of firmware cannot be read (${why}): nothing was downloaded.`);
const isText = (value, max) => typeof value === 'string' && value.length <= max;
const isCount = (value) => Number.isSafeInteger(value) && value >= 0;

function checkEntry(entry, at) {
  const fields = entry !== null && typeof entry === 'object' && isText(entry.model, 32)
    && entry.model.length > 0 && isText(entry.version, 32)
    && /^[0-9]{4}-[0-9]{2}-[0-9]{2}$/.test(entry.released) && isCount(entry.size)
    && /^[0-9a-f]{64}$/.test(entry.sha256) && typeof entry.file === 'string'
    && typeof entry.notes === 'string';
  if (!fields) throw unreadable(`its entry ${at + 1} is not complete`);
  if (!insideFolder(entry.file)) {
    throw unreadable(`its entry "${entry.file}" lies outside the list's folder`);
  }
}

// The catalog from its signed bytes: { serial, made, images }.
export function readCatalog(bytes) {
  let catalog;
  try {
    catalog = JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(bytes));
  } catch {
    throw unreadable('it is not JSON');
  }
  if (catalog === null || typeof catalog !== 'object' || catalog.format !== 1) {
    throw unreadable('it is not of format 1');
  }
  if (!isCount(catalog.serial)) throw unreadable('it has no serial number');
  if (!/^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z$/.test(catalog.made)) {
    throw unreadable('it does not say when it was made');
  }
  if (!Array.isArray(catalog.images)) throw unreadable('it lists no images');
  catalog.images.forEach(checkEntry);
  return catalog;
}

export async function sha256Hex(bytes) {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  return Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('');
}

// Throws unless `bytes` are the image `entry` signs for.
export async function checkImage(entry, bytes) {
  if (bytes.length !== entry.size || (await sha256Hex(bytes)) !== entry.sha256) {
    throw notMatching(entry);
  }
}
