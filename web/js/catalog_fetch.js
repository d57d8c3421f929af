// SPDX-License-Identifier: MIT
// The catalog's files from this page's own origin, each with a time-out and a limit on its
// length, and the copies kept for offline use: the catalog and its signature as last believed,
// and each image used under its SHA-256 (never under a name from the catalog). The copies live in
// a cache of their own, which the service worker leaves in place across releases.
const cacheName = 'brelmox-catalog';
// A server that answers nothing within this is taken as not answering.
const answerMs = 20000;

// The reason a fetch ended without bytes.
export const noAnswer = 'no answer';
const notThere = 'not there';

// The bytes at `url`, at most `limit` of them; throws the refusal `tooLarge` beyond it, and an
// Error whose message is noAnswer or notThere (with the HTTP status in `status`).
export async function fetchBounded(url, limit, tooLarge) {
  let response;
  const signal = AbortSignal.timeout(answerMs);
  try {
    response = await fetch(url, { cache: 'no-cache', signal });
  } catch {
    throw new Error(noAnswer);
  }
  if (!response.ok) throw Object.assign(new Error(notThere), { status: response.status });
  if (Number(response.headers.get('Content-Length')) > limit) {
    response.body?.cancel();
    throw tooLarge;
  }
  const parts = [];
  let length = 0;
  try {
    const reader = response.body.getReader();
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      length += value.length;
      if (length > limit) {
        reader.cancel();
        throw tooLarge;
      }
      parts.push(value);
    }
  } catch (error) {
    if (error === tooLarge) throw error;
    throw new Error(noAnswer);
  }
  const bytes = new Uint8Array(length);
  let at = 0;
  for (const part of parts) {
    bytes.set(part, at);
    at += part.length;
  }
  return bytes;
}

// The cache, or null where the browser keeps none (the page works on without copies).
async function openCache() {
  try {
    return await caches.open(cacheName);
  } catch {
    return null;
  }
}

const keyOf = (name) => new URL(`brelmox-catalog/${name}`, location.href).href;

// Keeps `bytes` as `name`; a copy the browser will not keep (its storage full) is only not kept.
export async function keep(name, bytes) {
  try {
    await (await openCache())?.put(keyOf(name), new Response(bytes));
  } catch {
    console.warn(`The browser did not keep a copy of ${name} for offline use.`);
  }
}

// The kept bytes of `name`, or null.
export async function kept(name) {
  const found = await (await openCache())?.match(keyOf(name));
  return found ? new Uint8Array(await found.arrayBuffer()) : null;
}
