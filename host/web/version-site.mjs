// Stamps a built page with its version: the hash of every file the site
// serves (sw.js without its stamp line included), written as the first
// line of sw.js together with the list of files the service worker keeps
// at install (all but source maps and the titles' data). Run again on a
// changed site, it stamps it anew.
//   node version-site.mjs SITE
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';

const stampPrefix = 'var GLIMMERDOT_BUILD=';
const site = process.argv[2];
if (site === undefined) {
  console.error('usage: node version-site.mjs SITE');
  process.exit(2);
}

function filesUnder(dir, prefix = '') {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const name = prefix + entry.name;
    return entry.isDirectory() ? filesUnder(path.join(dir, entry.name), `${name}/`) : [name];
  });
}

const swFile = path.join(site, 'sw.js');
const sw = fs.readFileSync(swFile, 'utf8');
const body = sw.startsWith(stampPrefix) ? sw.slice(sw.indexOf('\n') + 1) : sw;
const files = filesUnder(site).sort();
const hash = crypto.createHash('sha256');
for (const name of files) {
  const bytes = name === 'sw.js' ? Buffer.from(body) : fs.readFileSync(path.join(site, name));
  hash.update(`${name}\0${bytes.length}\0`).update(bytes);
}
const version = hash.digest('hex').slice(0, 12);
// The titles' data (titles/) is kept once a title needs it, not at install.
const kept = files.filter((name) => !name.endsWith('.map') && name !== 'sw.js' && !name.startsWith('titles/'));
fs.writeFileSync(swFile, `${stampPrefix}${JSON.stringify({ version, files: kept })};\n${body}`);
console.log(version);
