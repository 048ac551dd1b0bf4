// A static file server for the built page on a free localhost port, for the browser test and
// the first-frame benchmark. BLANK is an empty page of the same origin, which lets a test reach
// the site's storage without the game running.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import path from 'node:path';

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                '.data': 'application/octet-stream' };

export const BLANK = 'blank';

/// Serves `site`; resolves to { address, close() }.
export async function serve(site) {
  const root = path.resolve(site);
  const server = createServer(async (request, response) => {
    const name = new URL(request.url, 'http://localhost').pathname.replace(/^\/$/, '/index.html');
    if (name === `/${BLANK}`) {
      response.writeHead(200, { 'Content-Type': 'text/html' });
      response.end('<!doctype html><title>blank</title><link rel="icon" href="data:,">');
      return;
    }
    const file = path.resolve(root, '.' + decodeURIComponent(name));
    try {
      if (!file.startsWith(root + path.sep)) throw new Error('outside the site');
      const body = await readFile(file);
      response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
      response.end(body);
    } catch {
      response.writeHead(404);
      response.end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { address: `http://127.0.0.1:${server.address().port}/`, close: () => server.close() };
}

/// Launches Debian's chromium headless. The sandbox needs user namespaces that root does not
/// get; only then is it turned off.
export function launch(chromium) {
  const args = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
  return chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args });
}

/// A phone's screen: 390x844 CSS pixels at three device pixels each, with touch.
export const PHONE = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true,
                       isMobile: true };
