// The service worker: keeps the page's files, so that it opens and plays
// offline once it has been loaded. Each build has a cache of its own,
// filled past the HTTP cache (a host's max-age would otherwise hand the
// new version the old files). The page learns its version from a line
// this worker writes into the page it serves, and asks for its workers'
// files with ?v=VERSION, so that a tab open while a new build arrives goes
// on with its own version's files until it reloads; old caches go once no
// open page or worker uses them.
declare const GLIMMERDOT_BUILD: { version: string; files: string[] };

const prefix = 'glimmerdot-';
const version = GLIMMERDOT_BUILD.version;
const cacheName = prefix + version;
const pages = ['./', 'index.html'];
// Which version each open page was given, by client id (kept in a cache,
// as the worker itself may be stopped and started between fetches).
const clientsKey = new Request('/glimmerdot-clients.json');
const clientsCache = 'glimmerdot-clients';

interface ExtendableEvent extends Event {
  waitUntil(promise: Promise<unknown>): void;
}
interface FetchEvent extends ExtendableEvent {
  request: Request;
  resultingClientId: string;
  respondWith(response: Promise<Response>): void;
}
interface MessageEventWithSource extends ExtendableEvent {
  data: unknown;
  source: { id: string; postMessage(message: unknown): void } | null;
}
const sw = self as unknown as {
  addEventListener(type: 'install' | 'activate', listener: (event: ExtendableEvent) => void): void;
  addEventListener(type: 'fetch', listener: (event: FetchEvent) => void): void;
  addEventListener(type: 'message', listener: (event: MessageEventWithSource) => void): void;
  skipWaiting(): Promise<void>;
  clients: {
    claim(): Promise<void>;
    matchAll(options: { includeUncontrolled: boolean; type: 'all' }): Promise<{ id: string; url: string; type: string }[]>;
  };
  location: Location;
};

// The page as this version serves it: with its version in a meta line.
async function stampedPage(response: Response): Promise<Response> {
  const text = (await response.text()).replace('<head>', `<head>\n<meta name="glimmerdot-version" content="${version}">`);
  return new Response(text, { headers: { 'Content-Type': 'text/html; charset=utf-8' } });
}

sw.addEventListener('install', (event) => {
  event.waitUntil(
    (async () => {
      const cache = await caches.open(cacheName);
      const responses = await Promise.all([...pages, ...GLIMMERDOT_BUILD.files].map(async (name) => {
        const response = await fetch(new Request(name, { cache: 'reload' }));
        if (!response.ok) throw new Error(`${name}: ${response.status}`);
        return [name, pages.includes(name) ? await stampedPage(response) : response] as const;
      }));
      await Promise.all(responses.map(([name, response]) => cache.put(name, response)));
      // Open tabs keep their version's cache: nothing stops the new one now.
      await sw.skipWaiting();
    })(),
  );
});

async function clientVersions(): Promise<Record<string, string>> {
  const response = await (await caches.open(clientsCache)).match(clientsKey);
  return response === undefined ? {} : ((await response.json()) as Record<string, string>);
}
async function saveClientVersions(map: Record<string, string>): Promise<void> {
  await (await caches.open(clientsCache)).put(clientsKey, new Response(JSON.stringify(map)));
}

// Forgets closed pages and deletes the caches no open page or worker uses.
async function prune(): Promise<void> {
  const open = await sw.clients.matchAll({ includeUncontrolled: true, type: 'all' });
  const map = await clientVersions();
  const live: Record<string, string> = {};
  const used = new Set([cacheName]);
  for (const client of open) {
    if (map[client.id] !== undefined) {
      live[client.id] = map[client.id];
      used.add(prefix + map[client.id]);
    }
    const v = new URL(client.url).searchParams.get('v');
    if (v !== null) used.add(prefix + v);
  }
  await saveClientVersions(live);
  const names = await caches.keys();
  await Promise.all(names.filter((n) => n.startsWith(prefix) && n !== clientsCache && !used.has(n)).map((n) => caches.delete(n)));
}

sw.addEventListener('activate', (event) => {
  event.waitUntil(
    (async () => {
      // The pages open before this worker first came were loaded from the
      // network, from this build.
      const map = await clientVersions();
      for (const client of await sw.clients.matchAll({ includeUncontrolled: true, type: 'all' })) {
        if (client.type === 'window' && map[client.id] === undefined) map[client.id] = version;
      }
      await saveClientVersions(map);
      await sw.clients.claim();
      await prune();
    })(),
  );
});

async function answer(event: FetchEvent): Promise<Response> {
  const request = event.request;
  const scope = new URL('./', sw.location.href).pathname;
  const path = new URL(request.url).pathname;
  if (request.mode === 'navigate' && (path === scope || path === `${scope}index.html`)) {
    const response = await (await caches.open(cacheName)).match('index.html');
    if (event.resultingClientId !== '') {
      const map = await clientVersions();
      map[event.resultingClientId] = version;
      await saveClientVersions(map);
    }
    void prune();
    return response ?? fetch(request);
  }
  // A worker's files come with the version of the page that started it.
  const asked = new URL(request.url).searchParams.get('v');
  const name = asked !== null && (await caches.has(prefix + asked)) ? prefix + asked : cacheName;
  const cache = await caches.open(name);
  const cached = await cache.match(request, { ignoreSearch: true });
  if (cached !== undefined) return cached;
  const response = await fetch(request);
  // The titles' data is not fetched at install (most titles need none of
  // it), but kept with its version once a title has needed it.
  if (response.ok && path.startsWith(`${scope}titles/`)) await cache.put(request, response.clone());
  return response;
}

sw.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== sw.location.origin) return;
  event.respondWith(answer(event));
});

// A page asks which version is the newest: a line offers the reload.
sw.addEventListener('message', (event) => {
  if ((event.data as { kind?: string } | null)?.kind === 'version') event.source?.postMessage({ kind: 'version', latest: version });
});
