// A static file server for the built page, on localhost only.
//   node serve.mjs ROOT [PORT] [--also PREFIX=DIR ...] [--max-age SECONDS]
// PORT 0 picks a free port; the address is printed as the first line
// ("serving http://127.0.0.1:PORT/"). --also serves DIR under /PREFIX/
// (the tests' own files). Paths outside the folders are refused. Files
// are sent with Cache-Control: no-cache, or with --max-age as a host that
// lets browsers keep them would send them.
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.map': 'application/json',
  '.ogg': 'audio/ogg',
  '.wav': 'audio/wav',
};

const args = process.argv.slice(2);
const mounts = [];
const positional = [];
let cacheControl = 'no-cache';
for (let i = 0; i < args.length; i++) {
  if (args[i] === '--max-age' && i + 1 < args.length) {
    cacheControl = `max-age=${Number(args[++i])}`;
  } else if (args[i] === '--also' && i + 1 < args.length) {
    const [prefix, dir] = args[++i].split('=');
    mounts.push({ prefix: `/${prefix.replace(/^\/|\/$/g, '')}/`, dir: path.resolve(dir) });
  } else {
    positional.push(args[i]);
  }
}
if (positional.length < 1) {
  console.error('usage: node serve.mjs ROOT [PORT] [--also PREFIX=DIR ...]');
  process.exit(2);
}
mounts.push({ prefix: '/', dir: path.resolve(positional[0]) });
const port = Number(positional[1] ?? 8080);

function resolve(urlPath) {
  for (const { prefix, dir } of mounts) {
    if (!urlPath.startsWith(prefix)) continue;
    let relative = decodeURIComponent(urlPath.slice(prefix.length));
    if (relative === '' || relative.endsWith('/')) relative += 'index.html';
    const file = path.resolve(dir, relative);
    if (file !== dir && !file.startsWith(dir + path.sep)) return null;
    return file;
  }
  return null;
}

const server = http.createServer((request, response) => {
  let file = null;
  try {
    file = resolve(new URL(request.url ?? '/', 'http://localhost').pathname);
  } catch {
    file = null;
  }
  if (file === null || (request.method !== 'GET' && request.method !== 'HEAD')) {
    response.writeHead(400).end();
    return;
  }
  fs.stat(file, (error, stat) => {
    if (error || !stat.isFile()) {
      response.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
      return;
    }
    response.writeHead(200, {
      'Content-Type': types[path.extname(file)] ?? 'application/octet-stream',
      'Content-Length': stat.size,
      'Cache-Control': cacheControl,
    });
    if (request.method === 'HEAD') response.end();
    else fs.createReadStream(file).pipe(response);
  });
});
server.listen(port, '127.0.0.1', () => {
  console.log(`serving http://127.0.0.1:${server.address().port}/`);
});
