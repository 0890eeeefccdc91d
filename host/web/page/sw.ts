// The service worker: keeps the page's files, so that it opens and plays
// offline once it has been loaded. Cache first; a newer build's files
// replace the old ones at its installation (the version is the build's).
declare const BUILD_VERSION: string;

const cacheName = `glimmerdot-${BUILD_VERSION}`;
const files = [
  './',
  'index.html',
  'main.js',
  'worker.js',
  'capture-worklet.js',
  'export-worker.js',
  'glimmerdot-web.mjs',
  'glimmerdot-web.wasm',
  'style.css',
  'manifest.webmanifest',
  'icon.svg',
  'icon-192.png',
  'icon-512.png',
];

interface InstallEvent extends Event {
  waitUntil(promise: Promise<unknown>): void;
}
interface FetchEvent extends InstallEvent {
  request: Request;
  respondWith(response: Promise<Response>): void;
}
const sw = self as unknown as {
  addEventListener(type: 'install' | 'activate', listener: (event: InstallEvent) => void): void;
  addEventListener(type: 'fetch', listener: (event: FetchEvent) => void): void;
  skipWaiting(): Promise<void>;
  clients: { claim(): Promise<void> };
};

sw.addEventListener('install', (event) => {
  event.waitUntil(
    caches
      .open(cacheName)
      .then((cache) => cache.addAll(files))
      .then(() => sw.skipWaiting()),
  );
});

sw.addEventListener('activate', (event) => {
  event.waitUntil(
    caches
      .keys()
      .then((names) => Promise.all(names.filter((n) => n.startsWith('glimmerdot-') && n !== cacheName).map((n) => caches.delete(n))))
      .then(() => sw.clients.claim()),
  );
});

sw.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(
    caches.open(cacheName).then(async (cache) => {
      const cached = await cache.match(request, { ignoreSearch: true });
      return cached ?? fetch(request);
    }),
  );
});
