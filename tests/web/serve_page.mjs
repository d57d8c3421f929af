// SPDX-License-Identifier: MIT
// Serves a built page folder from 127.0.0.1 on a free port, with the types a browser insists on
// for module scripts and WebAssembly, a folder's address as its index.html; nothing outside the
// folder is served.
import { existsSync, readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, join, normalize } from 'node:path';

const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.png': 'image/png', '.webmanifest': 'application/manifest+json' };

// Resolves to { origin, server } once the server listens. `answer(request, response)`, when
// given, may answer a request itself (true) before the folder does.
export async function servePage(pageDir, answer = () => false) {
  const server = createServer((request, response) => {
    if (answer(request, response)) return;
    const path = normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname));
    const file = join(pageDir, path.endsWith('/') ? `${path}index.html` : path);
    if (!file.startsWith(pageDir) || !existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': types[extname(file)] || 'application/octet-stream' });
    response.end(readFileSync(file));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { origin: `http://127.0.0.1:${server.address().port}`, server };
}
